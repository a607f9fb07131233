#include "inputfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InputFile::InputFile(const QString &path)
    : m_path(path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        m_errno = errno;
        m_kind = m_errno == ENOENT || m_errno == ENOTDIR ? Kind::Missing : Kind::Unreachable;
        return;
    }
    m_id = FileId{info.st_dev, info.st_ino};
    if (S_ISREG(info.st_mode))
        m_kind = Kind::Regular;
    else if (S_ISDIR(info.st_mode))
        m_kind = Kind::Folder;
    else
        m_kind = Kind::Other;
}

QString InputFile::problem() const
{
    switch (m_kind) {
    case Kind::Regular:
        return {};
    case Kind::Folder:
        return QStringLiteral("is a folder");
    case Kind::Other:
        return QStringLiteral("is not a regular file");
    case Kind::Missing:
    case Kind::Unreachable:
        break;
    }
    return systemReason(m_errno);
}

bool InputFile::read(QByteArray &bytes, QString &error) const
{
    if (m_kind != Kind::Regular) {
        error = problem();
        return false;
    }
    // Without waiting, and looked at again once open, in case a pipe has
    // taken the file's place since.
    const int descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        error = systemReason(errno);
        return false;
    }
    QFile file;
    struct stat info {};
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        error = file.errorString();
        return false;
    }
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("is not a regular file");
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}
