#ifndef INPUTFILE_H
#define INPUTFILE_H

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

    Kind kind() const { return m_kind; }
    FileId id() const { return m_id; }
    // Why it is not read: "is a folder", "is not a regular file" or the
    // system's reason; empty for a regular file.
    QString problem() const;
    bool read(QByteArray &bytes, QString &error) const;

private:
    QString m_path;
    Kind m_kind = Kind::Unreachable;
    int m_errno = 0;
    FileId m_id;
};

#endif // INPUTFILE_H
