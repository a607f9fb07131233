#include "MediaTrack.h"
#include "RegularFile.h"

#include <QAudioOutput>
#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A track that is not ready by then counts as one that cannot be opened.
constexpr auto OpenTimeout = 10s;
// How long a move is given to settle before the track gets a new sound output.
constexpr auto MoveSettling = 100ms;
// Longer than a click takes to show a page's kept picture, short enough for
// the music to come with the page.
constexpr auto PlayDelay = 20ms;

// A replaced output stays with the player until the player goes, since Qt
// 6.4's GStreamer back-end may still be letting go of it as the next play
// starts; drop this when a newer Qt frees an output safely.
void GiveNewOutput(QMediaPlayer &player)
{
    auto *output = new QAudioOutput(&player);
    output->setVolume(1.0f);
    player.setAudioOutput(output);
}

// Qt 6.4 answers GStreamer's reads of the device by calls queued to this
// thread, and those of a read that a flushing seek cut stay queued and answer
// the next read with the wrong bytes, so the music after the flush starts in
// the wrong place or ends early; called only just before a flush, which cuts
// the read it leaves unanswered; drop this when a newer Qt reads a device safely.
void DropQueuedReads(QMediaPlayer &player)
{
    for (QObject *child : player.findChildren<QObject *>())
        if (child->inherits("QGstAppSrc"))
            QCoreApplication::removePostedEvents(child, QEvent::MetaCall);
}

std::unique_ptr<QMediaPlayer> MakePlayer()
{
    auto player = std::make_unique<QMediaPlayer>();
    GiveNewOutput(*player);
    player->setLoops(1);
    return player;
}

// Leaves the track paused, ready to play it whole; played tells that it was
// played in silence and is no longer at its start. The waits run no input
// events, so that no click of the host starts a handler in the middle of an open.
bool LoadTrack(QMediaPlayer &player, QFile &file, const QUrl &url, QString &failure, bool &played)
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
    QTimer::singleShot(OpenTimeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    const auto waitUntil = [&](const auto &done) {
        while (!done() && !failed && !timedOut)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return done() && !failed;
    };

    // Qt 6.4 given a file name can deadlock, or cut the track to nothing, when
    // GStreamer's threads find the sound before Qt has loaded it; a device
    // gives GStreamer nothing until this thread's events run. Drop this when
    // a newer Qt loads a named file safely. A file that cannot be read goes
    // by name, for the media system's own words on why.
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

    // Qt 6.4 ends a move at the track's length, which GStreamer learns for an
    // MP3 without a length header only by reading on, so the track plays muted
    // until its length is known; the move back to its start gives it a fresh
    // output. Drop this when a newer Qt moves within a track of unknown length.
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

// GStreamer ranks libav's MP3 decoder level with mpg123's and takes it for its
// name, and loading libav loads every codec library it links for one track;
// libav stays for what mpg123 cannot decode, and ranks the user set come after
// ours, so they win.
void MediaTrack::PrepareDecoders()
{
    const QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    qputenv("GST_PLUGIN_FEATURE_RANK", "mpg123audiodec:MAX" + (ranks.isEmpty() ? QByteArray() : "," + ranks));
}

std::optional<MediaTrack::FileStamp> MediaTrack::FileStamp::Of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{path, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

MediaTrack::MediaTrack(FileStamp stamp)
    : stamp_(std::move(stamp))
{
}

std::unique_ptr<MediaTrack> MediaTrack::Load(const QString &path, QString &failure)
{
    std::unique_ptr<MediaTrack> track(new MediaTrack(FileStamp::Of(path).value_or(FileStamp{})));
    const OpenedFile opened = OpenRegularFile(path);
    if (!opened.regular) {
        failure = QStringLiteral("Cannot open file \"%1\". %2").arg(path, opened.failure);
        return nullptr;
    }
    track->file_ = std::make_unique<QFile>();
    if (opened.fd >= 0 && !track->file_->open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(opened.fd);
    track->player_ = MakePlayer();
    track->starts_ = new QTimer(track->player_.get());
    track->starts_->setSingleShot(true);
    QObject::connect(track->starts_, &QTimer::timeout, track->starts_, [t = track.get()] { t->Start(); });
    bool played = false;
    if (!LoadTrack(*track->player_, *track->file_, QUrl::fromLocalFile(path), failure, played)) {
        if (failure.isEmpty())
            failure = QStringLiteral("Unknown error code");
        return nullptr;
    }
    if (played)
        track->SetPosition(0);
    return track;
}

// Qt 6.4's GStreamer back-end calls into a player being destroyed while the
// track's decoder is in place, and waits for more of a file it reads before
// it lets the track go, so the file goes first, then the source, then the
// player; drop this when a newer Qt tears a loaded track down safely.
MediaTrack::~MediaTrack()
{
    file_.reset();
    if (player_)
        player_->setSource(QUrl());
}

bool MediaTrack::SameFile(const QString &path) const
{
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    return stamp && *stamp == stamp_;
}

void MediaTrack::Play()
{
    if (Playing())
        return;
    if (player_->mediaStatus() == QMediaPlayer::EndOfMedia)
        SetPosition(0);
    // Putting a new output in holds this thread up, so the play waits until
    // the frame of the click that asked for it is on screen, and until the
    // last move has settled.
    const auto settling = moveSettles_ ? moveSettles_->remainingTimeAsDuration() : 0ms;
    starts_->start(std::max(PlayDelay, std::chrono::ceil<std::chrono::milliseconds>(settling)));
}

void MediaTrack::Start()
{
    // The play after a new output flushes, and cuts the read that taking the
    // old output out set going.
    if (moveSettles_) {
        GiveNewOutput(*player_);
        DropQueuedReads(*player_);
    }
    moveSettles_.reset();
    player_->play();
}

void MediaTrack::Pause()
{
    starts_->stop();
    // QMediaPlayer::stop() would also go back to the start.
    if (player_->playbackState() == QMediaPlayer::PlayingState)
        player_->pause();
}

// Qt 6.4's GStreamer output falls silent after a few rounds of pause, move
// and play while Qt says the track plays, so the play after a move gets a new
// output, once the move has settled (put in while the move is under way, it
// can leave the track unable to play, and put in before the play, it is handed
// the sound the decoder holds and plays as far behind as it waited); drop this
// when the e2e run hears the music without it and a newer Qt reads a device
// safely, since the play's flush also throws away what the move's own flush
// left misread.
void MediaTrack::SetPosition(int ms)
{
    Pause();
    player_->setPosition(ms);
    moveSettles_ = QDeadlineTimer(MoveSettling);
}

void MediaTrack::Close()
{
    starts_->stop();
    player_->pause();
}

void MediaTrack::Reopen()
{
    SetPosition(0);
}

int MediaTrack::Position() const
{
    return int(player_->position());
}

int MediaTrack::Length() const
{
    return int(player_->duration());
}

bool MediaTrack::Playing() const
{
    return starts_->isActive() || player_->playbackState() == QMediaPlayer::PlayingState;
}
