/*
 * Turns a path into a descriptor open for reading, or into a reason why there is none. The path is
 * judged by stat, opened, and judged again by fstat on the descriptor itself, with KindOf wording
 * the refusal both times. The overload for a QFile builds on this and hands the descriptor over to
 * the file.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return SystemErrorText(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("Is a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("Is a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("Is a device");
    return QStringLiteral("Is not a regular file");
}

} // namespace

QString SystemErrorText(int error)
{
    QString text = QString::fromLocal8Bit(std::strerror(error));
    while (!text.isEmpty() && QStringLiteral(" \r\n.").contains(text.back()))
        text.chop(1);
    return text;
}

QString NotARegularFile(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return KindOf(info.st_mode);
}

OpenedFile OpenRegularFile(const QString &path)
{
    const QString kind = NotARegularFile(path);
    // An empty kind also comes from a failed stat, so a missing path goes on to the open, whose
    // errno gives the text.
    if (!kind.isEmpty())
        return {-1, kind, false};
    // Not blocking, so that a pipe put there since the look above cannot
    // hold the open; the look after it turns such a pipe away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {-1, SystemErrorText(errno), true};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return {-1, SystemErrorText(error), true};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return {-1, KindOf(info.st_mode), false};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, {}, true};
}

bool OpenRegularFile(const QString &path, QFile &file)
{
    const OpenedFile opened = OpenRegularFile(path);
    if (opened.fd < 0)
        return false;
    // Once this succeeds the file closes the descriptor; otherwise it is still ours to close.
    if (file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(opened.fd);
    return false;
}
