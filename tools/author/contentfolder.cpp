#include "contentfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

ContentFolder::ContentFolder(const QString &path)
    : m_path(QDir(path).absolutePath())
{
}

bool ContentFolder::open()
{
    if (!QDir().mkpath(m_path))
        return fail(QStringLiteral("cannot create the folder %1").arg(m_path));
    // Staged beside the target so that moving a file into place is a rename on one file system.
    m_staging = std::make_unique<QTemporaryDir>(m_path + QStringLiteral("/.trimbola-author-XXXXXX"));
    if (!m_staging->isValid())
        return fail(QStringLiteral("cannot write in %1: %2").arg(m_path, m_staging->errorString()));
    return true;
}

bool ContentFolder::write(const QString &name, const QByteArray &bytes)
{
    QFile file(stagedPath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    m_staged.append(name);
    return true;
}

bool ContentFolder::copy(const QString &name, const QString &from)
{
    // The source may already sit in the folder as that very file; then it stays.
    const QFileInfo target(QDir(m_path).filePath(name));
    if (target.exists() && target.canonicalFilePath() == QFileInfo(from).canonicalFilePath())
        return true;
    QFile source(from);
    if (!source.copy(stagedPath(name)))
        return fail(QStringLiteral("cannot copy %1: %2").arg(from, source.errorString()));
    m_staged.append(name);
    return true;
}

QString ContentFolder::stagedPath(const QString &name) const
{
    return m_staging->filePath(name);
}

bool ContentFolder::install()
{
    // rename() replaces an older file in one step, which QFile::rename() does not.
    for (const QString &name : std::as_const(m_staged)) {
        const QByteArray from = QFile::encodeName(stagedPath(name));
        const QByteArray to = QFile::encodeName(QDir(m_path).filePath(name));
        if (std::rename(from.constData(), to.constData()) != 0) {
            return fail(QStringLiteral("cannot move %1 into %2: %3")
                                .arg(name, m_path, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    m_staged.clear();
    return true;
}

bool ContentFolder::fail(const QString &message)
{
    m_error = message;
    return false;
}
