#pragma once

#include <QString>

class QFile;

// Opens a content file for reading only when it is a regular file, since a
// named pipe, a device or a socket in a file's place would hold a read
// forever or never end one; a link counts as what it leads to.

// The system's text for an error, without the trailing period, spaces or line
// end, which the messages that quote it add themselves.
QString SystemErrorText(int error);

// What the path is instead of a file to read, such as "Is a named pipe";
// empty for a regular file, and for a path that cannot be looked at, whose
// open then tells why.
QString NotARegularFile(const QString &path);

struct OpenedFile {
    // Open for reading, or -1; the one who asked closes it.
    int fd = -1;
    // Why not: the system's text, or what the path is instead of a file.
    QString failure;
    // False when the path leads to something, but no regular file.
    bool regular = true;
};

OpenedFile OpenRegularFile(const QString &path);
// The same, into a file that closes it; false when it is not open.
bool OpenRegularFile(const QString &path, QFile &file);
