#ifndef CONTENTFOLDER_H
#define CONTENTFOLDER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Builds a content folder's files in a hidden folder beside them, then moves
// them into place, so a failed run leaves the folder as it was.
class ContentFolder
{
public:
    explicit ContentFolder(const QString &path);

    bool open();
    bool write(const QString &name, const QByteArray &bytes);
    bool copy(const QString &name, const QString &from);
    QString stagedPath(const QString &name) const;
    bool install();
    const QString &error() const { return m_error; }

private:
    bool fail(const QString &message);

    QString m_path;
    std::unique_ptr<QTemporaryDir> m_staging;
    QStringList m_staged;
    QString m_error;
};

#endif // CONTENTFOLDER_H
