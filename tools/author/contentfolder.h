#pragma once

#include "inputfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Writes a content folder all at once or not at all. Every file is written
// into a new hidden folder first. A folder that did not exist takes that
// folder's place in one rename, beside it; into a folder that exists, the
// files go from a hidden folder inside it, each older file moved aside first
// and moved back should any step fail, so a failed run leaves it as it was.
class ContentFolder
{
public:
    explicit ContentFolder(const QString &path);
    ~ContentFolder();

    // The files are put in place in the order they are added.
    void add(const QString &name, const QByteArray &bytes);
    // A file that already lies in the folder under that name is left alone.
    void addCopy(const QString &name, const QString &from);
    // The name of the file this run would write over the given one, or an
    // empty string.
    QString replacing(const FileId &file) const;
    QString filePath(const QString &name) const;

    bool write();
    QString stagedPath(const QString &name) const;
    bool install();
    const QString &error() const { return error_; }

private:
    struct File
    {
        QString name;
        QByteArray bytes;
        QString copyOf; // empty when the bytes are the file
    };

    bool makeParents(const QString &folder);
    bool installInto();
    QString undo(const QStringList &placed, const QStringList &movedAside);
    bool fail(const QString &message);

    QString path_;
    QList<File> files_;
    bool existed_ = false;
    QStringList madeFolders_; // made for this run, innermost first
    std::unique_ptr<QTemporaryDir> staging_;
    QString error_;
};
