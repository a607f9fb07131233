#pragma once

#include "Exception.h"
#include "TComponent.h"

#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

class QFile;
class QMediaPlayer;

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EMCIDeviceError"); }
};

// A closed player is NotReady; an open track is Stopped or Playing.
enum class TMPModes { NotReady, Stopped, Playing, Open };

// Plays one sound file on the default audio output. It never shows buttons:
// the game starts and stops the music itself.
class TMediaPlayer : public TComponent {
public:
    explicit TMediaPlayer(TComponent *AOwner);
    ~TMediaPlayer() override;

    void SetProperty(const QString &name, const QJsonValue &value) override;
    // With AutoOpen the track opens as the window is made, and a track that
    // cannot be opened stops the window from being made.
    void Loaded() override;

    // Opens FileName, a bare name taken against the working directory, and
    // waits until it is loaded: afterwards it is stopped at its start.
    void Open();
    // Plays once from the current position; at the end it starts over.
    void Play();
    // Stops where it is.
    void Stop();
    void Close();

    // Milliseconds since the start of the track.
    int Position() const;
    // Stops the track there.
    void SetPosition(int ms);
    int Length() const;
    TMPModes Mode() const;

    const QString &FileName() const { return fileName_; }
    void SetFileName(const QString &fileName) { fileName_ = fileName; }
    bool AutoOpen() const { return autoOpen_; }
    void SetAutoOpen(bool autoOpen) { autoOpen_ = autoOpen; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

private:
    // Tells a file again when it is unchanged.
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

    void checkOpen() const;
    void RenewOutput();

    // Made anew by each Open, so that nothing of an earlier file or of its
    // errors stays; none while closed.
    std::unique_ptr<QFile> file_;
    std::unique_ptr<QMediaPlayer> player_;
    FileStamp openStamp_;
    std::unique_ptr<QFile> closedFile_;
    std::unique_ptr<QMediaPlayer> closedPlayer_;
    FileStamp closedStamp_;
    QString fileName_;
    // Set by each move while paused, the one that readies a new output
    // included, until the next play.
    std::optional<QDeadlineTimer> moveSettles_;
    // Set by a move while paused, until the track has a new sound output.
    bool outputStale_ = false;
    bool autoOpen_ = false;
    bool visible_ = true;
};
