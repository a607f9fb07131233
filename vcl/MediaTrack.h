#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

class QFile;
class QMediaPlayer;

// One sound file loaded for play: it keeps the music heard through every
// pause, move and play, and knows whether its file has changed since.
class MediaTrack {
public:
    // The track of the file at path, paused at its start, or none and why not.
    static std::unique_ptr<MediaTrack> Load(const QString &path, QString &failure);
    ~MediaTrack();
    MediaTrack(const MediaTrack &) = delete;
    MediaTrack &operator=(const MediaTrack &) = delete;

    // Whether the file at path is still the one the track was loaded from.
    bool SameFile(const QString &path) const;

    // Plays from the current position; at the end it starts over.
    void Play();
    // Stops where it is.
    void Pause();
    // Stops the track there.
    void SetPosition(int ms);
    // A closed track is silent and keeps its sound output until it is opened again.
    void Close();
    // Takes a closed track up again at its start.
    void Reopen();

    int Position() const;
    int Length() const;
    bool Playing() const;

private:
    struct FileStamp {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t modified = 0;
        long modifiedNs = 0;
        static std::optional<FileStamp> Of(const QString &path);
        bool operator==(const FileStamp &) const = default;
    };

    explicit MediaTrack(FileStamp stamp);
    void RenewOutput();

    std::unique_ptr<QFile> file_;
    std::unique_ptr<QMediaPlayer> player_;
    FileStamp stamp_;
    // Set by each move while paused, the one that readies a new output
    // included, until the next play.
    std::optional<QDeadlineTimer> moveSettles_;
    // Set by a move while paused, until the track has a new sound output.
    bool outputStale_ = false;
    bool closed_ = false;
};
