/*
 * Plays short sine tones, made by sox in a temporary directory, through TMediaPlayer and holds its
 * mode, position and length against what each open, play, stop, move and close should leave. Qt
 * Test calls initTestCase once to make the files, then init before each test or data row to go
 * back to the directory they lie in. The tests build their own players and share only that
 * directory and the process's working directory. What must happen is polled while the event loop
 * runs; what must not happen is watched for a fixed time with a negated qWaitFor.
 */
#include "MediaTrack.h"
#include "TMediaPlayer.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using PlayerAction = std::function<void(TMediaPlayer &)>;
// Test data columns carry values by metatype, so this lets a table row hold a call to make on the
// player.
Q_DECLARE_METATYPE(PlayerAction)

namespace {

// GStreamer's length of a SoX MP3 runs a few tens of milliseconds over.
constexpr int lengthSlack = 150;
// Well above the player's position updates, far below a track's length.
constexpr int audibleProgress = 400;
// Three times the two-second track, which leaves about four seconds for a slow start and for the
// end to be reported.
constexpr int endTimeout = 6000;
// Where a paused track reports itself after a move: within an MP3 frame or so.
constexpr int moveSlack = 100;
// Longer than the player takes to settle a move, shorter than a host's pause.
constexpr int hostsPause = 300;

// A sine tone made by SoX, the way the game's own tune is made.
bool makeTrack(const QString &path, int seconds)
{
    // execute waits for sox to finish, so the file is complete on return. It gives a negative code
    // when sox cannot be started, so a missing program reads as false too. A relative path falls
    // in the current working directory, and an existing file is overwritten.
    return QProcess::execute("sox", {"-n", "-r", "44100", "-c", "1", path, "synth",
                                     QString::number(seconds), "sine", "440"}) == 0;
}

bool nearLength(int length, int seconds)
{
    // For 2 seconds this takes 1850 to 2150 ms, so tracks of 1, 2 and 3 seconds cannot pass for
    // one another.
    return qAbs(length - seconds * 1000) <= lengthSlack;
}

// Returns bytes, not a QString, because the message argument of QVERIFY2 wants a const char
// pointer, to which QByteArray converts.
QByteArray where(const TMediaPlayer &player)
{
    return QStringLiteral("mode %1 at %2 of %3 ms")
        .arg(int(player.Mode())).arg(player.Position()).arg(player.Length()).toUtf8();
}

} // namespace

// Qt Test finds the tests as private slots and runs them in the order declared. A slot ending in
// _data fills the table for the test of the same name, which then runs once for each row.
class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void openLeavesTrackStoppedAtStart();
    void playAdvances();
    void stopKeepsPosition();
    void rewindAfterEarlyStop();
    void playAfterSettledMoves();
    void playCalledOffBeforeItStarts_data();
    void playCalledOffBeforeItStarts();
    void playsOnceToTheEndThenFromTheStart();
    void closeCallsOffAPendingPlay();
    void closeAndReopen();
    void openFailure_data();
    void openFailure();
    void notOpen_data();
    void notOpen();
    void nameTakenAgainstWorkingDirectory();
    void reopenReadsTheFileAgain();
    void designProperties();
    void autoOpenFailureStopsTheWindow();

private:
    // Removed with its contents when the test object goes. Files that one test makes stay for the
    // later ones, so a test that needs a missing file must use a name no other test makes.
    QTemporaryDir dir_;
};

