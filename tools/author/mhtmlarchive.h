#ifndef MHTMLARCHIVE_H
#define MHTMLARCHIVE_H

#include <QByteArray>
#include <QList>

// A web page and its pictures in one MIME multipart/related file (RFC 2557),
// with CRLF line ends throughout. Each part is found by its Content-Location.
class MhtmlArchive
{
public:
    explicit MhtmlArchive(const QByteArray &pageUrl, const QByteArray &html);

    void addPart(const QByteArray &url, const QByteArray &mimeType, const QByteArray &bytes);
    QByteArray bytes() const;

private:
    struct Part
    {
        QByteArray url;
        QByteArray mimeType;
        QByteArray bytes;
    };

    QByteArray m_pageUrl;
    QByteArray m_html;
    QList<Part> m_parts;
};

#endif // MHTMLARCHIVE_H
