#pragma once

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

    QByteArray pageUrl_;
    QByteArray html_;
    QList<Part> parts_;
};
