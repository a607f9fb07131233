#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A file told by where it lies on disk, not by its name: a second path or a
// link to it is the same file.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileId &) const = default;
};

// A file the author names, looked at before it is opened. Only a regular file
// is ever opened: a pipe could hold the command up, and a device could be
// disturbed by a read.
class InputFile
{
public:
    enum class Kind { Regular, Missing, Folder, Other, Unreachable };

    explicit InputFile(const QString &path);

    Kind kind() const { return kind_; }
    FileId id() const { return id_; }
    // Why it is not read: "is a folder", "is not a regular file" or the
    // system's reason; empty for a regular file.
    QString problem() const;
    bool read(QByteArray &bytes, QString &error) const;

private:
    QString path_;
    Kind kind_ = Kind::Unreachable;
    int errno_ = 0;
    FileId id_;
};
