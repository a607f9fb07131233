// The copy of a saved page that the web engine is given: what moves onto the
// placeholder origin and what stays as the author saved it.

#include "WebArchive.h"

#include <QTest>

namespace {

// Builds two parts, the page and a picture with a file: location. The header arguments have to end
// in CR LF, as the single CR LF added after htmlHeaders makes the blank line that ends them.
QByteArray archive(const QByteArray &htmlHeaders, const QByteArray &html, const QByteArray &top = {})
{
    return "MIME-Version: 1.0\r\n" + top
         + "Content-Type: multipart/related;\r\n\ttype=\"text/html\"; boundary=\"=_b\"\r\n\r\n"
           "--=_b\r\n" + htmlHeaders + "\r\n" + html + "\r\n"
           "--=_b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Location: file:///C:/q/a.png\r\n\r\niVBORw0KGgo=\r\n"
           "--=_b--\r\n";
}

// The copy's text with each base64 body but the picture's decoded, as the engine reads it.
QByteArray readable(const QByteArray &copy)
{
    // Includes the CR LF before the dashes, which belongs to the delimiter and not to the body.
    // The boundary named in the top header doesn't match, having no line start and dashes before
    // it.
    const QByteArray delimiter = "\r\n--=_b";
    QByteArray text;
    qsizetype at = 0;
    while (at < copy.size()) {
        qsizetype next = copy.indexOf(delimiter, at);
        // After the last delimiter the rest of the copy is one piece.
        next = next < 0 ? copy.size() : next;
        const QByteArray part = copy.sliced(at, next - at);
        const qsizetype body = part.indexOf("\r\n\r\n");
        // The picture's base64 is left alone so that the test can compare it as it was written.
        if (part.contains("Content-Transfer-Encoding: base64") && !part.contains("image/png") && body >= 0)
            text += part.first(body + 4) + QByteArray::fromBase64(part.sliced(body + 4));
        else
            text += part;
        // At the end mid gives an empty array, where sliced would be out of range; at then passes
        // the size and the loop stops.
        text += copy.mid(next, delimiter.size());
        at = next + delimiter.size();
    }
    return text;
}

} // namespace

class TestWebArchive : public QObject {
    Q_OBJECT

private slots:
    void copy_data();
    void copy();
    void pageWithoutFileLocationsStaysAsItIs();
    void everyCutOffArchive();
};

void TestWebArchive::copy_data()
{
    // Each row gives a page, texts its copy must contain and texts it must not, all looked for
    // after decoding.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");

    // The location is folded onto a second line with its scheme in capitals, and is expected back
    // on one line. A relative reference needs no change, since it resolves against the moved
    // location.
    QTest::newRow("locations, folded, in any case")
        << archive("Content-Type: text/html\r\nContent-Location:\r\n FILE:///C:/q/q.htm\r\n", "<img src=\"a.png\">",
                   "Snapshot-Content-Location: file:///home/a/q.html\r\n")
        << QByteArrayList{"Snapshot-Content-Location: http://saved-page.invalid/home/a/q.html\r\n",
                          "Content-Location: http://saved-page.invalid/C:/q/q.htm\r\n",
                          "Content-Location: http://saved-page.invalid/C:/q/a.png\r\n", "<img src=\"a.png\">"}
        << QByteArrayList{"file:"};
    // This page names no transfer encoding, so one is expected to be added ahead of its location.
    // "file:" can't be listed as absent here, because the sentence in the text has to keep it.
    QTest::newRow("references: quoted, bare, in a style, the text's own words kept")
        << archive("Content-Location: file:///C:/q/q.htm\r\nContent-Type: text/html\r\n",
                   "<img src=\"file:///C:/q/a.png\"><img src = 'file:///C:/q/b.png'><img src=file:///C:/q/c.png>"
                   "<div style=\"background: url(file:///C:/q/d.png)\">Saved from file:///C:/q</div>")
        << QByteArrayList{"Content-Transfer-Encoding: base64\r\nContent-Location: http://saved-page.invalid/C:/q/q.htm",
                          "src=\"http://saved-page.invalid/C:/q/a.png\"", "'http://saved-page.invalid/C:/q/b.png'",
                          "src=http://saved-page.invalid/C:/q/c.png>", "url(http://saved-page.invalid/C:/q/d.png)",
                          "Saved from file:///C:/q</div>"}
        << QByteArrayList{};
    // The soft line break splits "file" into "fi" and "le", so the reference can be found only
    // after quoted-printable is decoded. The letters stay windows-1251 bytes, as the charset
    // header still says.
    QTest::newRow("quoted-printable, broken inside the scheme")
        << archive("Content-Type: text/html; charset=windows-1251\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                   "Content-Location: file:///C:/q/q.htm\r\n",
                   "<p>=C2=EE=EF=F0=EE=F1</p><img src=3D\"fi=\r\nle:///C:/q/a.png\">")
        << QByteArrayList{"Content-Transfer-Encoding: base64\r\n", "<p>\xC2\xEE\xEF\xF0\xEE\xF1</p>",
                          "<img src=\"http://saved-page.invalid/C:/q/a.png\">"}
        << QByteArrayList{"quoted-printable", "=3D"};
    // A real host becomes a lower-case label in front of the placeholder, so School and this
    // machine stay different origins. localhost counts as no host. The last host, with its user,
    // port and question mark, is dropped and leaves the path /b.png.
    QTest::newRow("a shared folder's host, localhost, and a host that would end early")
        << archive("Content-Type: text/html\r\nContent-Location: file://School/Quiz/q.htm\r\n",
                   "<img src=\"file://localhost/C:/q/a.png\"><img src=\"file://x@127.0.0.1:80?/b.png\">")
        << QByteArrayList{"Content-Location: http://school.saved-page.invalid/Quiz/q.htm\r\n",
                          "src=\"http://saved-page.invalid/C:/q/a.png\"", "src=\"http://saved-page.invalid/b.png\""}
        << QByteArrayList{"localhost", "127.0.0.1"};
    // The second URL lies within a value already moved and has to be passed over; "y.htmhttp"
    // would mean more text was put in right behind it.
    QTest::newRow("a file: URL inside a reference's value stays in it, moved once")
        << archive("Content-Type: text/html\r\nContent-Location: file:///C:/q/q.htm\r\n",
                   "<a href=\"file:///C:/q/x.htm?next=file:///C:/q/y.htm\">next</a><img src=\"a.png\">")
        << QByteArrayList{"<a href=\"http://saved-page.invalid/C:/q/x.htm?next=file:///C:/q/y.htm\">next</a><img src=\"a.png\">"}
        << QByteArrayList{"y.htmhttp"};
}

