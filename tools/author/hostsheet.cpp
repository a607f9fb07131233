/*
 * Turns a game into a printable sheet for the host, first as HTML with one table per theme and
 * then as PDF through the web engine. html() builds the page from the game's text; pdf() loads it
 * into an unseen view, prints it and waits in a local event loop for the answer. The result is
 * empty when loading fails or time runs out.
 */
#include "hostsheet.h"

#include <QEventLoop>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <chrono>

namespace {

constexpr std::chrono::seconds PrintTimeout{60};

constexpr char Style[] = R"(
body { font-family: "DejaVu Sans", sans-serif; font-size: 11pt; color: #000; }
h1 { font-size: 16pt; margin: 0 0 0.4em; }
h2 { font-size: 13pt; margin: 1.2em 0 0.3em; border-bottom: 2px solid #000; page-break-after: avoid; }
table { width: 100%; border-collapse: collapse; }
tr { page-break-inside: avoid; }
td { vertical-align: top; padding: 0.35em 0.5em; border-bottom: 1px solid #999; }
td.price { width: 3em; font-weight: bold; }
td.answer { width: 35%; font-weight: bold; }
)";

QString escaped(const QString &text)
{
    // Escaping comes first, or the added line break tags would be escaped as well.
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

HostSheet::HostSheet(const AuthoredGame &game)
    : game_(game)
{
}

QString HostSheet::html() const
{
    QString body;
    for (const Theme &theme : game_.themes) {
        body += QStringLiteral("<h2>%1</h2>\n<table>\n").arg(escaped(theme.name));
        for (const Question &question : theme.questions) {
            QStringList paragraphs;
            for (const QStringList &paragraph : question.paragraphs)
                paragraphs.append(escaped(paragraph.join(u'\n')));
            if (question.hasPicture())
                paragraphs.append(QStringLiteral("<i>(a picture)</i>"));
            // The two texts go into one arg() call, which fills both places in a single pass; in
            // separate calls a "%3" written by the author would be taken for a place to fill.
            body += QStringLiteral("<tr><td class=\"price\">%1</td><td>%2</td><td class=\"answer\">%3</td></tr>\n")
                            .arg(question.price)
                            .arg(paragraphs.join(QStringLiteral("<br><br>")), escaped(question.answer.join(u'\n')));
        }
        body += QStringLiteral("</table>\n");
    }
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>%1</style></head>\n"
                          "<body><h1>Host sheet: the questions and their answers</h1>\n%2</body></html>\n")
            .arg(QString::fromLatin1(Style), body);
}

QByteArray HostSheet::pdf() const
{
    // Declared before the view, which may still answer while it closes.
    QByteArray result;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);

    QWebEngineView view;
    // The view counts as shown without a window appearing on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    // The sheet is the author's own text, escaped; it needs no scripts.
    view.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                         QPageLayout::Millimeter);
    // Both callbacks use this method's locals, so loop.exec() below holds the method open until
    // one of them or the timer quits the loop. The connection is made before setHtml() so that the
    // end of loading is not missed.
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        if (!ok) {
            loop.quit();
            return;
        }
        view.page()->printToPdf([&](const QByteArray &bytes) {
            // A view closing after a timeout answers with nothing.
            if (!loop.isRunning())
                return;
            result = bytes;
            loop.quit();
        }, a4);
    });
    view.show();
    // One timer covers loading and printing together; if it fires first, result is still empty.
    timeout.start(PrintTimeout);
    view.setHtml(html());
    loop.exec();
    return result;
}
