#include "WebArchive.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr QByteArrayView PlaceholderHost = "saved-page.invalid";
constexpr QByteArrayView FileScheme = "file:";

// A stretch of the archive replaced in its copy.
struct Edit {
    qsizetype from;
    qsizetype to;
    QByteArray with;
};

struct Header {
    qsizetype from;
    qsizetype to;
    QByteArray name;
    QByteArray value;
};

// A part of the archive, as far as the copy needs it.
struct Part {
    std::vector<Header> headers;
    qsizetype headersFrom;
    qsizetype bodyFrom;
    qsizetype bodyTo;
};

bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// file://HOST/PATH, file:///PATH and file:PATH on the placeholder origin; a
// host of a shared folder becomes a name under it, so that a reference from
// the root of one share stays on that share.
QByteArray PlaceholderUrl(QByteArrayView url)
{
    QByteArrayView rest = url.sliced(FileScheme.size());
    QByteArray host;
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf('/');
        host = rest.first(slash < 0 ? rest.size() : slash).toByteArray().toLower();
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash);
    }
    // Only a plain name: nothing in it may end the host early.
    const bool plainName = std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    QByteArray mapped = "http://";
    if (!host.isEmpty() && host != "localhost" && plainName)
        mapped += host + '.';
    mapped += PlaceholderHost;
    if (!rest.startsWith('/'))
        mapped += '/';
    mapped += rest;
    return mapped;
}

// The header lines of [from, to), a folded line joined to the one it continues.
std::vector<Header> ParseHeaders(QByteArrayView bytes, qsizetype from, qsizetype to)
{
    std::vector<Header> headers;
    for (qsizetype at = from; at < to;) {
        qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0 || end >= to)
            end = to;
        const QByteArrayView line = bytes.sliced(at, end - at);
        const qsizetype next = std::min(end + 2, to);
        if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.empty()) {
            headers.back().value = (headers.back().value + ' ' + line.trimmed().toByteArray()).trimmed();
            headers.back().to = next;
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            headers.push_back({at, next, line.first(colon).trimmed().toByteArray().toLower(),
                               line.sliced(colon + 1).trimmed().toByteArray()});
        }
        at = next;
    }
    return headers;
}

const Header *FindHeader(const std::vector<Header> &headers, QByteArrayView name)
{
    const auto found = std::find_if(headers.begin(), headers.end(), [name](const Header &h) { return h.name == name; });
    return found == headers.end() ? nullptr : &*found;
}

QByteArray Parameter(QByteArrayView value, QByteArrayView name)
{
    for (QByteArrayView rest = value; !rest.isEmpty();) {
        const qsizetype semicolon = rest.indexOf(';');
        const QByteArrayView item = (semicolon < 0 ? rest : rest.first(semicolon)).trimmed();
        rest = semicolon < 0 ? QByteArrayView() : rest.sliced(semicolon + 1);
        const qsizetype equals = item.indexOf('=');
        if (equals > 0 && item.first(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            QByteArrayView found = item.sliced(equals + 1).trimmed();
            if (found.size() >= 2 && found.startsWith('"') && found.endsWith('"'))
                found = found.sliced(1, found.size() - 2);
            return found.toByteArray();
        }
    }
    return {};
}

QByteArray DecodeQuotedPrintable(QByteArrayView text)
{
    QByteArray decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            decoded += text[i];
        } else if (text.sliced(i + 1).startsWith("\r\n")) {
            i += 2;
        } else if (i + 2 < text.size() && isxdigit(uchar(text[i + 1])) && isxdigit(uchar(text[i + 2]))) {
            decoded += char(QByteArray(text.sliced(i + 1, 2).data(), 2).toInt(nullptr, 16));
            i += 2;
        } else {
            decoded += '=';
        }
    }
    return decoded;
}

QByteArray EncodeBase64(const QByteArray &bytes)
{
    const QByteArray base64 = bytes.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < base64.size(); i += 76)
        lines += base64.mid(i, 76) + "\r\n";
    return lines;
}

