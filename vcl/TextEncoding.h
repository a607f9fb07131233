#pragma once

#include <QByteArrayView>
#include <QString>

// How a text file is decoded: by its byte-order mark, or, without one, in the
// system's ANSI code page. Nothing else is ever guessed.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Ansi };

struct DecodedText {
    TextEncoding encoding;
    int markLength;
    QString text;
};

// The Windows ANSI code page of the user's language (LC_ALL, else LC_CTYPE,
// else LANG), such as 1251 for Russian; 1252 for the C locale and any
// language without a code page of its own.
int ansiCodePage();

// Strict for UTF-8: a single invalid sequence gives an empty text. ANSI bytes
// are decoded one by one with iconv; a byte the code page leaves undefined
// stands for the character of the same number.
DecodedText decodeText(QByteArrayView bytes);
