/*
 * Reads a saved page as a MIME archive and fills one report row with what it finds. GMime parses
 * the bytes into a tree, collectParts() flattens its leaves into a list, and references() gathers
 * the URLs asked for by the first HTML part and the stylesheets. partFor() then looks for the part
 * behind each URL that needs one, and a last pass warns of links, forms and scripts. Parts borrow
 * their objects from the tree, and references point into the list, so the tree must outlive the
 * list and the list must not change once references are gathered.
 */
#include "PageCheck.h"
#include "RegularFile.h"

#include <gmime/gmime.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace {

// Lets unique_ptr drop the GObject reference on each way out, which check() needs because it
// returns early in several places. unique_ptr calls no deleter for a null pointer.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct Part {
    int number;
    // Borrowed from the GMime tree; it must not be used once the root is released.
    GMimeObject *object;
    QString type;
    QString location;
    QString contentId;

    QString name() const
    {
        QString text = QStringLiteral("part %1 (%2").arg(number).arg(type);
        if (!location.isEmpty())
            text += QStringLiteral(", ") + location;
        return text + u')';
    }
};

// Something a page or a stylesheet asks the engine to fetch.
struct Reference {
    // The part whose text holds the URL: relative links are resolved against its location, and
    // messages name it.
    const Part *asker;
    QString kind;
    QString url;
};

// Lowers the case, so exact comparisons with text/css or text/html also hold for a header written
// Text/CSS. The string GMime returns is the caller's to free.
QString mimeType(GMimeObject *object)
{
    GMimeContentType *contentType = g_mime_object_get_content_type(object);
    std::unique_ptr<char, decltype(&g_free)> type(g_mime_content_type_get_mime_type(contentType), &g_free);
    return QString::fromUtf8(type.get()).toLower();
}

// The leaf parts in the order they stand in the file, numbered from 1.
void collectParts(GMimeObject *object, std::vector<Part> &parts)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            collectParts(g_mime_multipart_get_part(multipart, i), parts);
    } else if (GMIME_IS_PART(object)) {
        // The size before the push gives the number: the first leaf finds 0 parts and becomes part
        // 1. An object that is neither a multipart nor a part, such as an attached message, gets
        // no entry.
        parts.push_back({int(parts.size()) + 1, object, mimeType(object),
                         QString::fromUtf8(g_mime_object_get_header(object, "Content-Location")).trimmed(),
                         QString::fromUtf8(g_mime_object_get_content_id(object))});
    }
}

// The part's content with its transfer encoding undone, as text in its charset.
QString partText(const Part &part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part.object));
    if (!content)
        return {};
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    const GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // The view points into memory the stream owns, so the text has to be decoded before the stream
    // goes out of scope.
    const QByteArrayView view(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
    const char *charset = g_mime_object_get_content_type_parameter(part.object, "charset");
    QStringDecoder decoder(charset ? charset : "UTF-8");
    // Names outside Qt's own encodings still keep their ASCII, which is all a URL needs.
    return decoder.isValid() ? decoder.decode(view) : QString::fromLatin1(view);
}

// Expects a match of attributePattern(), whose groups 2, 3 and 4 hold a double-quoted,
// single-quoted or bare value, at most one of them filled. Undoing the ampersand entity turns
// a?x=1&amp;y=2 into a?x=1&y=2, the form a Content-Location is compared with.
QString attributeValue(const QRegularExpressionMatch &match)
{
    QString value = match.captured(2);
    if (value.isEmpty())
        value = match.captured(3);
    if (value.isEmpty())
        value = match.captured(4);
    return value.replace(QStringLiteral("&amp;"), QStringLiteral("&")).trimmed();
}

