/*
 * Looks at a path once with stat and keeps the outcome, so that its kind, its identity or the
 * reason it cannot be read is known before anything is opened. stat follows links, so a link gets
 * the id of the file it leads to. read() turns away all but a regular file, then opens the path
 * with a second check of its own.
 */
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
    : path_(path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        errno_ = errno;
        // ENOTDIR means a parent in the path is no folder, so it counts as missing too; another
        // reason, such as EACCES, gives Unreachable. id_ keeps its zeros in both cases.
        kind_ = errno_ == ENOENT || errno_ == ENOTDIR ? Kind::Missing : Kind::Unreachable;
        return;
    }
    id_ = FileId{info.st_dev, info.st_ino};
    if (S_ISREG(info.st_mode))
        kind_ = Kind::Regular;
    else if (S_ISDIR(info.st_mode))
        kind_ = Kind::Folder;
    else
        kind_ = Kind::Other;
}

QString InputFile::problem() const
{
    switch (kind_) {
    case Kind::Regular:
        return {};
    case Kind::Folder:
    case Kind::Other:
        return notAFile(kind_);
    case Kind::Missing:
    case Kind::Unreachable:
        break;
    }
    return SystemErrorText(errno_);
}

bool InputFile::read(QByteArray &bytes, QString &error) const
{
    if (kind_ != Kind::Regular) {
        error = problem();
        return false;
    }
    // Looked at again, in case something else has taken the file's place since.
    const OpenedFile opened = OpenRegularFile(path_);
    if (opened.fd < 0) {
        if (opened.regular)
            error = opened.failure;
        else
            error = notAFile(opened.failure == SystemErrorText(EISDIR) ? Kind::Folder : Kind::Other);
        return false;
    }
    QFile file;
    // Once open, the QFile owns the descriptor and closes it on every return below; when open
    // fails, it is closed by hand.
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        error = file.errorString();
        return false;
    }
    // Set before the error check, so after a failed read bytes may hold only part of the file.
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}