void TestMediaPlayer::initTestCase()
{
    MediaTrack::PrepareDecoders();
    QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString()));
    // A failure here makes Qt Test skip all the tests, so a missing sox is reported once with its
    // reason.
    QVERIFY2(makeTrack(dir_.filePath("t.mp3"), 2), "sox could not make an MP3 (sox and libsox-fmt-mp3)");
    // Named like a track but holding plain text, so that opening it fails on its content and not
    // on a missing file. The text reaches the disk when the QFile closes at the end of this
    // function.
    QFile text(dir_.filePath("text.mp3"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("These are the rules of the game, not a sound.\n");
}

void TestMediaPlayer::init()
{
    // One test changes the working directory and may fail before changing it back; relative names
    // in the next test would then find the wrong file.
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void TestMediaPlayer::openLeavesTrackStoppedAtStart()
{
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    // Nothing is waited for after Open, so the mode, the position and the length must all be right
    // by the time it returns.
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    QCOMPARE(player.Position(), 0);
    QVERIFY2(nearLength(player.Length(), 2), qPrintable(QString::number(player.Length())));
}

void TestMediaPlayer::playAdvances()
{
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    player.Play();
    QCOMPARE(player.Mode(), TMPModes::Playing);
    // Polls with the event loop running. 400 ms of a 2000 ms track leaves the music well short of
    // its end for the mode check that follows.
    QTRY_VERIFY2(player.Position() >= audibleProgress, where(player));
    QCOMPARE(player.Mode(), TMPModes::Playing);
}

void TestMediaPlayer::stopKeepsPosition()
{
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    player.Play();
    QTRY_VERIFY2(player.Position() >= audibleProgress, where(player));
    player.Stop();
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    const int kept = player.Position();
    QVERIFY2(kept >= audibleProgress, where(player));
    // Passes only if the position stays the same for the whole 800 ms; a single change ends the
    // wait and fails.
    QVERIFY2(!QTest::qWaitFor([&] { return player.Position() != kept; }, 2 * audibleProgress),
             qPrintable(QStringLiteral("moved from %1 to %2").arg(kept).arg(player.Position())));
    // A stop on a stopped track must raise no error and must not move it.
    player.Stop();
    QCOMPARE(player.Position(), kept);
    // Played on without a move, the track goes on from where it stopped.
    player.Play();
    QTRY_VERIFY2(player.Position() >= kept + audibleProgress, where(player));
}

// The host often answers before the music has played half a second; the
// next question must still hear it from the start.
void TestMediaPlayer::rewindAfterEarlyStop()
{
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    player.Play();
    // Stops at the first position above zero, the earliest moment at which the music is known to
    // have started.
    QTRY_VERIFY2(player.Position() > 0, where(player));
    player.Stop();
    player.SetPosition(0);
    // Read with no wait, so the new position must be reported at once, even if the move is still
    // settling.
    QCOMPARE(player.Position(), 0);
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    player.Play();
    QTRY_VERIFY2(player.Position() >= audibleProgress, where(player));
    QCOMPARE(player.Mode(), TMPModes::Playing);

    // A rewind while playing stops the music too.
    player.SetPosition(0);
    QCOMPARE(player.Position(), 0);
    QCOMPARE(player.Mode(), TMPModes::Stopped);
}

// Between questions the track waits, moved, for longer than a move takes to
// settle; it stays where it was moved and plays on from there.
void TestMediaPlayer::playAfterSettledMoves()
{
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    int from = 0;
    // Each round plays from the last round's target: the third starts at 600 and must reach 800,
    // the fifth starts at 1200 and must reach 1400. Half of audibleProgress keeps the fifth clear
    // of the end at about 2000.
    for (const int to : {0, 600, 0, 1200, 0}) {
        player.Play();
        QCOMPARE(player.Mode(), TMPModes::Playing);
        QTRY_VERIFY2(player.Position() >= from + audibleProgress / 2, where(player));
        player.SetPosition(to);
        QTest::qWait(hostsPause);
        QCOMPARE(player.Mode(), TMPModes::Stopped);
        QVERIFY2(qAbs(player.Position() - to) <= moveSlack, where(player));
        from = to;
    }
    player.Play();
    QTRY_VERIFY2(player.Position() >= audibleProgress / 2, where(player));
}

void TestMediaPlayer::playCalledOffBeforeItStarts_data()
{
    QTest::addColumn<PlayerAction>("action");
    QTest::addColumn<int>("at");
    QTest::newRow("Stop") << PlayerAction([](TMediaPlayer &p) { p.Stop(); }) << 0;
    // The second play comes while the first is still pending; one stop must call off both.
    QTest::newRow("Play again, Stop") << PlayerAction([](TMediaPlayer &p) { p.Play(); p.Stop(); }) << 0;
    QTest::newRow("SetPosition") << PlayerAction([](TMediaPlayer &p) { p.SetPosition(600); }) << 600;
}

// The music starts a moment after the play, which says so at once; a stop or
// a move before then has the last word, and the track plays on the next play.
void TestMediaPlayer::playCalledOffBeforeItStarts()
{
    QFETCH(PlayerAction, action);
    QFETCH(int, at);
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    player.Play();
    QCOMPARE(player.Mode(), TMPModes::Playing);
    // Runs with no wait after Play, so that it comes before the music has started.
    action(player);
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    // For 300 ms the track may neither leave Stopped nor stray more than 100 ms from the expected
    // place. In the SetPosition row that means staying between 500 and 700.
    QVERIFY2(!QTest::qWaitFor([&] {
                 return player.Mode() != TMPModes::Stopped || qAbs(player.Position() - at) > moveSlack;
             }, hostsPause),
             where(player));
    player.Play();
    QTRY_VERIFY2(player.Position() >= at + audibleProgress, where(player));
    QCOMPARE(player.Mode(), TMPModes::Playing);
}

void TestMediaPlayer::playsOnceToTheEndThenFromTheStart()
{
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    player.Play();
    // Nobody calls Stop here: the mode must change by itself at the end of the track.
    QTRY_COMPARE_WITH_TIMEOUT(player.Mode(), TMPModes::Stopped, endTimeout);
    // The position stays at the end and does not jump back to zero; a length of 2030 ms asks for
    // at least 1880.
    QVERIFY2(player.Position() >= player.Length() - lengthSlack, where(player));
    QVERIFY2(!QTest::qWaitFor([&] { return player.Mode() != TMPModes::Stopped; }, 2 * audibleProgress),
             "the track started over by itself");

    player.Play();
    QCOMPARE(player.Mode(), TMPModes::Playing);
    // Read right after Play: a track still standing at its end would report about 2000 here.
    QVERIFY2(player.Position() < audibleProgress, where(player));
    QTRY_VERIFY2(player.Position() >= audibleProgress, where(player));
}

// A closed player hides its track, so the track itself must stay silent.
void TestMediaPlayer::closeCallsOffAPendingPlay()
{
    QString failure;
    const std::unique_ptr<MediaTrack> track = MediaTrack::Load(dir_.filePath("t.mp3"), failure);
    QVERIFY2(track, qPrintable(failure));
    track->Play();
    track->Close();
    // Playing and Position are asked of the track after its Close, for 300 ms, long enough for a
    // play left pending to show itself.
    QVERIFY2(!QTest::qWaitFor([&] { return track->Playing() || track->Position() > moveSlack; }, hostsPause),
             qPrintable(QStringLiteral("playing %1 at %2 ms").arg(track->Playing()).arg(track->Position())));
}

void TestMediaPlayer::closeAndReopen()
{
    TMediaPlayer player(nullptr);
    // Closing a player that was never opened must raise no error.
    player.Close();
    QCOMPARE(player.Mode(), TMPModes::NotReady);
    player.SetFileName("t.mp3");
    player.Open();
    player.Play();
    QTRY_VERIFY2(player.Position() > 0, where(player));
    player.Close();
    QCOMPARE(player.Mode(), TMPModes::NotReady);
    player.Close();
    QCOMPARE(player.Mode(), TMPModes::NotReady);

    // The file name is not set again, so it has to outlive Close.
    player.Open();
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    QCOMPARE(player.Position(), 0);
    QVERIFY2(nearLength(player.Length(), 2), qPrintable(QString::number(player.Length())));
    // Open on an open track starts it over.
    player.Play();
    QTRY_VERIFY2(player.Position() > 0, where(player));
    player.Open();
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    QCOMPARE(player.Position(), 0);
    player.Play();
    QTRY_VERIFY2(player.Position() > 0, where(player));
}

void TestMediaPlayer::openFailure_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    // The messages are compared word for word, so a media backend with other wording fails these
    // rows.
    QTest::newRow("missing") << "missing.mp3" << "Resource not found.";
    QTest::newRow("not audio") << "text.mp3" << "Could not determine type of stream.";
}

void TestMediaPlayer::openFailure()
{
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    // A good track is opened first, so that the last check shows a failed Open leaves no earlier
    // track ready.
    player.Open();
    player.SetFileName(fileName);
    try {
        player.Open();
        // Reached only if Open returns normally; QFAIL records the failure and leaves the test.
        QFAIL("Open did not fail");
    } catch (const EMCIDeviceError &e) {
        QCOMPARE(e.Message(), message);
        QCOMPARE(e.ClassName(), QStringLiteral("EMCIDeviceError"));
    }
    QCOMPARE(player.Mode(), TMPModes::NotReady);
}

void TestMediaPlayer::notOpen_data()
{
    QTest::addColumn<PlayerAction>("action");
    QTest::newRow("Play") << PlayerAction([](TMediaPlayer &p) { p.Play(); });
    QTest::newRow("Stop") << PlayerAction([](TMediaPlayer &p) { p.Stop(); });
    QTest::newRow("SetPosition") << PlayerAction([](TMediaPlayer &p) { p.SetPosition(0); });
}

void TestMediaPlayer::notOpen()
{
    QFETCH(PlayerAction, action);
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    player.Open();
    // Opened and then closed, not just never opened, so that a call reaching through to the former
    // track would be noticed.
    player.Close();
    try {
        action(player);
        QFAIL("no error on a closed player");
    } catch (const EMCIDeviceError &e) {
        QCOMPARE(e.Message(), QStringLiteral("No MCI device open"));
    }
    QCOMPARE(player.Mode(), TMPModes::NotReady);
}

void TestMediaPlayer::nameTakenAgainstWorkingDirectory()
{
    QVERIFY(QDir(dir_.path()).mkpath("other"));
    QVERIFY(makeTrack(dir_.filePath("other/t.mp3"), 1));
    TMediaPlayer player(nullptr);
    player.SetFileName("t.mp3");
    // The directory changes after the name is set and before Open. A length of one second shows
    // that the name is looked up at Open; back in the first directory, the same player and name
    // must give two seconds.
    QVERIFY(QDir::setCurrent(dir_.filePath("other")));
    player.Open();
    QVERIFY2(nearLength(player.Length(), 1), qPrintable(QString::number(player.Length())));
    QVERIFY(QDir::setCurrent(dir_.path()));
    player.Open();
    QVERIFY2(nearLength(player.Length(), 2), qPrintable(QString::number(player.Length())));
}

void TestMediaPlayer::reopenReadsTheFileAgain()
{
    TMediaPlayer player(nullptr);
    player.SetFileName("late.mp3");
    // The file does not exist yet, and this failure must not keep the same player from opening it
    // later.
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Open());
    QVERIFY(makeTrack("late.mp3", 1));
    player.Open();
    QVERIFY2(nearLength(player.Length(), 1), qPrintable(QString::number(player.Length())));
    // Overwrites the file while the player still has it open; the length must go from 1 to 3
    // seconds, so nothing read earlier may be reused.
    QVERIFY(makeTrack("late.mp3", 3));
    player.Open();
    QVERIFY2(nearLength(player.Length(), 3), qPrintable(QString::number(player.Length())));
    // A track that went while it was closed is not open again.
    player.Close();
    QVERIFY(QFile::remove("late.mp3"));
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Open());
    QCOMPARE(player.Mode(), TMPModes::NotReady);
}

