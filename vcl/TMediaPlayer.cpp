#include "TMediaPlayer.h"
#include "RegularFile.h"

#include <QAudioOutput>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonValue>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A track that is not ready by then counts as one that cannot be opened.
constexpr auto openTimeout = 10s;
// How long a move made while paused is given to settle before the track
// gets a new sound output.
constexpr auto moveSettling = 100ms;

// The default device; with no sound server Qt plays to a silent output, and
// the track still runs its course. An output replaced stays with the player
// until the player goes: freed at once, GStreamer may still be letting go of
// it as the next play starts.
void giveNewOutput(QMediaPlayer &player)
{
    auto *output = new QAudioOutput(&player);
    output->setVolume(1.0f);
    player.setAudioOutput(output);
}

std::unique_ptr<QMediaPlayer> makePlayer()
{
    auto player = std::make_unique<QMediaPlayer>();
    giveNewOutput(*player);
    player->setLoops(1);
    return player;
}

// Qt 6.4 lets GStreamer call into a player that is being destroyed while
// the track's decoder is still in place, and a player that reads a file
// waits for more of it before it lets the track go. So the file goes first,
// then the source, then the player.
void dispose(std::unique_ptr<QMediaPlayer> player, std::unique_ptr<QFile> file)
{
    file.reset();
    if (player)
        player->setSource(QUrl());
}

// Loads the track and leaves it paused, ready to play it all; false with the
// media system's own words, if it gave any, on a failure. played tells that
// it has been played in silence and is not at its start.
// The waits run no input events, so that no click of the host starts a
// handler in the middle of an open.
bool loadTrack(QMediaPlayer &player, QFile &file, const QUrl &url, QString &failure, bool &played)
{
    QEventLoop loop;
    bool failed = false;
    bool timedOut = false;
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop,
                     [&](QMediaPlayer::Error, const QString &text) {
                         // GStreamer follows the cause with vaguer errors.
                         if (!failed)
                             failure = text;
                         failed = true;
                         loop.quit();
                     });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::durationChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(openTimeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    const auto waitUntil = [&](const auto &done) {
        while (!done() && !failed && !timedOut)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return done() && !failed;
    };

    // Given a file name, Qt 6.4 can deadlock, or cut the track to nothing,
    // when GStreamer's threads find the sound before Qt's loading is done.
    // Read through a device, the file gives GStreamer nothing until this
    // thread's events run. A file that cannot be read goes by name, for the
    // media system's own words on why.
    if (file.isOpen())
        player.setSourceDevice(&file, url);
    else
        player.setSource(url);
    const bool loaded = waitUntil([&] {
        const QMediaPlayer::MediaStatus status = player.mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia;
    });
    if (!loaded || player.mediaStatus() != QMediaPlayer::LoadedMedia)
        return false;

    // Qt moves the position with the track's length as the end, and
    // GStreamer learns the length of an MP3 without a length header only by
    // reading on: a move made before would end the music there. So the track
    // plays muted until its length is known; going back to the start gives
    // it a new output at the first play (see Play).
    if (player.duration() > 0)
        return true;
    player.audioOutput()->setMuted(true);
    player.play();
    const bool measured = waitUntil([&] {
        return player.duration() > 0 || player.mediaStatus() == QMediaPlayer::EndOfMedia;
    });
    if (!measured)
        return false;
    player.pause();
    played = true;
    return true;
}

} // namespace

TMediaPlayer::TMediaPlayer(TComponent *AOwner)
    : TComponent(AOwner)
{
}

