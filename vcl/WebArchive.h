#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;
class QTemporaryFile;

// A copy of a saved page that the web engine can show whole.
//
// Qt WebEngine 6.4 ("Not allowed to load local resource") refuses every part
// of an archive whose location is a file: URL, even one the archive holds,
// and a page saved from a file on disk names all its parts so. The copy gives
// each file: location, in the part headers and in the page's and style
// sheets' absolute references, the same path on a placeholder origin under
// the reserved .invalid domain, so that a reference relative to the page
// resolves as it did, to the part the archive holds or to nothing, and never
// to a file of this computer. The copy can go once the engine shows such an
// archive as it stands.

// The archive with its file: locations so moved, or an empty array when the
// page's own location (the archive's or its first part's) is not a file:
// one and the engine takes the archive as it stands.
QByteArray EngineArchive(QByteArrayView archive);

// The page file at `path` as the engine is to be given it: null when the file
// itself will do (or cannot be read, which the engine then reports), else a
// private temporary copy of EngineArchive's, removed with the object. Only a
// regular file is read, so that a pipe put in its place cannot hold the read.
std::unique_ptr<QTemporaryFile> EngineCopy(const QString &path);
// The same for a page file already open for reading.
std::unique_ptr<QTemporaryFile> EngineCopy(QFile &file);
