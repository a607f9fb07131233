#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

class QFile;
class QMediaPlayer;
class QTimer;

// One sound file loaded for play: it keeps the music heard through every
// pause, move and play, and knows whether its file has changed since.
class MediaTrack {
public:
    // Chooses the media system's decoders; called before the media system starts.
    static void PrepareDecoders();
    // The track of the file at path, paused at its start, or none and why not.
    static std::unique_ptr<MediaTrack> Load(const QString &path, QString &failure);
    ~MediaTrack();
    MediaTrack(const MediaTrack &) = delete;
    MediaTrack &operator=(const MediaTrack &) = delete;

    // Whether the file at path is still the one the track was loaded from.
    bool SameFile(const QString &path) const;

    // Plays from the current position, from a moment later on, and says so at
    // once; at the end it starts over.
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
    void Start();

    std::unique_ptr<QFile> file_;
    std::unique_ptr<QMediaPlayer> player_;
    FileStamp stamp_;
    // Runs while a play waits to start; owned by the player.
    QTimer *starts_ = nullptr;
    // Set by each move, until the next play gives the track a new sound output.
    std::optional<QDeadlineTimer> moveSettles_;
};
