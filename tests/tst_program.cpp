#include "Xdotool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool copyDemo(const QString &to, const QStringList &names)
{
    for (const QString &name : names) {
        if (!QFile::copy(TRIMBOLA_DEMO_DIR "/" + name, to + '/' + name))
            return false;
    }
    return true;
}

const QStringList Pages = [] {
    QStringList pages;
    for (int theme = 1; theme <= 5; ++theme)
        for (int question = 1; question <= 5; ++question)
            pages << QString("t%1v%2.mht").arg(theme).arg(question);
    return pages;
}();

} // namespace

// The real executable under Xvfb: where it looks for its files, how it ends,
// and its last-resort report.
class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void missingTrackEndsWithApplicationError();
    void copyInAContentFolderPlaysAndAltF4Ends();
    void themeFileAndTrackComeFromTheWorkingDirectory();

private:
    void start(QProcess &game, const QString &executable, const QString &workingDirectory);
};

void TestProgram::start(QProcess &game, const QString &executable, const QString &workingDirectory)
{
    game.setWorkingDirectory(workingDirectory);
    game.start(executable, {});
    QVERIFY(game.waitForStarted());
}

void TestProgram::missingTrackEndsWithApplicationError()
{
    QTemporaryDir content;
    QVERIFY(copyDemo(content.path(), {"tema.txt"}));
    QProcess game;
    start(game, TRIMBOLA_EXECUTABLE, content.path());
    const QString box = waitForWindow("Application Error");
    QVERIFY2(!box.isEmpty(), "no Application Error box");
    // No window of the game was shown before it.
    QVERIFY(xdotool({"search", "--onlyvisible", "--name", "^Тримбола$"}).isEmpty());
    QVERIFY(game.state() == QProcess::Running);

    xdotool({"windowfocus", "--sync", box});
    xdotool({"key", "Return"});
    QVERIFY(game.waitForFinished(15000));
    QCOMPARE(game.exitStatus(), QProcess::NormalExit);
    QCOMPARE(game.exitCode(), 1);
    const QString report = QString::fromUtf8(game.readAllStandardError());
    QVERIFY2(report.contains("Exception EMCIDeviceError in module trimbola."), qPrintable(report));
    QVERIFY2(report.contains("Resource not found."), qPrintable(report));
}

void TestProgram::copyInAContentFolderPlaysAndAltF4Ends()
{
    QTemporaryDir content;
    QVERIFY(copyDemo(content.path(), Pages + QStringList{"tema.txt", "fon.mp3"}));
    const QString copy = content.filePath("trimbola");
    QVERIFY(QFile::copy(TRIMBOLA_EXECUTABLE, copy));
    QProcess game;
    start(game, copy, content.path());
    const QString board = waitForWindow("Тримбола");
    QVERIFY2(!board.isEmpty(), "the board did not appear");
    QCOMPARE(xdotool({"getwindowgeometry", "--shell", board}).split('\n').filter(QRegularExpression("^(WIDTH|HEIGHT)=")),
             QStringList({"WIDTH=1920", "HEIGHT=1080"}));

    xdotool({"windowfocus", "--sync", board});
    xdotool({"key", "alt+F4"});
    QVERIFY(game.waitForFinished(15000));
    QCOMPARE(game.exitCode(), 0);
}

void TestProgram::themeFileAndTrackComeFromTheWorkingDirectory()
{
    QTemporaryDir programFolder, workingDirectory;
    QVERIFY(copyDemo(programFolder.path(), Pages + QStringList{"tema.txt", "fon.mp3"}));
    const QString copy = programFolder.filePath("trimbola");
    QVERIFY(QFile::copy(TRIMBOLA_EXECUTABLE, copy));

    // The track beside the program is not the one the game opens.
    QProcess game;
    start(game, copy, workingDirectory.path());
    QVERIFY(!waitForWindow("Application Error").isEmpty());
    game.kill();
    game.waitForFinished();

    QVERIFY(copyDemo(workingDirectory.path(), {"tema.txt", "fon.mp3"}));
    QProcess second;
    start(second, copy, workingDirectory.path());
    QVERIFY(!waitForWindow("Тримбола").isEmpty());
    second.kill();
    second.waitForFinished();
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
