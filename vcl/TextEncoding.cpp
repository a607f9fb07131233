#include "TextEncoding.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <string_view>
#include <utility>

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

std::string_view LocaleName()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
constexpr int MarkBytes = 3;

// How many bytes the UTF-8 sequence led by this byte has; an invalid lead
// is taken as the longest, to be found invalid once it is whole.
qsizetype Utf8SequenceLength(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The end of the last whole UTF-8 sequence: one cut at the end of the piece
// waits for the next.
qsizetype WholeUtf8End(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) != 0x80)
            return back < Utf8SequenceLength(byte) ? size - back : size;
    }
    return size;
}

} // namespace

int AnsiCodePage()
{
    const std::string_view locale = LocaleName();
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

DecodedText DecodeText(QByteArrayView bytes)
{
    TextDecoder decoder(bytes.size());
    decoder.Add(bytes);
    return decoder.Finish();
}

TextDecoder::TextDecoder(qsizetype expectedBytes)
    : expectedBytes_(expectedBytes)
{
}

TextDecoder::~TextDecoder()
{
    if (ansi_ != iconv_t(-1))
        iconv_close(ansi_);
}

void TextDecoder::Add(QByteArrayView bytes)
{
    if (encoding_) {
        Decode(bytes);
        return;
    }
    if (pending_.isEmpty() && bytes.size() >= MarkBytes) {
        Start(bytes);
        return;
    }
    pending_ += bytes;
    if (pending_.size() >= MarkBytes)
        Start(QByteArray(std::exchange(pending_, {})));
}

DecodedText TextDecoder::Finish()
{
    if (!encoding_)
        Start(QByteArray(std::exchange(pending_, {})));
    // A UTF-8 sequence cut by the end is invalid; half a UTF-16 unit is no character.
    if (*encoding_ == TextEncoding::Utf8 && !pending_.isEmpty())
        brokenUtf8_ = true;
    if (*encoding_ == TextEncoding::Ansi && ansi_ != iconv_t(-1))
        FlushAnsi();
    if (brokenUtf8_) {
        text_ = QString();
    } else {
        text_.truncate(length_);
        text_.squeeze();
    }
    return {*encoding_, markLength_, std::exchange(text_, {})};
}

void TextDecoder::Start(QByteArrayView bytes)
{
    qsizetype units = expectedBytes_;
    if (bytes.startsWith(Utf8Mark)) {
        encoding_ = TextEncoding::Utf8;
        markLength_ = MarkBytes;
        units -= markLength_;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        encoding_ = bytes.startsWith("\xFF") ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        markLength_ = 2;
        units = (units - markLength_) / 2;
    } else {
        encoding_ = TextEncoding::Ansi;
        const std::string name = "CP" + std::to_string(AnsiCodePage());
        ansi_ = iconv_open("UTF-16LE", name.c_str());
    }
    // As many characters as the bytes can hold at most, and the little that
    // the last piece's reckoning asks beyond: pages never written to cost no
    // memory, and the end is given back.
    constexpr qsizetype ReckoningRoom = 4;
    text_ = QString(std::max<qsizetype>(units, 0) + ReckoningRoom, Qt::Uninitialized);
    Decode(bytes.sliced(std::min<qsizetype>(markLength_, bytes.size())));
}

void TextDecoder::Decode(QByteArrayView bytes)
{
    switch (*encoding_) {
    case TextEncoding::Utf8:
        DecodeUtf8(bytes);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        DecodeUtf16(bytes);
        break;
    case TextEncoding::Ansi:
        DecodeAnsi(bytes);
        break;
    }
}

char16_t *TextDecoder::Room(qsizetype units)
{
    if (text_.size() - length_ < units)
        text_.resize(std::max(length_ + units, text_.size() * 2));
    return reinterpret_cast<char16_t *>(text_.data()) + length_;
}

void TextDecoder::DecodeUtf8(QByteArrayView bytes)
{
    if (brokenUtf8_)
        return;
    if (!pending_.isEmpty()) {
        const qsizetype wanted = Utf8SequenceLength(static_cast<unsigned char>(pending_[0])) - pending_.size();
        pending_ += bytes.first(std::min(wanted, bytes.size()));
        if (wanted > bytes.size())
            return;
        bytes = bytes.sliced(wanted);
        DecodeWholeUtf8(QByteArray(std::exchange(pending_, {})));
    }
    const qsizetype end = WholeUtf8End(bytes);
    DecodeWholeUtf8(bytes.first(end));
    pending_ = bytes.sliced(end).toByteArray();
}

// Checked whole, then decoded by Qt's lenient decoder, which together beat a
// strict decoder that checks as it goes.
void TextDecoder::DecodeWholeUtf8(QByteArrayView bytes)
{
    if (brokenUtf8_ || !bytes.isValidUtf8()) {
        brokenUtf8_ = true;
        return;
    }
    // fromUtf8 drops a mark at the start of what it is given; after the
    // file's own mark, one is a character of the text.
    const QString piece = QString::fromUtf8(bytes);
    const bool mark = bytes.startsWith(Utf8Mark);
    char16_t *out = Room(piece.size() + 1);
    if (mark)
        *out++ = u'\uFEFF';
    std::memcpy(out, piece.constData(), size_t(piece.size()) * sizeof(char16_t));
    length_ += piece.size() + (mark ? 1 : 0);
}

void TextDecoder::DecodeUtf16(QByteArrayView bytes)
{
    const bool bigEndian = *encoding_ == TextEncoding::Utf16BE;
    const auto unitAt = [bigEndian](const char *source) {
        return bigEndian ? qFromBigEndian<char16_t>(source) : qFromLittleEndian<char16_t>(source);
    };
    if (!pending_.isEmpty() && !bytes.isEmpty()) {
        const char pair[2] = {pending_[0], bytes[0]};
        *Room(1) = unitAt(pair);
        ++length_;
        pending_.clear();
        bytes = bytes.sliced(1);
    }
    const qsizetype units = bytes.size() / 2;
    char16_t *out = Room(units);
    for (qsizetype i = 0; i < units; ++i)
        out[i] = unitAt(bytes.data() + 2 * i);
    length_ += units;
    if (bytes.size() % 2)
        pending_ = bytes.last(1).toByteArray();
}

// iconv over the whole piece; where the code page has no character for a
// byte, that byte passes as the character of the same number.
void TextDecoder::DecodeAnsi(QByteArrayView bytes)
{
    if (ansi_ == iconv_t(-1)) {
        char16_t *out = Room(bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = static_cast<unsigned char>(bytes[i]);
        length_ += bytes.size();
        return;
    }
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    // A byte gives at most one character, and a letter held back from the
    // piece before may come out with it.
    qsizetype wanted = qsizetype(inLeft) + 1;
    while (inLeft > 0) {
        char *out = reinterpret_cast<char *>(Room(wanted));
        size_t outLeft = size_t(text_.size() - length_) * sizeof(char16_t);
        const size_t before = outLeft;
        const bool converted = iconv(ansi_, &in, &inLeft, &out, &outLeft) != size_t(-1);
        const int error = errno;
        length_ += qsizetype((before - outLeft) / sizeof(char16_t));
        if (converted)
            break;
        if (error == E2BIG) {
            wanted = text_.size() - length_ + qsizetype(inLeft) + 1;
            continue;
        }
        // Undefined byte: keep it as its own character and go on.
        FlushAnsi();
        *Room(1) = static_cast<unsigned char>(*in++);
        ++length_;
        --inLeft;
        wanted = qsizetype(inLeft) + 1;
    }
}

// Windows-1258 holds a letter back until it knows no accent follows: let it
// go before an undefined byte or at the end.
void TextDecoder::FlushAnsi()
{
    constexpr qsizetype MostHeldBack = 2;
    char *out = reinterpret_cast<char *>(Room(MostHeldBack));
    size_t outLeft = size_t(text_.size() - length_) * sizeof(char16_t);
    const size_t before = outLeft;
    iconv(ansi_, nullptr, nullptr, &out, &outLeft);
    length_ += qsizetype((before - outLeft) / sizeof(char16_t));
}
