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

    // One byte more than the file holds, so the end shows without growing.
    QByteArray bytes(info.st_size + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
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
    const qsizetype nul = text.indexOf(QChar(0));
    text_ = nul < 0 ? text : text.left(nul);
    lines_.clear();
    const auto *const begin = reinterpret_cast<const char16_t *>(text_.constData());
    const char16_t *const end = begin + text_.size();
    const char16_t *start = begin;
    for (const char16_t *c = begin; c != end; ++c) {
        if (*c != u'\r' && *c != u'\n')
            continue;
        lines_.push_back({start - begin, c - start});
        if (*c == u'\r' && c + 1 != end && c[1] == u'\n')
            ++c;
        start = c + 1;
    }
    if (start != end)
        lines_.push_back({start - begin, end - start});
}

QString TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return text_.sliced(lines_[index].start, lines_[index].length);
}
