/*
 * Plays a sound file through a MediaTrack that sits in track_ while open and in closedTrack_ after
 * Close. Open takes the kept track back if the file is the same and loads it otherwise. Playing,
 * stopping and seeking throw without an open track, while the queries answer 0 or NotReady.
 */
#include "TMediaPlayer.h"
#include "MediaTrack.h"

#include <QDir>
#include <QJsonValue>

TMediaPlayer::TMediaPlayer(TComponent *AOwner)
    : TComponent(AOwner)
{
}

// Defined here, where MediaTrack is a complete type, as unique_ptr needs for deleting it.
TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::SetProperty(const QString &name, const QJsonValue &value)
{
    if (name == u"FileName")
        SetFileName(value.toString());
    else if (name == u"AutoOpen")
        SetAutoOpen(value.toBool());
    else if (name == u"Visible")
        SetVisible(value.toBool());
    else
        TComponent::SetProperty(name, value);
}

void TMediaPlayer::Loaded()
{
    if (autoOpen_)
        Open();
}

void TMediaPlayer::Open()
{
    // Moves an open track into closedTrack_, where the comparison below can find it.
    Close();
    const QString path = QDir::current().absoluteFilePath(fileName_);
    // The track just closed, its file unchanged, is taken up again, since
    // loading it anew would hold the start button back.
    if (closedTrack_ && closedTrack_->SameFile(path)) {
        track_ = std::move(closedTrack_);
        track_->Reopen();
        return;
    }
    // Frees the old track before the new one is loaded; if loading fails, the player stays closed.
    closedTrack_.reset();
    QString failure;
    track_ = MediaTrack::Load(path, failure);
    if (!track_)
        throw EMCIDeviceError(failure);
}

void TMediaPlayer::Play()
{
    CheckOpen();
    track_->Play();
}

void TMediaPlayer::Stop()
{
    CheckOpen();
    track_->Pause();
}

void TMediaPlayer::Close()
{
    if (!track_)
        return;
    track_->Close();
    closedTrack_ = std::move(track_);
}

int TMediaPlayer::Position() const
{
    return track_ ? track_->Position() : 0;
}

void TMediaPlayer::SetPosition(int ms)
{
    CheckOpen();
    track_->SetPosition(ms);
}

int TMediaPlayer::Length() const
{
    return track_ ? track_->Length() : 0;
}

TMPModes TMediaPlayer::Mode() const
{
    if (!track_)
        return TMPModes::NotReady;
    return track_->Playing() ? TMPModes::Playing : TMPModes::Stopped;
}

void TMediaPlayer::CheckOpen() const
{
    if (!track_)
        throw EMCIDeviceError(QStringLiteral("No MCI device open"));
}
