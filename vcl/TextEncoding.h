#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <iconv.h>
#include <optional>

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
int AnsiCodePage();

// Strict for UTF-8: a single invalid sequence gives an empty text. ANSI bytes
// are decoded one by one with iconv; a byte the code page leaves undefined
// stands for the character of the same number.
DecodedText DecodeText(QByteArrayView bytes);

// Decodes a text handed over in pieces exactly as DecodeText decodes it
// whole, so that a file's text is all a reader holds of it: beside the text
// it keeps only the few bytes of a character cut between two pieces.
class TextDecoder {
public:
    // The number of bytes to come, when known, lets the text be made once.
    explicit TextDecoder(qsizetype expectedBytes = 0);
    ~TextDecoder();
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    void Add(QByteArrayView bytes);
    DecodedText Finish();

private:
    void Start(QByteArrayView bytes);
    void Decode(QByteArrayView bytes);
    void DecodeUtf8(QByteArrayView bytes);
    void DecodeWholeUtf8(QByteArrayView bytes);
    void DecodeUtf16(QByteArrayView bytes);
    void DecodeAnsi(QByteArrayView bytes);
    void FlushAnsi();
    char16_t *Room(qsizetype units);

    qsizetype expectedBytes_;
    std::optional<TextEncoding> encoding_;
    int markLength_ = 0;
    // The first bytes, until the mark is known; then the start of a
    // character that the next piece ends.
    QByteArray pending_;
    QString text_;
    qsizetype length_ = 0;
    bool brokenUtf8_ = false;
    iconv_t ansi_ = iconv_t(-1);
};