void TestWebArchive::copy()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);
    // Decoded first, since the changed HTML is base64 in the copy and a search for plain text
    // would miss it.
    const QByteArray copy = readable(EngineArchive(page));
    for (const QByteArray &text : present)
        QVERIFY2(copy.contains(text), qPrintable("no \"" + text + "\" in\n" + copy));
    for (const QByteArray &text : absent)
        QVERIFY2(!copy.contains(text), qPrintable("\"" + text + "\" left in\n" + copy));
    // Everything else as it was: the picture's part and the closing boundary.
    QVERIFY2(copy.endsWith("\r\n\r\niVBORw0KGgo=\r\n--=_b--\r\n"), qPrintable(copy));
}

void TestWebArchive::pageWithoutFileLocationsStaysAsItIs()
{
    QByteArray page = archive("Content-Type: text/html\r\nContent-Location: http://x.invalid/q.htm\r\n",
                              "<img src=\"file:///C:/q/a.png\">");
    // archive gives the picture a file: location, which has to go before the page has none left.
    // The file: reference in the HTML stays, and is not by itself a reason for a copy.
    page.replace("Content-Location: file:///C:/q/a.png", "Content-ID: <a.png>");
    // An empty result means no copy was made.
    QCOMPARE(EngineArchive(page), QByteArray());
    QCOMPARE(EngineArchive("Not an archive at all"), QByteArray());
}

// A page cut off anywhere still gives a copy or none, never a read past its end
// (the sanitizer run sees one).
void TestWebArchive::everyCutOffArchive()
{
    // Puts a folded header, a soft line break inside the scheme, a url() and a closing "=" into
    // one page, so that some cut falls inside each of them.
    const QByteArray page = archive("Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                                    "Content-Location:\r\n file:///C:/q/q.htm\r\n",
                                    "<img src=3D\"fi=\r\nle:///C:/q/a.png\" style=3D\"background: url(file:x)\">=");
    // Once the headers of the page's part are whole, the copy moves them.
    const qsizetype located = page.indexOf("q.htm\r\n\r\n") + 9;
    // Runs from no bytes up to the whole page, both included.
    for (qsizetype size = 0; size <= page.size(); ++size) {
        const bool copied = !EngineArchive(QByteArrayView(page).first(size)).isEmpty();
        // Holds in both directions: one byte short of the blank line there must be no copy, and
        // from there on there must be one, even with an empty body.
        QVERIFY2(copied == (size >= located), qPrintable(QString("cut at %1 of %2: %3").arg(size).arg(page.size())
                                                             .arg(copied ? "a copy" : "no copy")));
    }
}

// Runs with no application object at all, as the tests work on bytes in memory.
QTEST_APPLESS_MAIN(TestWebArchive)
#include "tst_webarchive.moc"
