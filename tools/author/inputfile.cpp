#include "inputfile.h"

#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The author's own words for a path that is no file to read.
QString notAFile(InputFile::Kind kind)
{
    return kind == InputFile::Kind::Folder ? QStringLiteral("is a folder") : QStringLiteral("is not a regular file");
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
    case Kind::Other:
        return notAFile(m_kind);
    case Kind::Missing:
    case Kind::Unreachable:
        break;
    }
    return systemErrorText(m_errno);
}

bool InputFile::read(QByteArray &bytes, QString &error) const
{
    if (m_kind != Kind::Regular) {
        error = problem();
        return false;
    }
    // Looked at again, in case something else has taken the file's place since.
    const OpenedFile opened = openRegularFile(m_path);
    if (opened.fd < 0) {
        if (opened.regular)
            error = opened.failure;
        else
            error = notAFile(opened.failure == systemErrorText(EISDIR) ? Kind::Folder : Kind::Other);
        return false;
    }
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        error = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}
