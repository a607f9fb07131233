/*
 * Converts between int and decimal text, throwing on text it cannot read.
 */
#include "SysUtils.h"

#include <QRegularExpression>

QString IntToStr(int value)
{
    return QString::number(value);
}

int StrToInt(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int value = integer.match(text).hasMatch() ? text.toInt(&ok) : 0;
    // Also catches overflow: 2147483648 passes the pattern, but toInt leaves ok false.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}
