#pragma once

#include "Exception.h"

class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// Decimal texts: "-" and digits for a negative value, digits alone otherwise.
QString IntToStr(int value);
// Reads what IntToStr writes; anything else raises EConvertError.
int StrToInt(const QString &text);