void TestMediaPlayer::designProperties()
{
    TMediaPlayer player(nullptr);
    player.SetProperty("Name", QJsonValue("MediaPlayer1"));
    player.SetProperty("Visible", QJsonValue(false));
    player.SetProperty("AutoOpen", QJsonValue(true));
    player.SetProperty("FileName", QJsonValue("t.mp3"));
    // AutoOpen and the file name are both set by now, yet the track must wait for Loaded to open
    // it.
    QCOMPARE(player.Mode(), TMPModes::NotReady);
    player.Loaded();
    QCOMPARE(player.Name(), QStringLiteral("MediaPlayer1"));
    QCOMPARE(player.FileName(), QStringLiteral("t.mp3"));
    QVERIFY(!player.Visible());
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    // A property the player does not take must raise an error, not be dropped silently.
    QVERIFY_THROWS_EXCEPTION(Exception, player.SetProperty("Loop", QJsonValue(true)));

    // AutoOpen is left unset here, and Loaded must then leave the player closed.
    TMediaPlayer manual(nullptr);
    manual.SetProperty("FileName", QJsonValue("t.mp3"));
    manual.Loaded();
    QCOMPARE(manual.Mode(), TMPModes::NotReady);
}

void TestMediaPlayer::autoOpenFailureStopsTheWindow()
{
    TMediaPlayer player(nullptr);
    player.SetProperty("AutoOpen", QJsonValue(true));
    player.SetProperty("FileName", QJsonValue("missing.mp3"));
    // The error has to come out of Loaded itself, so that whoever loads the window learns of it.
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Loaded());
}

// Supplies main with Qt's application object, which the waits need for their event loop. The moc
// file is included below because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
