/*
 * Collects a list of output files, stages them in a temporary folder and then renames them into
 * the content folder. Files are queued with add() and addCopy(); write() fills the staging folder
 * and install() moves its files into place, so install() needs a write() that succeeded. existed_,
 * set by write(), decides whether the staged folder is renamed as a whole or file by file. The
 * destructor clears away the staging and the parent folders of a run that was not installed.
 */
#include "contentfolder.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char StagingPattern[] = "/.trimbola-author-XXXXXX";
constexpr char NewFiles[] = "new";
constexpr char OlderFiles[] = "old";

// rename() replaces an older file in one step, which QFile::rename() does not.
bool move(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

ContentFolder::ContentFolder(const QString &path)
    : path_(QDir(path).absolutePath())
{
}

// The staging folder goes first because it can lie inside the last folder made, and rmdir()
// removes only empty folders. madeFolders_ runs from innermost to outermost for the same reason,
// and is empty after a successful install().
ContentFolder::~ContentFolder()
{
    staging_.reset();
    for (const QString &folder : std::as_const(madeFolders_))
        ::rmdir(QFile::encodeName(folder).constData());
}

void ContentFolder::add(const QString &name, const QByteArray &bytes)
{
    files_.append(File{name, bytes, {}});
}

void ContentFolder::addCopy(const QString &name, const QString &from)
{
    // Staging a source that already is the target would replace the file with a copy of itself, so
    // it is not put into files_ and replacing() does not report it.
    const InputFile target(filePath(name));
    if (target.kind() == InputFile::Kind::Regular && target.id() == InputFile(from).id())
        return;
    files_.append(File{name, {}, from});
}

QString ContentFolder::replacing(const FileId &file) const
{
    for (const File &output : files_) {
        const InputFile target(filePath(output.name));
        if (target.kind() != InputFile::Kind::Missing && target.kind() != InputFile::Kind::Unreachable
            && target.id() == file) {
            return output.name;
        }
    }
    return {};
}

QString ContentFolder::filePath(const QString &name) const
{
    return QDir(path_).filePath(name);
}

bool ContentFolder::write()
{
    const QString cannotCreate = QStringLiteral("cannot create the folder %1: %2");
    struct stat info {};
    if (::stat(QFile::encodeName(path_).constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            return fail(cannotCreate.arg(path_, SystemErrorText(EEXIST)));
        existed_ = true;
    } else if (errno != ENOENT) {
        return fail(cannotCreate.arg(path_, SystemErrorText(errno)));
    }
    // Staged on the folder's own file system, so that putting the files in place is a rename.
    const QString stagingParent = existed_ ? path_ : QFileInfo(path_).absolutePath();
    if (!existed_ && !makeParents(stagingParent))
        return false;
    staging_ = std::make_unique<QTemporaryDir>(stagingParent + QString::fromLatin1(StagingPattern));
    if (!staging_->isValid()) {
        return fail(existed_ ? QStringLiteral("cannot write in %1: %2").arg(path_, staging_->errorString())
                              : cannotCreate.arg(path_, staging_->errorString()));
    }
    QDir staging(staging_->path());
    if (!staging.mkdir(QString::fromLatin1(NewFiles)) || !staging.mkdir(QString::fromLatin1(OlderFiles)))
        return fail(QStringLiteral("cannot write in %1: %2").arg(staging.path(), SystemErrorText(errno)));

    for (const File &file : std::as_const(files_)) {
        const QString path = stagedPath(file.name);
        if (!file.copyOf.isEmpty()) {
            QFile source(file.copyOf);
            if (!source.copy(path))
                return fail(QStringLiteral("cannot copy %1: %2").arg(file.copyOf, source.errorString()));
            continue;
        }
        // flush() brings out a failed write while it can still be reported; otherwise buffered
        // bytes might reach the disk only when the QFile closes in its destructor.
        QFile target(path);
        if (!target.open(QIODevice::WriteOnly) || target.write(file.bytes) != file.bytes.size() || !target.flush())
            return fail(QStringLiteral("cannot write %1: %2").arg(path, target.errorString()));
    }
    return true;
}

QString ContentFolder::stagedPath(const QString &name) const
{
    return staging_->filePath(QString::fromLatin1(NewFiles) + u'/' + name);
}

bool ContentFolder::install()
{
    if (existed_)
        return installInto();
    // Only the inner folder of new files is renamed; the staging folder around it stays behind for
    // the destructor.
    if (!move(staging_->filePath(QString::fromLatin1(NewFiles)), path_))
        return fail(QStringLiteral("cannot create the folder %1: %2").arg(path_, SystemErrorText(errno)));
    madeFolders_.clear();
    return true;
}

bool ContentFolder::installInto()
{
    const QString olderFiles = staging_->filePath(QString::fromLatin1(OlderFiles));
    QStringList movedAside;
    QStringList placed;
    for (const File &file : std::as_const(files_)) {
        const QString target = filePath(file.name);
        // A folder of that name is not moved: it is the author's, and the
        // rename below refuses to replace it.
        struct stat info {};
        // lstat() looks at a link itself, so a link is moved aside as a link, even one that points
        // to a folder or to nothing.
        const bool present = ::lstat(QFile::encodeName(target).constData(), &info) == 0;
        if (present && !S_ISDIR(info.st_mode)) {
            if (!move(target, olderFiles + u'/' + file.name)) {
                // The reason is taken before undo(), whose own renames can change errno.
                const QString reason = SystemErrorText(errno);
                return fail(QStringLiteral("cannot replace %1 in %2: %3; %4")
                                    .arg(file.name, path_, reason, undo(placed, movedAside)));
            }
            movedAside.append(file.name);
        }
        if (!move(stagedPath(file.name), target)) {
            const QString reason = SystemErrorText(errno);
            return fail(QStringLiteral("cannot put %1 into %2: %3; %4")
                                .arg(file.name, path_, reason, undo(placed, movedAside)));
        }
        placed.append(file.name);
    }
    return true;
}

// New files go back to the staging folder before the older ones return. In the other order an
// older file would land on top of the new one and then be carried off to the staging folder
// itself.
QString ContentFolder::undo(const QStringList &placed, const QStringList &movedAside)
{
    // move() stands before && below so that each file is tried even after an earlier one failed.
    bool undone = true;
    for (const QString &name : placed)
        undone = move(filePath(name), stagedPath(name)) && undone;
    const QString olderFiles = staging_->filePath(QString::fromLatin1(OlderFiles));
    for (const QString &name : movedAside)
        undone = move(olderFiles + u'/' + name, filePath(name)) && undone;
    if (undone)
        return QStringLiteral("the folder is left as it was");
    // The author's older files must outlive this run wherever they are.
    staging_->setAutoRemove(false);
    return QStringLiteral("the older files that could not be put back are in %1").arg(olderFiles);
}

// Climbs to the nearest folder that exists, then makes the missing ones from there down. For
// /a/b/c with only /a present, missing is /a/b, /a/b/c and madeFolders_ ends as /a/b/c, /a/b. Each
// is recorded as soon as it is made, so after a failure halfway the destructor can still remove
// the earlier ones.
bool ContentFolder::makeParents(const QString &folder)
{
    QStringList missing;
    for (QString at = folder; !QFileInfo::exists(at); at = QFileInfo(at).absolutePath())
        missing.prepend(at);
    for (const QString &at : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(at).constData(), 0777) != 0)
            return fail(QStringLiteral("cannot create the folder %1: %2").arg(at, SystemErrorText(errno)));
        madeFolders_.prepend(at);
    }
    return true;
}

bool ContentFolder::fail(const QString &message)
{
    error_ = message;
    return false;
}
