/*
 * Opens the track with the game's player and reports its length. A missing file or one the player
 * refuses ends the check early; a short track keeps its length line and gets a warning beside it.
 */
#include "TrackCheck.h"

#include "ContentFiles.h"
#include "TMediaPlayer.h"

#include <QFileInfo>

namespace {

// A question takes longer than this to read out; a shorter tune goes quiet under it.
constexpr int ShortestTrackMs = 5000;
constexpr int MsPerSecond = 1000;
constexpr int SecondsPerMinute = 60;

// Drops the part of a second and pads to two digits: 65500 ms is 65 s, shown as 1:05.
QString minutesAndSeconds(int ms)
{
    const int seconds = ms / MsPerSecond;
    return QStringLiteral("%1:%2").arg(seconds / SecondsPerMinute).arg(seconds % SecondsPerMinute, 2, 10, QChar(u'0'));
}

} // namespace

TrackCheck::TrackCheck(const QDir &folder)
    : folder_(folder)
{
}

Report::Row TrackCheck::check() const
{
    Report::Row row{QString::fromLatin1(game::TrackFileName)};
    const QString path = folder_.filePath(row.file);
    if (!QFileInfo::exists(path)) {
        row.add(Status::Missing, QStringLiteral("not in the folder: the game stops at its start without it"));
        return row;
    }

    TMediaPlayer player(nullptr);
    player.SetFileName(path);
    try {
        player.Open();
    } catch (const EMCIDeviceError &error) {
        row.add(Status::Error, QStringLiteral("the game's player cannot open it, so the game stops at its start: %1")
                                       .arg(error.Message()));
        return row;
    }
    // Asked only after Open() has succeeded, as the length belongs to the opened track.
    const int length = player.Length();
    row.add(Status::Ok, minutesAndSeconds(length));
    // A track of exactly 5000 ms passes; one of 4200 ms is reported as 4.2 s.
    if (length < ShortestTrackMs) {
        row.add(Status::Warning, QStringLiteral("lasts only %1 s: the music under a question will stop early")
                                         .arg(length / double(MsPerSecond), 0, 'f', 1));
    }
    return row;
}