// What a url() in a style sheet asks for: a font inside @font-face, another
// style sheet after @import, a picture anywhere else.
void addStylesheetUrls(const Part &asker, const QString &css, std::vector<Reference> &references)
{
    // Groups 1, 2 and 3 hold the double-quoted, single-quoted and bare form, numbered as in the
    // import pattern below, so that the offsets of both can be compared.
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s]*))\s*\))re"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fontFace(QStringLiteral(R"(@font-face\s*\{[^}]*\})"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression import(QStringLiteral(R"re(@import\s+(?:url\(\s*)?(?:"([^"]*)"|'([^']*)'|([^)\s;]*)))re"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Start and end offsets of the @font-face blocks, the end excluded. In
    // @font-face{src:url(a.woff)} the block runs from 0 to 27 and the url() starts at 15, so it
    // counts as a font.
    std::vector<std::pair<qsizetype, qsizetype>> fonts;
    for (const QRegularExpressionMatch &match : fontFace.globalMatch(css))
        fonts.emplace_back(match.capturedStart(), match.capturedEnd());
    // Offsets at which imported addresses start. The url pattern matches @import url("a.css") as
    // well, and both patterns find the address at offset 13, so the last loop can skip it instead
    // of listing the style sheet again as a picture.
    std::set<qsizetype> imports;
    for (const QRegularExpressionMatch &match : import.globalMatch(css)) {
        for (int group = 1; group <= 3; ++group) {
            if (match.capturedLength(group) > 0) {
                imports.insert(match.capturedStart(group));
                references.push_back({&asker, QStringLiteral("style sheet"), match.captured(group).trimmed()});
            }
        }
    }
    for (const QRegularExpressionMatch &match : url.globalMatch(css)) {
        // Stops at group 3 even if that is empty too: url("") gives an empty address, which
        // needsPart() turns away later.
        int group = 1;
        while (group < 3 && match.capturedLength(group) == 0)
            ++group;
        if (imports.count(match.capturedStart(group)))
            continue;
        const qsizetype at = match.capturedStart();
        const bool font = std::any_of(fonts.begin(), fonts.end(),
                                      [at](const auto &block) { return at >= block.first && at < block.second; });
        references.push_back({&asker, font ? QStringLiteral("font") : QStringLiteral("picture"),
                              match.captured(group).trimmed()});
    }
}

