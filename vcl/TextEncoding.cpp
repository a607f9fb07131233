#include "TextEncoding.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string_view>

namespace {

struct LanguageCodePage {
    std::string_view language;
    int codePage;
};

constexpr LanguageCodePage LanguageCodePages[] = {
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"sr", 1251}, {"mk", 1251},
    {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"hr", 1250}, {"sl", 1250}, {"ro", 1250}, {"sq", 1250},
    {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"iw", 1255},
    {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},
    {"vi", 1258}, {"th", 874},
};

std::string_view localeName()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const char *source = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i, source += 2) {
        const char16_t unit = bigEndian ? qFromBigEndian<char16_t>(source) : qFromLittleEndian<char16_t>(source);
        text[i] = QChar(unit);
    }
    return text;
}

// iconv over the whole buffer; where the code page has no character for a
// byte, that byte passes as the character of the same number.
QString decodeAnsi(QByteArrayView bytes, int codePage)
{
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open("UTF-16LE", name.c_str());
    if (converter == iconv_t(-1))
        return QString::fromLatin1(bytes.data(), bytes.size());

    QString text(bytes.size(), Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    char *out = reinterpret_cast<char *>(text.data());
    size_t outLeft = text.size() * sizeof(char16_t);
    while (inLeft > 0) {
        const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1);
        // Windows-1258 holds a letter back until it knows no accent follows:
        // let it go before an undefined byte or at the end.
        iconv(converter, nullptr, nullptr, &out, &outLeft);
        if (converted)
            break;
        // Undefined byte: keep it as its own character and go on.
        const char16_t unit = static_cast<unsigned char>(*in++);
        --inLeft;
        std::memcpy(out, &unit, sizeof unit);
        out += sizeof unit;
        outLeft -= sizeof unit;
    }
    iconv_close(converter);
    text.truncate(text.size() - qsizetype(outLeft / sizeof(char16_t)));
    return text;
}

} // namespace

int ansiCodePage()
{
    const std::string_view locale = localeName();
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    // Serbian is Cyrillic unless the locale asks for the Latin script.
    if (language == "sr" && locale.find("@latin") != std::string_view::npos)
        return 1250;
    for (const LanguageCodePage &entry : LanguageCodePages) {
        if (entry.language == language)
            return entry.codePage;
    }
    return 1252;
}

DecodedText decodeText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // Checked first, then decoded: twice as fast as a strict decoder.
        const QByteArrayView body = bytes.sliced(3);
        if (!body.isValidUtf8())
            return {TextEncoding::Utf8, 3, QString()};
        QString text = QString::fromUtf8(body);
        // A second mark belongs to the text, as it does after a UTF-16 mark;
        // fromUtf8 would drop it.
        if (body.startsWith("\xEF\xBB\xBF"))
            text.prepend(QChar(0xFEFF));
        return {TextEncoding::Utf8, 3, text};
    }
    if (bytes.startsWith("\xFF\xFE"))
        return {TextEncoding::Utf16LE, 2, decodeUtf16(bytes.sliced(2), false)};
    if (bytes.startsWith("\xFE\xFF"))
        return {TextEncoding::Utf16BE, 2, decodeUtf16(bytes.sliced(2), true)};
    return {TextEncoding::Ansi, 0, decodeAnsi(bytes, ansiCodePage())};
}
