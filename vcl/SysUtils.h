#pragma once

#include "Exception.h"

// Whole numbers to and from their decimal texts, as the handlers show and
// read the scores.

class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// Decimal texts: "-" and digits for a negative value, digits alone otherwise.
QString IntToStr(int value);
// Reads what IntToStr writes; anything else raises EConvertError.
int StrToInt(const QString &text);
