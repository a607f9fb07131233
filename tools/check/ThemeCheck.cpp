/*
 * Loads the theme list through TStringList and then reads the same file again as bytes, because
 * the encoding and the place of a broken sequence can only be told from those. The themes shown
 * and the line count come from the first reading, the encoding and the reasons for a failure from
 * the second. A file that cannot be opened ends the check at once; other findings are gathered in
 * one row.
 */
#include "ThemeCheck.h"

#include "ContentFiles.h"
#include "RegularFile.h"
#include "Rules.h"
#include "TStringList.h"
#include "TextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr char16_t FirstNonAscii = 0x80;

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("mark: UTF-8");
    case TextEncoding::Utf16LE:
        return QStringLiteral("mark: UTF-16 LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("mark: UTF-16 BE");
    case TextEncoding::Ansi:
        break;
    }
    return QStringLiteral("no mark: Windows-%1 (from this machine's locale)").arg(AnsiCodePage());
}

// Where the first byte of an ill-formed UTF-8 sequence is (the well-formed
// sequences of the Unicode standard), or -1 when there is none.
qsizetype firstBadUtf8Byte(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // The range allowed for the second byte; later ones may be 80 to BF. After E0 or F0 a
        // lower second byte would be an overlong form, after ED a higher one a surrogate, and
        // after F4 a higher one would pass U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // A sequence cut off by the end of the file is reported at its lead byte, as are those
        // with a wrong later byte.
        if (i + length > bytes.size())
            return i;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return -1;
}

QString brokenUtf8(const QByteArray &bytes)
{
    const qsizetype bad = firstBadUtf8Byte(QByteArrayView(bytes).sliced(3));
    if (bad < 0)
        return QStringLiteral("starts with the UTF-8 mark but is not valid UTF-8, so the game reads it as empty");
    const qsizetype offset = bad + 3;
    return QStringLiteral("starts with the UTF-8 mark but has a broken UTF-8 sequence at byte offset %1 "
                          "(line %2, byte 0x%3), so the game reads it as empty")
            .arg(offset)
            .arg(bytes.first(offset).count('\n') + 1)
            .arg(static_cast<unsigned char>(bytes[offset]), 2, 16, QChar(u'0'));
}

bool isUtf8WithNonAscii(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error. The decoding happens as text is
    // filled, so hasError() may only be asked after that. Plain ASCII gives false, since it needs
    // no mark to be read correctly.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return !utf8.hasError() && std::any_of(text.begin(), text.end(), [](QChar c) { return c >= FirstNonAscii; });
}

} // namespace

ThemeCheck::ThemeCheck(const QDir &folder)
    : folder_(folder)
{
}

Report::Row ThemeCheck::check() const
{
    Report::Row row{QString::fromLatin1(game::ThemeFileName)};
    const QString path = folder_.filePath(row.file);
    TStringList themes;
    try {
        themes.LoadFromFile(path);
    } catch (const EFOpenError &error) {
        // A file that exists but does not open is an error; only one that is not there counts as
        // missing.
        row.add(QFileInfo::exists(path) ? Status::Error : Status::Missing, error.Message());
        return row;
    }

    // The reader keeps the encoding to itself; the same bytes decode the same way here.
    QFile file;
    const OpenedFile opened = OpenRegularFile(path);
    const bool readable = opened.fd >= 0 && file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QByteArray bytes = readable ? file.readAll() : QByteArray();
    const DecodedText decoded = DecodeText(bytes);
    row.add(Status::Ok, encodingName(decoded.encoding));

    // The first branch that fits wins, so an empty or undecodable file is named as such and not
    // just as short of lines.
    if (bytes.isEmpty()) {
        row.add(Status::Error, QStringLiteral("is empty, the board needs %1 lines").arg(game::Rows));
    } else if (decoded.text.isEmpty() && decoded.encoding == TextEncoding::Utf8 && bytes.size() > decoded.markLength) {
        row.add(Status::Error, brokenUtf8(bytes));
    } else if (themes.Count() < game::Rows) {
        const QString nul = decoded.text.contains(QChar(0))
                ? QStringLiteral(" (the game stops reading at a NUL character)") : QString();
        row.add(Status::Error, QStringLiteral("has %1 lines%2, the board needs %3")
                                       .arg(themes.Count()).arg(nul).arg(game::Rows));
    }
    if (decoded.encoding == TextEncoding::Ansi && isUtf8WithNonAscii(bytes)) {
        row.add(Status::Warning, QStringLiteral("is UTF-8 without the mark: the game will read each non-ASCII "
                                                "letter as two characters; save it as UTF-8 with the mark (BOM)"));
    }

    // Quoted, so that spaces at either end show.
    QStringList names;
    // Stops at the shorter of file and board, so no line past the end is asked for.
    for (int line = 0; line < std::min(themes.Count(), game::Rows); ++line)
        names.append(u'"' + themes.Strings(line) + u'"');
    if (!names.isEmpty())
        row.add(Status::Ok, QStringLiteral("themes: ") + names.join(QStringLiteral(", ")));
    return row;
}
