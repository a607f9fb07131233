/*
 * Builds the pictures and MHTML archives the tests feed to the game, and writes a whole board of
 * them to disk. pngOf, base64Lines and quotedPrintable encode the contents; mhtmlPage and
 * locallySavedPage join them into multipart archives. writeBoardPages saves one page per price
 * cell under the name the rules give it, in the colour from pageColour, and near compares colours
 * with some tolerance.
 */
#include "Fixtures.h"

#include "Rules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>

QByteArray pngOf(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray base64 = bytes.toBase64();
    QByteArray lines;
    // MIME allows base64 lines of at most 76 characters: 100 characters become lines of 76 and 24,
    // and empty input gives no line.
    for (qsizetype i = 0; i < base64.size(); i += 76)
        lines += base64.mid(i, 76) + "\r\n";
    return lines;
}

QByteArray mhtmlPage(const QColor &background, const QColor &picture)
{
    QByteArray html = "<html><body style=\"margin:0;background:" + background.name().toLatin1() + "\">";
    // An invalid colour, the default, means no picture. The same test decides on the picture's
    // part below, so the page does not ask for a part that is absent.
    if (picture.isValid())
        html += "<img src=\"http://fixture.invalid/picture.png\" style=\"width:200px;height:200px\">";
    html += "</body></html>";

    // The declared boundary is ----=_Part. Each delimiter line puts two more dashes before it, and
    // the closing one adds two after it as well.
    QByteArray archive = "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/related; boundary=\"----=_Part\"; type=\"text/html\"\r\n\r\n"
                         "------=_Part\r\n"
                         "Content-Type: text/html; charset=\"utf-8\"\r\n"
                         "Content-Location: http://fixture.invalid/page.html\r\n\r\n"
                         + html + "\r\n";
    if (picture.isValid()) {
        archive += "------=_Part\r\n"
                   "Content-Type: image/png\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "Content-Location: http://fixture.invalid/picture.png\r\n\r\n"
                   + base64Lines(pngOf(picture));
    }
    archive += "------=_Part--\r\n";
    return archive;
}

QByteArray quotedPrintable(const QByteArray &text)
{
    QByteArray encoded, line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text[i]);
        // Only a CR LF pair stays a real line end; a lone CR or LF is escaped below as =0D or =0A.
        if (c == '\r' && text.mid(i, 2) == "\r\n") {
            encoded += line + "\r\n";
            line.clear();
            ++i;
            continue;
        }
        // An equals sign becomes =3D and the byte C2 becomes =C2; the padding gives a tab its two
        // digits, =09.
        const QByteArray symbol = (c == '=' || c < 32 || c > 126) ? "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0')
                                                                  : QByteArray(1, char(c));
        // Stops at 75 to leave room for the soft break's own equals sign as the 76th character. A
        // symbol moves to the next line whole, so an escape is not cut: after 74 characters, =C2
        // starts a new line.
        if (line.size() + symbol.size() > 75) {
            encoded += line + "=\r\n";
            line.clear();
        }
        line += symbol;
    }
    return encoded + line;
}

