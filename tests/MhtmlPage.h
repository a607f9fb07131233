#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// A saved web page as the game's authors have them: one multipart/related
// archive with CRLF line ends, an HTML part on a solid background and, when a
// picture colour is given, a PNG picture in its own part.
inline QByteArray mhtmlPage(const QColor &background, const QColor &picture = QColor())
{
    QByteArray html = "<html><body style=\"margin:0;background:" + background.name().toLatin1() + "\">";
    QByteArray pictureData;
    if (picture.isValid()) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(picture);
        QBuffer buffer(&pictureData);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        html += "<img src=\"http://fixture.invalid/picture.png\" style=\"width:200px;height:200px\">";
    }
    html += "</body></html>";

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
                   "Content-Location: http://fixture.invalid/picture.png\r\n\r\n";
        const QByteArray base64 = pictureData.toBase64();
        for (qsizetype i = 0; i < base64.size(); i += 76)
            archive += base64.mid(i, 76) + "\r\n";
    }
    archive += "------=_Part--\r\n";
    return archive;
}
