/*
 * Builds the whole archive in memory: bytes() writes the MIME header, then the page as
 * quoted-printable, then the added parts in order as base64, with a boundary line before each and
 * a closing one at the end. The page stays mostly readable that way, while pictures are cut into
 * even lines.
 */
#include "mhtmlarchive.h"

namespace {

// "=_" never occurs in quoted-printable or base64 text, so no part can contain it.
constexpr char Boundary[] = "----=_Part_trimbola";
constexpr int LineLimit = 76;

QByteArray quotedPrintable(const QByteArray &text)
{
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Drops the CR of a CRLF, since the line end is written anew below; LF and CRLF input come
        // out alike.
        if (line.endsWith('\r'))
            line.chop(1);
        int width = 0;
        for (qsizetype j = 0; j < line.size(); ++j) {
            const auto c = uchar(line.at(j));
            const bool lastInLine = j == line.size() - 1;
            // A space or tab at the end of a line is encoded, as "=20" or "=09", because bare ones
            // there may be lost. "=" itself becomes "=3D".
            const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lastInLine);
            const QByteArray piece = plain ? QByteArray(1, char(c))
                                           : '=' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
            // Leave room for the "=" of a soft line break.
            if (width + piece.size() > LineLimit - 1) {
                // At width 73 an escape of three would reach 76, over the 75 allowed, so it moves
                // whole to the next line.
                out += "=\r\n";
                width = 0;
            }
            out += piece;
            width += int(piece.size());
        }
        if (i + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    // 76 is a multiple of 4, so no base64 group is split between lines.
    for (qsizetype at = 0; at < encoded.size(); at += LineLimit)
        out += encoded.mid(at, LineLimit) + "\r\n";
    return out;
}

} // namespace

MhtmlArchive::MhtmlArchive(const QByteArray &pageUrl, const QByteArray &html)
    : pageUrl_(pageUrl)
    , html_(html)
{
}

void MhtmlArchive::addPart(const QByteArray &url, const QByteArray &mimeType, const QByteArray &bytes)
{
    parts_.append(Part{url, mimeType, bytes});
}

QByteArray MhtmlArchive::bytes() const
{
    const QByteArray boundary(Boundary);
    QByteArray out = "MIME-Version: 1.0\r\n"
                     "Content-Type: multipart/related; type=\"text/html\";\r\n"
                     "\tboundary=\"" + boundary + "\"\r\n"
                     "\r\n";
    out += "--" + boundary + "\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: " + pageUrl_ + "\r\n"
           "\r\n"
           + quotedPrintable(html_) + "\r\n";
    for (const Part &part : parts_) {
        out += "--" + boundary + "\r\n"
               "Content-Type: " + part.mimeType + "\r\n"
               "Content-Transfer-Encoding: base64\r\n"
               "Content-Location: " + part.url + "\r\n"
               "\r\n"
               + base64Lines(part.bytes);
    }
    // The two hyphens after the boundary mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}