QByteArray locallySavedPage(LocalSaving saving, const QColor &background, const QColor &picture)
{
    QByteArray page, style, image, boundary = "----=_NextPart_000_0000_01D6A1B2.3C4D5E60";
    QByteArray htmlHeaders, styleHeaders, imageHeaders;
    const QByteArray css = "body { margin: 0; background: " + background.name().toLatin1()
                         + "; }\r\nimg { display: block; width: 200px; height: 200px; }\r\n";
    // Each case fills the page, the style and three header blocks. A block ends with a single
    // CRLF, because the assembly below adds the empty line that closes the headers.
    switch (saving) {
    case LocalSaving::DriveLetters: {
        const QByteArray folder = "file:///C:/Documents%20and%20Settings/Teacher/Desktop/";
        // "Вопрос: что на картинке?" in windows-1251.
        const QByteArray words = "\xC2\xEE\xEF\xF0\xEE\xF1: \xF7\xF2\xEE \xED\xE0 \xEA\xE0\xF0\xF2\xE8\xED\xEA\xE5?";
        const QByteArray html = "<HTML><HEAD>\r\n<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">\r\n"
                                "<LINK href=\"q_files/style.css\" type=text/css rel=stylesheet>\r\n"
                                "</HEAD>\r\n<BODY><IMG src=\"" + folder + "q_files/image001.png\" width=200 height=200>\r\n<P>"
                              + words + "</P></BODY></HTML>\r\n";
        htmlHeaders = "Content-Type: text/html;\r\n\tcharset=\"windows-1251\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                      "Content-Location: " + folder + "q.htm\r\n";
        // Encoded only once the HTML is whole, so a soft break falls inside the picture's address:
        // its line opens with 18 encoded characters, and the next 57 end at "q_f" of q_files.
        page = quotedPrintable(html);
        // The HTML asks for q_files/style.css, which matches this location only when resolved
        // against the page's own.
        styleHeaders = "Content-Type: text/css;\r\n\tcharset=\"windows-1251\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                       "Content-Location: " + folder + "q_files/style.css\r\n";
        style = quotedPrintable(css);
        imageHeaders = "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                       "Content-Location: " + folder + "q_files/image001.png\r\n";
        break;
    }
    case LocalSaving::RelativeToUnixPath: {
        const QByteArray folder = "file:///home/author/quiz%20night/";
        page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\">"
               "<link rel=\"stylesheet\" href=\"q_files/style.css\"></head>\r\n"
               "<body><img src=\"q_files/image001.png\" alt=\"\"><p>Что на картинке?</p></body></html>\r\n";
        // No transfer encoding is named for the HTML or the style sheet, so both go into the
        // archive as plain bytes.
        htmlHeaders = "Content-Type: text/html; charset=utf-8\r\nContent-Location: " + folder + "q.html\r\n";
        style = css;
        styleHeaders = "Content-Type: text/css\r\nContent-Location: " + folder + "q_files/style.css\r\n";
        imageHeaders = "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                       "Content-Location: " + folder + "q_files/image001.png\r\n";
        break;
    }
    case LocalSaving::ContentIds:
        // A cid: URL names the part whose Content-ID holds the same text in angle brackets. The
        // style sheet and picture have no Content-Location here, so the two spellings must stay in
        // step.
        page = "<html><head><link rel=\"stylesheet\" href=\"cid:style.css@01D6A1B2\"></head>\r\n"
               "<body><img src=\"cid:image001.png@01D6A1B2\"><p>What is in the picture?</p></body></html>\r\n";
        htmlHeaders = "Content-Type: text/html; charset=us-ascii\r\nContent-Location: file:///C:/Quiz/q.htm\r\n";
        style = css;
        styleHeaders = "Content-Type: text/css\r\nContent-ID: <style.css@01D6A1B2>\r\n";
        imageHeaders = "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <image001.png@01D6A1B2>\r\n";
        break;
    }
    const QByteArray delimiter = "--" + boundary + "\r\n";
    return "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"" + boundary + "\"\r\n\r\n"
           "This is a multi-part message in MIME format.\r\n\r\n"
         + delimiter + htmlHeaders + "\r\n" + page + "\r\n"
         + delimiter + styleHeaders + "\r\n" + style + "\r\n"
         + delimiter + imageHeaders + "\r\n" + base64Lines(pngOf(picture))
         + "\r\n--" + boundary + "--\r\n";
}

QColor pageColour(int cell)
{
    // Cell 15, row 2 and column 3, gets (120, 110, 90). Rows are 40 apart in red and columns 30 in
    // green, so two different cells stay beyond the tolerance of near.
    return QColor(40 + game::rowOf(cell) * 40, 200 - game::columnOf(cell) * 30, 90);
}

bool near(const QColor &a, const QColor &b)
{
    // The differences are summed over the channels: 7 on each makes 21 and is near, 8 on each
    // makes 24 and is not.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
}

bool writeBoardPages(const QString &folder, QStringList &written)
{
    for (int row = 0; row < game::Rows; ++row) {
        // Starts at 1 because column 0 holds the theme, which has no page.
        for (int column = 1; column < game::Columns; ++column) {
            const int number = game::cellNumber(row, column);
            QFile page(QDir(folder).filePath(QString::fromStdString(game::pageName(number))));
            const QByteArray bytes = mhtmlPage(pageColour(number), Qt::magenta);
            // A short write counts as a failure too. A path is added only after its page is
            // written, so on false the list holds the pages finished before.
            if (!page.open(QIODevice::WriteOnly) || page.write(bytes) != bytes.size())
                return false;
            written << page.fileName();
        }
    }
    return true;
}
