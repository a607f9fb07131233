// Feeds any bytes to the theme file reader, as LoadFromFile reads tema.txt,
// and checks what comes back against a plain reading of the same bytes:
// - no line holds a CR, LF or NUL;
// - there are at most as many lines as bytes plus one, and with a UTF-16
//   mark at most half as many as bytes plus one;
// - after a UTF-8 mark, valid UTF-8 gives back its text up to the first NUL,
//   split at CR LF, LF and CR, and anything else gives no lines at all;
// - after a UTF-16 mark, the 16-bit units give back the same split;
// - without a mark, every byte is one letter of the Windows-1251 text, so the
//   lines have the lengths of the byte lines;
// - read a piece at a time, as a file is, the bytes give the same lines.
// A broken property traps, and the fuzzer keeps the input that did it.

#include "TStringList.h"
#include "TextEncoding.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool property)
{
    if (!property)
        __builtin_trap();
}

template <typename Char>
void replaceAll(std::basic_string<Char> &text, std::basic_string_view<Char> from, std::basic_string_view<Char> to)
{
    for (std::size_t at = text.find(from); at != text.npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The text up to its first NUL, with every CR LF and lone CR made an LF, cut
// at the LFs; a last line end closes the last line and opens none.
template <typename Char>
std::vector<std::basic_string<Char>> expectedLines(std::basic_string<Char> text)
{
    constexpr Char cr[] = {'\r', 0}, lf[] = {'\n', 0}, crlf[] = {'\r', '\n', 0};
    text.resize(std::min(text.find(Char(0)), text.size()));
    replaceAll<Char>(text, crlf, lf);
    replaceAll<Char>(text, cr, lf);
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    std::vector<std::basic_string<Char>> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != text.npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing past U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = bytes[i];
        std::size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else if (lead >= 0x80)
            return false;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = bytes[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

std::u16string utf16Units(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned char first = bytes[i], second = bytes[i + 1];
        units += char16_t(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return units;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Unmarked files are read in the code page of the machine's language:
    // the game's own, Russian, so Windows-1251.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    TStringList list;
    list.LoadFromBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size())));

    const auto count = std::size_t(list.Count());
    check(count <= size + 1);
    for (int i = 0; i < list.Count(); ++i) {
        const QString &line = list.Strings(i);
        check(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(0)));
    }

    if (bytes.starts_with("\xEF\xBB\xBF")) {
        const std::string_view text = bytes.substr(3);
        const auto lines = isValidUtf8(text) ? expectedLines(std::string(text)) : std::vector<std::string>();
        check(count == lines.size());
        for (std::size_t i = 0; i < count; ++i)
            check(list.Strings(int(i)).toStdString() == lines[i]);
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        check(count <= size / 2 + 1);
        const auto lines = expectedLines(utf16Units(bytes.substr(2), bytes[0] == '\xFE'));
        check(count == lines.size());
        for (std::size_t i = 0; i < count; ++i)
            check(list.Strings(int(i)).toStdU16String() == lines[i]);
    } else {
        const auto lines = expectedLines(std::string(bytes));
        check(count == lines.size());
        for (std::size_t i = 0; i < count; ++i)
            check(std::size_t(list.Strings(int(i)).size()) == lines[i].size());
    }

    // Pieces of one to eight bytes, as the last byte says.
    const std::size_t piece = size > 0 ? 1 + data[size - 1] % 8 : 1;
    TextDecoder decoder;
    for (std::size_t at = 0; at < size; at += piece)
        decoder.Add(QByteArrayView(bytes.data() + at, qsizetype(std::min(piece, size - at))));
    TStringList pieces;
    pieces.SetText(decoder.Finish().text);
    check(pieces.Count() == list.Count());
    for (int i = 0; i < list.Count(); ++i)
        check(pieces.Strings(i) == list.Strings(i));
    return 0;
}