std::optional<TMediaPlayer::FileStamp> TMediaPlayer::FileStamp::Of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{path, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

TMediaPlayer::~TMediaPlayer()
{
    dispose(std::move(player_), std::move(file_));
    dispose(std::move(closedPlayer_), std::move(closedFile_));
}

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
    Close();
    const QString path = QDir::current().absoluteFilePath(fileName_);
    // The track just closed, its file unchanged, is taken up again at its
    // start: loading it anew would hold the start button for half a second.
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    if (closedPlayer_ && stamp && *stamp == closedStamp_) {
        player_ = std::move(closedPlayer_);
        file_ = std::move(closedFile_);
        openStamp_ = *stamp;
        SetPosition(0);
        return;
    }
    dispose(std::move(closedPlayer_), std::move(closedFile_));

    auto file = std::make_unique<QFile>();
    const OpenedFile opened = openRegularFile(path);
    if (!opened.regular)
        throw EMCIDeviceError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, opened.failure));
    if (opened.fd >= 0 && !file->open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(opened.fd);
    auto player = makePlayer();
    QString failure;
    bool played = false;
    if (!loadTrack(*player, *file, QUrl::fromLocalFile(path), failure, played)) {
        dispose(std::move(player), std::move(file));
        throw EMCIDeviceError(failure.isEmpty() ? QStringLiteral("Unknown error code") : failure);
    }
    file_ = std::move(file);
    player_ = std::move(player);
    openStamp_ = stamp.value_or(FileStamp{});
    outputStale_ = false;
    moveSettles_.reset();
    if (played)
        SetPosition(0);
}

void TMediaPlayer::Play()
{
    checkOpen();
    // A play that comes before the move has settled waits for it (the waits
    // run no input events, as in an open), and puts the new output in itself.
    if (moveSettles_ && !moveSettles_->hasExpired()) {
        QEventLoop settling;
        QTimer::singleShot(int(moveSettles_->remainingTime()), &settling, &QEventLoop::quit);
        settling.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (outputStale_)
        giveNewOutput(*player_);
    outputStale_ = false;
    moveSettles_.reset();
    if (player_->mediaStatus() == QMediaPlayer::EndOfMedia)
        player_->setPosition(0);
    player_->play();
}

void TMediaPlayer::Stop()
{
    checkOpen();
    // QMediaPlayer::stop() would also go back to the start.
    if (player_->playbackState() == QMediaPlayer::PlayingState)
        player_->pause();
}

// The closed track stays loaded, silent, until the next Open.
void TMediaPlayer::Close()
{
    if (!player_)
        return;
    player_->pause();
    dispose(std::move(closedPlayer_), std::move(closedFile_));
    closedPlayer_ = std::move(player_);
    closedFile_ = std::move(file_);
    closedStamp_ = openStamp_;
}

int TMediaPlayer::Position() const
{
    return player_ ? int(player_->position()) : 0;
}

// After a few rounds of pause, move and play, GStreamer's sound output plays
// on in silence while Qt says the track plays; a new output after each move
// keeps the music heard. Put in while the move is still under way, it can
// leave the track unable to play. So it goes in once the move has settled,
// while the track is paused, and the track is moved again to where it is,
// which readies the new output as loading readies a fresh one: the next play
// does not spend the few milliseconds that putting it in takes.
void TMediaPlayer::SetPosition(int ms)
{
    Stop();
    player_->setPosition(ms);
    outputStale_ = true;
    moveSettles_ = QDeadlineTimer(moveSettling);
    QTimer::singleShot(moveSettling, player_.get(), [this, player = player_.get()] {
        if (player == player_.get())
            RenewOutput();
    });
}

void TMediaPlayer::RenewOutput()
{
    // A later move has its own turn; a play has put the output in already.
    if (!outputStale_ || !moveSettles_->hasExpired() || player_->playbackState() == QMediaPlayer::PlayingState)
        return;
    giveNewOutput(*player_);
    outputStale_ = false;
    player_->setPosition(player_->position());
    moveSettles_ = QDeadlineTimer(moveSettling);
}

int TMediaPlayer::Length() const
{
    return player_ ? int(player_->duration()) : 0;
}

TMPModes TMediaPlayer::Mode() const
{
    if (!player_)
        return TMPModes::NotReady;
    return player_->playbackState() == QMediaPlayer::PlayingState ? TMPModes::Playing : TMPModes::Stopped;
}

void TMediaPlayer::checkOpen() const
{
    if (!player_)
        throw EMCIDeviceError(QStringLiteral("No MCI device open"));
}
