#pragma once

#include "Exception.h"
#include "TComponent.h"

#include <QString>

#include <memory>

class MediaTrack;

// Plays one sound file on the default audio output. It never shows buttons:
// the game starts and stops the music itself.

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EMCIDeviceError"); }
};

// A closed player is NotReady; an open track is Stopped or Playing.
enum class TMPModes { NotReady, Stopped, Playing, Open };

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
    void CheckOpen() const;

    // The track closed last stays loaded, silent, until the next Open.
    std::unique_ptr<MediaTrack> closedTrack_;
    // None while closed.
    std::unique_ptr<MediaTrack> track_;
    QString fileName_;
    bool autoOpen_ = false;
    bool visible_ = true;
};