// Enough of HTML for the pages authors save: tags and their attributes.
// Comments and scripts are taken out first: they ask for nothing.
const QRegularExpression &commentsAndScripts()
{
    // The lazy match ends at the nearest closing mark; a greedy one would swallow the markup
    // between two scripts. The dot must match line ends, since comments and scripts run over
    // several lines.
    static const QRegularExpression pattern(QStringLiteral(R"(<!--.*?-->|<script\b.*?</script\s*>)"),
                                            QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression &tagPattern()
{
    // Group 1 is the tag's name, group 2 the text up to the next >. A closing tag does not match,
    // because a letter must follow the <.
    static const QRegularExpression pattern(QStringLiteral(R"(<([a-zA-Z][a-zA-Z0-9]*)\b([^>]*)>)"));
    return pattern;
}

const QRegularExpression &attributePattern()
{
    // The hyphen in the name keeps data-src whole, so that it is not taken for src, and lets
    // http-equiv match.
    static const QRegularExpression pattern(
            QStringLiteral(R"re(([a-zA-Z-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>"']+)))re"));
    return pattern;
}

// What a page asks the engine to fetch: its tags' pictures, frames, objects
// and style sheets, and url() in style attributes and style elements.
void addHtmlReferences(const Part &asker, QString html, std::vector<Reference> &references)
{
    // Has to come before both scans, or a picture inside a comment would be reported as missing.
    // html is a copy, so the caller's text stays whole.
    html.remove(commentsAndScripts());

    // One pass over the whole markup serves style elements and style attributes alike, since url()
    // is found by its form and not by where it stands.
    addStylesheetUrls(asker, html, references);
    for (const QRegularExpressionMatch &element : tagPattern().globalMatch(html)) {
        const QString name = element.captured(1).toLower();
        // href and rel may come in either order, so a link is judged only after the tag's
        // attributes are all read. rel is a list of words: "alternate stylesheet" counts too.
        QString href;
        bool stylesheet = false;
        for (const QRegularExpressionMatch &match : attributePattern().globalMatch(element.captured(2))) {
            const QString key = match.captured(1).toLower();
            const QString value = attributeValue(match);
            if (key == u"src" && (name == u"img" || name == u"input"))
                references.push_back({&asker, QStringLiteral("picture"), value});
            else if (key == u"src" && (name == u"frame" || name == u"iframe"))
                references.push_back({&asker, QStringLiteral("frame"), value});
            else if ((key == u"src" && name == u"embed") || (key == u"data" && name == u"object"))
                references.push_back({&asker, QStringLiteral("embedded object"), value});
            else if (key == u"src" && (name == u"video" || name == u"audio" || name == u"source"))
                references.push_back({&asker, name == u"audio" ? QStringLiteral("sound") : QStringLiteral("video"), value});
            else if (key == u"poster" && name == u"video")
                references.push_back({&asker, QStringLiteral("picture"), value});
            else if (key == u"background")
                references.push_back({&asker, QStringLiteral("picture"), value});
            else if (key == u"href")
                href = value;
            else if (key == u"rel")
                stylesheet = value.toLower().split(u' ').contains(QStringLiteral("stylesheet"));
        }
        if (name == u"link" && stylesheet && !href.isEmpty())
            references.push_back({&asker, QStringLiteral("style sheet"), href});
    }
}

// The page's own links, then those of the stylesheets the archive carries.
std::vector<Reference> references(const Part &html, const std::vector<Part> &parts)
{
    std::vector<Reference> found;
    addHtmlReferences(html, partText(html), found);
    // Each stylesheet is the asker of its own URLs, so they resolve against its location and not
    // the page's. A text/css part is scanned whether or not anything links to it.
    for (const Part &part : parts) {
        if (part.type == u"text/css")
            addStylesheetUrls(part, partText(part), found);
    }
    return found;
}

// Inline data and links to the page itself need no part of their own.
bool needsPart(const QString &url)
{
    // The schemes count only with their colon, so a file named data.png still needs a part. An
    // empty URL stands for the page itself.
    static const QRegularExpression inline_(QStringLiteral("^(data|about|javascript|blob):|^#|^$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !url.contains(inline_);
}

// The engine takes a part for a URL by its Content-Location, resolved as the
// page resolves its links, or by its Content-ID for a cid: link.
const Part *partFor(const QString &url, const Part &asker, const std::vector<Part> &parts)
{
    if (url.startsWith(QStringLiteral("cid:"), Qt::CaseInsensitive)) {
        // Skips the four characters of "cid:" and undoes percent escapes, since the part's id is
        // compared as plain text: cid:pic%2B1 asks for pic+1.
        const QString id = QUrl::fromPercentEncoding(url.sliced(4).toUtf8());
        for (const Part &part : parts) {
            if (part.contentId == id)
                return &part;
        }
        return nullptr;
    }
    // Both sides are normalised before they are compared, so ../a.png asked for from folder q
    // equals a.png in the folder above. The plain comparison in the loop also accepts a location
    // written exactly as the link is. The first part that fits wins.
    const QUrl wanted = QUrl(asker.location).resolved(QUrl(url)).adjusted(QUrl::NormalizePathSegments);
    for (const Part &part : parts) {
        if (part.location == url || QUrl(part.location).adjusted(QUrl::NormalizePathSegments) == wanted)
            return &part;
    }
    return nullptr;
}

// Gives the offset of the first LF without a CR before it, or -1. In "ab", CR, LF, "cd", LF the
// first LF at 3 passes and the one at 6 is returned. Testing i == 0 first keeps the look back
// inside the array.
qsizetype firstBareLf(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return i;
    }
    return -1;
}

// Gives "1 part", but "0 parts" and "3 parts"; thing must be a noun that takes a plain s.
QString counted(size_t count, const char *thing)
{
    return QStringLiteral("%1 %2%3")
            .arg(count)
            .arg(QString::fromLatin1(thing), count == 1 ? QString() : QStringLiteral("s"));
}

bool isHtml(const Part &part)
{
    return part.type == u"text/html" || part.type == u"application/xhtml+xml";
}

// What in a page would take the room's screen elsewhere or run something:
// the game's view does neither, so each is a warning that it will not work.
struct ActiveContent {
    QStringList links;
    int forms = 0;
    // Mixes script tags, the names of on... attributes and the first 40 characters of javascript:
    // URLs; the warning shows their total and the first one.
    QStringList scripts;
};

// Adds to found without clearing it, so one ActiveContent can sum up several HTML parts.
void addActiveContent(const QString &html, ActiveContent &found)
{
    static const QRegularExpression scriptElement(QStringLiteral(R"(<script\b)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scriptUrl(QStringLiteral(R"(^\s*javascript:)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Counted in the untouched text, because the script elements are taken out of markup below.
    for (qsizetype count = html.count(scriptElement); count > 0; --count)
        found.scripts.append(QStringLiteral("<script>"));

    QString markup = html;
    markup.remove(commentsAndScripts());
    for (const QRegularExpressionMatch &element : tagPattern().globalMatch(markup)) {
        const QString name = element.captured(1).toLower();
        if (name == u"form")
            ++found.forms;
        // http-equiv and content may come in either order, so the refresh is listed only after the
        // loop, for example as "refresh: 5; url=next.html".
        bool refresh = false;
        QString refreshTarget;
        for (const QRegularExpressionMatch &match : attributePattern().globalMatch(element.captured(2))) {
            const QString key = match.captured(1).toLower();
            const QString value = attributeValue(match);
            // The order of these tests matters: an href that starts with javascript: counts as a
            // script and not as a link as well.
            if (key.startsWith(u"on"))
                found.scripts.append(key);
            else if (value.contains(scriptUrl))
                found.scripts.append(value.left(40));
            else if (key == u"href" && (name == u"a" || name == u"area"))
                found.links.append(value);
            else if (key == u"http-equiv" && name == u"meta")
                refresh = value.compare(u"refresh", Qt::CaseInsensitive) == 0;
            else if (key == u"content" && name == u"meta")
                refreshTarget = value;
        }
        if (refresh)
            found.links.append(QStringLiteral("refresh: ") + refreshTarget);
    }
}

// Brings its own comma, so it can directly follow a count, as in 3 links, such as "a.html"; for an
// empty list it adds nothing.
QString firstOf(const QStringList &things)
{
    return things.isEmpty() ? QString() : QStringLiteral(", such as \"%1\"").arg(things.first());
}

void addActiveContentWarnings(const std::vector<Part> &htmlParts, Report::Row &row)
{
    // Summed over all HTML parts, so a page with many frames still gets at most one warning of
    // each kind.
    ActiveContent found;
    for (const Part &part : htmlParts)
        addActiveContent(partText(part), found);
    if (!found.links.isEmpty()) {
        row.add(Status::Warning, QStringLiteral("has %1%2: the game follows no link, so a click on one does nothing")
                                         .arg(counted(size_t(found.links.size()), "link"), firstOf(found.links)));
    }
    if (found.forms > 0) {
        row.add(Status::Warning, QStringLiteral("has %1: the game sends no form anywhere")
                                         .arg(counted(size_t(found.forms), "form")));
    }
    if (!found.scripts.isEmpty()) {
        row.add(Status::Warning, QStringLiteral("has %1%2: the game runs no script, the page shows as it is without them")
                                         .arg(counted(size_t(found.scripts.size()), "script"), firstOf(found.scripts)));
    }
}

} // namespace

PageCheck::PageCheck(const QDir &folder, const QString &fileName)
    : path_(folder.filePath(fileName))
    , fileName_(fileName)
{
    // Counted by the library itself, so any number of checks may ask.
    g_mime_init();
}

Report::Row PageCheck::check() const
{
    Report::Row row{fileName_};
    QFile file;
    if (!QFile::exists(path_)) {
        row.add(Status::Missing, QStringLiteral("not in the folder: the question behind its price cannot be shown"));
        return row;
    }
    const OpenedFile opened = OpenRegularFile(path_);
    // A bad descriptor is never passed to open(), and the message takes its reason from whichever
    // step failed. AutoCloseHandle makes file close the descriptor.
    if (opened.fd < 0 || !file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        row.add(Status::Error, QStringLiteral("cannot be read: %1").arg(opened.fd < 0 ? opened.failure : file.errorString()));
        return row;
    }
    const QByteArray bytes = file.readAll();

    const qsizetype bareLf = firstBareLf(bytes);
    if (bareLf >= 0) {
        row.add(Status::Error, QStringLiteral("line %1 ends in a bare LF, not CR LF: the web engine may refuse the "
                                              "archive or misread its parts; save the page with CR LF line ends")
                                       .arg(bytes.first(bareLf).count('\n') + 1));
    }

    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeObject> root(g_mime_parser_construct_part(parser.get(), nullptr));
    // The header itself is asked for, because MIME gives a body without a Content-Type a default
    // type.
    if (!root || !g_mime_object_get_header(root.get(), "Content-Type")) {
        row.add(Status::Error, QStringLiteral("is not an MHTML archive: it has no MIME headers with a Content-Type"));
        return row;
    }
    GMimeContentType *rootType = g_mime_object_get_content_type(root.get());
    if (!g_mime_content_type_is_type(rootType, "multipart", "related")) {
        row.add(Status::Error, QStringLiteral("is not an MHTML archive: its Content-Type is %1, "
                                              "not multipart/related").arg(mimeType(root.get())));
        return row;
    }
    const char *boundary = g_mime_content_type_get_parameter(rootType, "boundary");
    if (!boundary || !*boundary) {
        row.add(Status::Error, QStringLiteral("its multipart/related Content-Type has no boundary"));
        return row;
    }

    std::vector<Part> parts;
    collectParts(root.get(), parts);
    if (parts.empty()) {
        row.add(Status::Error, QStringLiteral("has no parts: no line starts with its boundary \"--%1\"")
                                       .arg(QString::fromUtf8(boundary)));
        return row;
    }
    // The first HTML part in file order is taken as the page; its links are the ones followed
    // below.
    const auto html = std::find_if(parts.begin(), parts.end(), isHtml);
    if (html == parts.end()) {
        QStringList types;
        for (const Part &part : parts)
            types.append(QStringLiteral("%1 %2").arg(part.number).arg(part.type));
        row.add(Status::Error,
                QStringLiteral("has no HTML part (its parts: %1)").arg(types.join(QStringLiteral(", "))));
        return row;
    }

    // Keyed by part, so a picture asked for three times counts once.
    std::set<const Part *> pictures;
    for (const Reference &reference : references(*html, parts)) {
        if (!needsPart(reference.url))
            continue;
        const Part *part = partFor(reference.url, *reference.asker, parts);
        if (!part) {
            // One arg() call fills all three markers in a single pass. In a chain of calls, the %2
            // in a URL such as a%2Fb.png would be taken for a marker and replaced by the asker's
            // name.
            row.add(Status::Error, QStringLiteral("the %1 \"%2\" asked for by %3 is not in the archive: "
                                                  "the game fetches nothing from outside it, so it will be missing")
                                           .arg(reference.kind, reference.url, reference.asker->name()));
        } else if (reference.kind == u"picture") {
            pictures.insert(part);
        }
    }
    std::vector<Part> htmlParts;
    std::copy_if(parts.begin(), parts.end(), std::back_inserter(htmlParts), isHtml);
    addActiveContentWarnings(htmlParts, row);
    // Added even after errors, so the author still sees what was found. The first number counts
    // all leaf parts, the second only pictures that were asked for and found.
    row.add(Status::Ok, QStringLiteral("%1: HTML and %2").arg(counted(parts.size(), "part"),
                                                              counted(pictures.size(), "picture")));
    return row;
}
