/*
 * Keeps an error's text ready as UTF-8 for what().
 */
#include "Exception.h"

// message_ must stay declared before utf8_, which is made from it.
Exception::Exception(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8())
{
}