// Every absolute file: URL that a page or a style sheet asks for: an
// attribute's value, quoted or not, or a url() of a style. The text's own
// words are left as they are.
bool MoveReferences(QByteArray &text)
{
    const QByteArray lower = text.toLower();
    QByteArray result;
    qsizetype copied = 0;
    for (qsizetype at = 0; (at = lower.indexOf(FileScheme, at)) >= 0;) {
        qsizetype before = at;
        while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t'))
            --before;
        char quote = 0;
        if (before > 0 && (text[before - 1] == '"' || text[before - 1] == '\'')) {
            quote = text[before - 1];
            --before;
            while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t'))
                --before;
        }
        const bool attribute = before > 0 && text[before - 1] == '=';
        const bool style = before >= 4 && lower.sliced(before - 4, 4) == "url(";
        if (!attribute && !style) {
            at += FileScheme.size();
            continue;
        }
        qsizetype end = at;
        while (end < text.size()) {
            const char c = text[end];
            if (quote ? c == quote : (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '"'
                                      || c == '\'' || (style && c == ')')))
                break;
            ++end;
        }
        result += QByteArrayView(text).sliced(copied, at - copied);
        result += PlaceholderUrl(QByteArrayView(text).sliced(at, end - at));
        // A file: URL within the value, in its query say, is part of it.
        copied = at = end;
    }
    if (copied == 0)
        return false;
    result += QByteArrayView(text).sliced(copied);
    text = result;
    return true;
}

// The page's or a style sheet's body with its references moved, written
// anew in base64; nothing when it asks for no file: URL.
void MoveBodyReferences(QByteArrayView archive, const Part &part, std::vector<Edit> &edits)
{
    const Header *type = FindHeader(part.headers, "content-type");
    const QByteArray mimeType = type ? type->value.toLower() : QByteArray();
    if (!mimeType.startsWith("text/html") && !mimeType.startsWith("text/css")
        && !mimeType.startsWith("application/xhtml+xml"))
        return;
    const QByteArrayView body = archive.sliced(part.bodyFrom, part.bodyTo - part.bodyFrom);
    const Header *encoding = FindHeader(part.headers, "content-transfer-encoding");
    const QByteArray encodingName = encoding ? encoding->value.toLower() : QByteArray();
    QByteArray text = encodingName == "quoted-printable" ? DecodeQuotedPrintable(body)
        : encodingName == "base64"                       ? QByteArray::fromBase64(body.toByteArray())
                                                         : body.toByteArray();
    if (!MoveReferences(text))
        return;
    const QByteArray header = "Content-Transfer-Encoding: base64\r\n";
    if (encoding)
        edits.push_back({encoding->from, encoding->to, header});
    else
        edits.push_back({part.headersFrom, part.headersFrom, header});
    QByteArray encoded = EncodeBase64(text);
    encoded.chop(2); // the line end before the next boundary is the archive's
    edits.push_back({part.bodyFrom, part.bodyTo, encoded});
}

bool IsFileLocation(const Header &header)
{
    return (header.name == "content-location" || header.name == "snapshot-content-location")
        && StartsWithNoCase(header.value, FileScheme);
}

bool HasFileLocation(const std::vector<Header> &headers)
{
    return std::any_of(headers.begin(), headers.end(), IsFileLocation);
}

void MoveLocations(const std::vector<Header> &headers, std::vector<Edit> &edits)
{
    for (const Header &header : headers) {
        if (IsFileLocation(header)) {
            const QByteArray name = header.name == "content-location" ? "Content-Location: " : "Snapshot-Content-Location: ";
            edits.push_back({header.from, header.to, name + PlaceholderUrl(header.value) + "\r\n"});
        }
    }
}

// Where the first delimiter line of a multipart archive whose top headers
// end at `from` begins, or -1.
qsizetype FirstDelimiter(QByteArrayView archive, qsizetype from, const QByteArray &delimiter)
{
    if (archive.sliced(from).startsWith(delimiter))
        return from;
    const qsizetype at = archive.indexOf("\r\n" + delimiter, from);
    return at < 0 ? -1 : at + 2;
}

