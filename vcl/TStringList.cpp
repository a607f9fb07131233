#include "TStringList.h"
#include "TextEncoding.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's text for an error, without the trailing period that the
// message adds itself.
QString systemErrorText(int error)
{
    QString text = QString::fromLocal8Bit(std::strerror(error));
    while (!text.isEmpty() && QStringLiteral(" \r\n.").contains(text.back()))
        text.chop(1);
    return text;
}

QByteArray readWholeFile(const QString &fileName)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(fileName));
    const auto fail = [&](int error) {
        return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemErrorText(error)));
    };

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fail(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw fail(error);
    }

    QByteArray bytes;
    bytes.resize(info.st_size);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(filled + 65536);
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw fail(error);
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

} // namespace

void TStringList::LoadFromFile(const QString &fileName)
{
    LoadFromBytes(readWholeFile(fileName));
}

void TStringList::LoadFromBytes(QByteArrayView bytes)
{
    SetText(decodeText(bytes).text);
}

void TStringList::SetText(const QString &text)
{
    lines_.clear();
    const qsizetype end = text.contains(QChar(0)) ? text.indexOf(QChar(0)) : text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines_.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < end && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < end)
        lines_.append(text.sliced(start, end - start));
}

const QString &TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return lines_[index];
}
