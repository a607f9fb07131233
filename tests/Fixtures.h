#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

// What the tests write for the game to read: pictures, saved web pages as
// authors have them, and a board's worth of pages that a look at the screen
// tells apart by their colours.

QByteArray pngOf(const QColor &colour, QSize size = QSize(64, 64));
QByteArray base64Lines(const QByteArray &bytes);

// A saved web page as the game's authors have them: one multipart/related
// archive with CRLF line ends, an HTML part on a solid background and, when a
// picture colour is given, a PNG picture in its own part.
QByteArray mhtmlPage(const QColor &background, const QColor &picture = QColor());

// Quoted-printable as the old browsers wrote it: lines of at most 76
// characters, which may break a name or a URL anywhere with a soft break.
QByteArray quotedPrintable(const QByteArray &text);

// How a page saved from a file on disk names its parts.
enum class LocalSaving {
    // The old Windows browser's way: windows-1251 quoted-printable HTML, file:///C:/ locations, the
    // picture asked for by its absolute location and the style sheet by a relative one.
    DriveLetters,
    // A Unix path, the HTML's references relative to it (q_files/image001.png).
    RelativeToUnixPath,
    // A file: page whose parts are named by their Content-ID alone, asked for as cid: URLs.
    ContentIds,
};

// A page saved from a file on disk: a style sheet that sets the margin and
// the background, and a 200 x 200 picture at the top left, all in the archive.
QByteArray locallySavedPage(LocalSaving saving, const QColor &background, const QColor &picture);

// Every question page has a background of its own, so a look tells them apart.
QColor pageColour(int cell);
bool near(const QColor &a, const QColor &b);

// Writes every price cell's page, on its own colour with a magenta picture,
// into the folder; the paths written go to `written`. False on the first
// page that cannot be written.
bool writeBoardPages(const QString &folder, QStringList &written);