// The headers of the first part, found without looking through its body.
std::vector<Header> FirstPartHeaders(QByteArrayView archive, qsizetype from, const QByteArray &boundary)
{
    const QByteArray delimiter = "--" + boundary;
    const qsizetype at = FirstDelimiter(archive, from, delimiter);
    const qsizetype lineEnd = at < 0 ? -1 : archive.indexOf("\r\n", at);
    const qsizetype blank = lineEnd < 0 ? -1 : archive.indexOf("\r\n\r\n", lineEnd);
    if (blank < 0)
        return {};
    return ParseHeaders(archive, lineEnd + 2, std::max(blank + 2, lineEnd + 2));
}

// The parts of a multipart archive whose top headers end at `from`; a part
// cut off by the end of the file ends there.
std::vector<Part> ParseParts(QByteArrayView archive, qsizetype from, const QByteArray &boundary)
{
    std::vector<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray nextDelimiter = "\r\n" + delimiter;
    qsizetype at = FirstDelimiter(archive, from, delimiter);
    if (at < 0)
        return parts;
    while (true) {
        at += delimiter.size();
        if (archive.sliced(at).startsWith("--"))
            return parts;
        const qsizetype lineEnd = archive.indexOf("\r\n", at);
        if (lineEnd < 0)
            return parts;
        const qsizetype headersFrom = lineEnd + 2;
        const qsizetype blank = archive.indexOf("\r\n\r\n", lineEnd);
        if (blank < 0)
            return parts;
        const qsizetype headersTo = std::max(blank + 2, headersFrom);
        const qsizetype bodyFrom = blank + 4;
        const qsizetype next = archive.indexOf(nextDelimiter, std::max(bodyFrom - 2, headersFrom));
        parts.push_back({ParseHeaders(archive, headersFrom, headersTo), headersFrom, bodyFrom,
                         next < 0 ? archive.size() : std::max(next, bodyFrom)});
        if (next < 0)
            return parts;
        at = next + 2;
    }
}

} // namespace

QByteArray EngineArchive(QByteArrayView archive)
{
    const qsizetype blank = archive.indexOf("\r\n\r\n");
    if (blank < 0)
        return {};
    const std::vector<Header> top = ParseHeaders(archive, 0, blank + 2);
    const Header *type = FindHeader(top, "content-type");
    const QByteArray boundary = type ? Parameter(type->value, "boundary") : QByteArray();
    // A page saved from a file on disk says so in its own location, the
    // archive's or its first part's: an ordinary page, whatever its size, is
    // looked through no further.
    const qsizetype body = blank + 4;
    bool fromDisk = HasFileLocation(top);
    if (!fromDisk && !boundary.isEmpty())
        fromDisk = HasFileLocation(FirstPartHeaders(archive, body, boundary));
    if (!fromDisk)
        return {};
    std::vector<Edit> edits;
    MoveLocations(top, edits);
    std::vector<Part> parts;
    if (boundary.isEmpty()) {
        parts.push_back({top, 0, body, archive.size()});
    } else {
        parts = ParseParts(archive, body, boundary);
        for (const Part &part : parts)
            MoveLocations(part.headers, edits);
    }
    for (const Part &part : parts)
        MoveBodyReferences(archive, part, edits);

    // A header put in before a part's first one comes before that one's edit.
    std::sort(edits.begin(), edits.end(),
              [](const Edit &a, const Edit &b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });
    QByteArray copy;
    copy.reserve(archive.size() + archive.size() / 3 + 1024);
    qsizetype copied = 0;
    for (const Edit &edit : edits) {
        copy += archive.sliced(copied, edit.from - copied);
        copy += edit.with;
        copied = edit.to;
    }
    copy += archive.sliced(copied);
    return copy;
}

std::unique_ptr<QTemporaryFile> EngineCopy(const QString &path)
{
    QFile file;
    return OpenRegularFile(path, file) ? EngineCopy(file) : nullptr;
}

std::unique_ptr<QTemporaryFile> EngineCopy(QFile &file)
{
    if (file.size() == 0)
        return nullptr;
    // Mapped, not read: an ordinary page is only looked through.
    const uchar *data = file.map(0, file.size());
    if (!data)
        return nullptr;
    const QByteArray copy = EngineArchive(QByteArrayView(data, file.size()));
    if (copy.isEmpty())
        return nullptr;
    auto temporary = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/trimbola-XXXXXX.mht"));
    if (!temporary->open() || temporary->write(copy) != copy.size() || !temporary->flush())
        return nullptr;
    return temporary;
}
