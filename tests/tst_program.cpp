/*
 * Runs the built game and its tools as separate processes and judges them from outside: by exit
 * code, by printed text and by the windows on the X display. Cases about windows start a process,
 * wait for a window by its title and send it keys or clicks through xdotool. Cases about arguments
 * go through runGame, which waits for the process to end and hands back a Said. The click points
 * are fixed pixels, so the window cases need a display of 1920 x 1080. The two-screen rows depend
 * on the configuration file that initTestCase writes before the first case.
 */
#include "Fixtures.h"
#include "Xdotool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QFile::copy does not overwrite, so a name already present in the target folder gives false, as
// does a name the demo lacks. Files copied before the failure stay where they are.
bool copyDemo(const QString &to, const QStringList &names)
{
    for (const QString &name : names) {
        if (!QFile::copy(TRIMBOLA_DEMO_DIR "/" + name, to + '/' + name))
            return false;
    }
    return true;
}

// Filled once, before main, theme by theme: t1v1.mht to t1v5.mht, then t2v1.mht, and so on to
// t5v5.mht, 25 names in all.
const QStringList Pages = [] {
    QStringList pages;
    for (int theme = 1; theme <= 5; ++theme)
        for (int question = 1; question <= 5; ++question)
            pages << QString("t%1v%2.mht").arg(theme).arg(question);
    return pages;
}();

// Has to stay below Pages: objects at namespace scope are initialised in the order they are
// defined in a file, and above it this would join onto a list not yet built.
const QStringList GameFiles = Pages + QStringList{"tema.txt", "fon.mp3"};

// ImageMagick's import writes the whole root window as PNG to its standard output, so no file is
// left behind. If it cannot be started or fails, the bytes do not decode and the image is null.
QImage screenshot()
{
    QProcess import;
    import.start("import", {"-window", "root", "png:-"});
    import.waitForFinished(15000);
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

// What the game said when run with these arguments alone, and how it ended
// (-1 when it went on or crashed).
struct Said {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Blocks until the game ends or 15 seconds have passed. A game still running then is killed by the
// destructor of QProcess on return, so a run that goes on leaves no process behind.
Said runGame(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess game;
    game.setProcessEnvironment(environment);
    game.start(TRIMBOLA_EXECUTABLE, arguments);
    // The wait is asked first because exitStatus() says NormalExit for a process that has not
    // crashed, including one that is still running. A time-out or a crash makes this false, and
    // the exit code becomes -1.
    const bool ended = game.waitForFinished(15000) && game.exitStatus() == QProcess::NormalExit;
    return {ended ? game.exitCode() : -1, QString::fromUtf8(game.readAllStandardOutput()),
            QString::fromUtf8(game.readAllStandardError())};
}

// A host's ssh session or a packager's script: no display, and no platform of
// Qt's chosen for it.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    return environment;
}

// The same answer, whether the program has a display or not.
void sameWithoutDisplay(const QStringList &arguments, const Said &said)
{
    // A failed check in here returns from this helper only and not from the case that called it,
    // so callers make this their last step.
    const Said without = runGame(arguments, withoutDisplay());
    QVERIFY2(without.exitCode == said.exitCode, qPrintable(QString("exit code %1 without a display, %2 with one; it said: %3")
                                                                   .arg(without.exitCode).arg(said.exitCode).arg(without.errors)));
    QCOMPARE(without.output, said.output);
    QCOMPARE(without.errors, said.errors);
}

// A display number no X server listens on here.
QString freeDisplay()
{
    // On Linux this file lists the Unix sockets in use with their paths. Where it cannot be opened
    // the list stays empty and the lock files alone decide.
    QFile sockets("/proc/net/unix");
    const QString listening = sockets.open(QIODevice::ReadOnly) ? QString::fromUtf8(sockets.readAll()) : QString();
    int number = 987;
    // The newline in the pattern ends the number, so a server on :9871 does not make :987 look
    // taken. Either sign is enough to move on: with a socket or a lock file for 987 the answer is
    // :988.
    while (listening.contains(QString("/tmp/.X11-unix/X%1\n").arg(number)) || QFile::exists(QString("/tmp/.X%1-lock").arg(number)))
        ++number;
    return QString(":%1").arg(number);
}

// The board at 1920 x 1080: the start button, the first theme's 100, and a
// point of the centred question window's page area.
constexpr QPoint StartButton(960, 1050);
constexpr QPoint FirstPrice(475, 85);
constexpr QPoint InThePage(600, 300);
// The background of the demo's pages, unlike the engine's white error page.
const QColor DemoPage(0x14, 0x24, 0x5c);

void click(QPoint point)
{
    // No window is named, so the coordinates count from the corner of the screen. With --sync
    // xdotool waits until the pointer has moved, and the click cannot fall on the old position.
    xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

} // namespace

// The real executable under Xvfb: where it looks for its files, how it ends,
// and its last-resort report.
class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void missingTrackEndsWithApplicationError();
    void copyInAContentFolderPlaysAndAltF4Ends();
    void themeFileAndTrackComeFromTheWorkingDirectory();
    void folderGivenIsPlayedFromAnywhere();
    // Qt Test calls the slot with the _data ending first and then runs the case of the same name
    // once for each row.
    void toolsSayNothingOnGoodContent_data();
    void toolsSayNothingOnGoodContent();
    void badArgumentsExitWithTwo_data();
    void badArgumentsExitWithTwo();
    void informationOptions_data();
    void informationOptions();
    void noScreenToOpen_data();
    void noScreenToOpen();

private:
    void start(QProcess &game, const QString &executable, const QString &workingDirectory);
    // Qt's option for its offscreen platform with a laptop and a projector.
    QStringList twoScreens() const;

    // Lives as long as the test object, because twoScreens() passes the path of its screens.json
    // to processes started much later.
    QTemporaryDir screens_;
    QTemporaryDir folder_;
};

void TestProgram::initTestCase()
{
    // The projector starts at x = 1280, where the laptop's width ends, so the screens touch
    // without overlapping. The expected texts in the tables repeat these names and sizes and must
    // change with them. The file is closed when this function returns, before a game reads it.
    QFile file(screens_.filePath("screens.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [{"name": "LAPTOP", "x": 0, "y": 0, "width": 1280, "height": 720},
                               {"name": "PROJECTOR", "x": 1280, "y": 0, "width": 1920, "height": 1080}]})");
}

QStringList TestProgram::twoScreens() const
{
    // Two separate arguments, option and value, so that a row can add the program's own arguments
    // behind them with +.
    return {"-platform", "offscreen:configfile=" + screens_.filePath("screens.json")};
}

// Passes no arguments, so the game has only its working directory and its own place to go by. The
// directory must be set before the start, since it does not affect a process already running.
void TestProgram::start(QProcess &game, const QString &executable, const QString &workingDirectory)
{
    game.setWorkingDirectory(workingDirectory);
    game.start(executable, {});
    QVERIFY(game.waitForStarted());
}

void TestProgram::missingTrackEndsWithApplicationError()
{
    // Of the game's files only tema.txt is here. The track is absent, and the error box must come
    // up before the board does.
    QTemporaryDir content;
    QVERIFY(copyDemo(content.path(), {"tema.txt"}));
    QProcess game;
    start(game, TRIMBOLA_EXECUTABLE, content.path());
    QString why;
    const QString box = waitForWindow(game, "Application Error", why);
    QVERIFY2(!box.isEmpty(), qPrintable(why));
    // No window of the game was shown before it.
    QVERIFY(xdotool({"search", "--onlyvisible", "--name", "^Тримбола$"}).isEmpty());
    // The box keeps the process alive until it is answered, so the exit code 1 below is the result
    // of the Return key and not of a game that had ended by itself.
    QVERIFY(game.state() == QProcess::Running);

    QCOMPARE(exitCodeAfterKey(game, box, "Return"), 1);
    const QString report = QString::fromUtf8(game.readAllStandardError());
    QVERIFY2(report.contains("Exception EMCIDeviceError in module trimbola."), qPrintable(report));
    QVERIFY2(report.contains("Resource not found."), qPrintable(report));
}

void TestProgram::copyInAContentFolderPlaysAndAltF4Ends()
{
    // Program, pages, theme file and track share one folder, which is also the working directory.
    QTemporaryDir content;
    QVERIFY(copyDemo(content.path(), Pages + QStringList{"tema.txt", "fon.mp3"}));
    const QString copy = content.filePath("trimbola");
    QVERIFY(QFile::copy(TRIMBOLA_EXECUTABLE, copy));
    QProcess game;
    start(game, copy, content.path());
    QString why;
    const QString board = waitForWindow(game, "Тримбола", why);
    QVERIFY2(!board.isEmpty(), qPrintable(why));
    // The command prints lines such as WIDTH=1920 along with the position and others. The filter
    // keeps the two that tell the size, in the order printed.
    QCOMPARE(xdotool({"getwindowgeometry", "--shell", board}).split('\n').filter(QRegularExpression("^(WIDTH|HEIGHT)=")),
             QStringList({"WIDTH=1920", "HEIGHT=1080"}));

    QCOMPARE(exitCodeAfterKey(game, board, "alt+F4"), 0);
}

void TestProgram::themeFileAndTrackComeFromTheWorkingDirectory()
{
    // Separate folders tell the two possible sources apart. With complete content beside the
    // program and an empty working directory the first run must fail; once the theme file and the
    // track are in the working directory, the second must show the board.
    QTemporaryDir programFolder, workingDirectory;
    QVERIFY(copyDemo(programFolder.path(), Pages + QStringList{"tema.txt", "fon.mp3"}));
    const QString copy = programFolder.filePath("trimbola");
    QVERIFY(QFile::copy(TRIMBOLA_EXECUTABLE, copy));

    // The track beside the program is not the one the game opens.
    QProcess game;
    start(game, copy, workingDirectory.path());
    QString why;
    QVERIFY2(!waitForWindow(game, "Application Error", why).isEmpty(), qPrintable(why));
    // The error box would wait for a key, so the first game is killed, and waited for, before the
    // second starts on the same display.
    game.kill();
    game.waitForFinished();

    // No question is opened in this run, so the pages are not needed here.
    QVERIFY(copyDemo(workingDirectory.path(), {"tema.txt", "fon.mp3"}));
    QProcess second;
    start(second, copy, workingDirectory.path());
    QVERIFY2(!waitForWindow(second, "Тримбола", why).isEmpty(), qPrintable(why));
    second.kill();
    second.waitForFinished();
}

void TestProgram::folderGivenIsPlayedFromAnywhere()
{
    // The working directory stays empty, so whatever the game plays it must have found through the
    // folder argument.
    QTemporaryDir content, elsewhere;
    QVERIFY(copyDemo(content.path(), GameFiles));
    QProcess game;
    game.setWorkingDirectory(elsewhere.path());
    game.start(TRIMBOLA_EXECUTABLE, {content.path()});
    QVERIFY(game.waitForStarted());
    QString why;
    const QString board = waitForWindow(game, "Тримбола", why);
    QVERIFY2(!board.isEmpty(), qPrintable(why));
    // Key 1 further down is sent without naming a window and goes to whichever has the focus. With
    // --sync xdotool waits until the focus has arrived.
    xdotool({"windowfocus", "--sync", board});
    click(StartButton);
    // xdotool returns without knowing whether the game has dealt with the click, so this pause
    // gives the board time to start before a price is clicked.
    QTest::qWait(500);
    click(FirstPrice);
    // The question's own page, not the engine's error page for a missing file.
    QColor seen;
    // The page is loaded in its own time, so this takes a new screenshot on each try until the
    // colour fits or 20 seconds are over.
    QVERIFY2(QTest::qWaitFor([&] {
                 seen = screenshot().pixelColor(InThePage);
                 return near(seen, DemoPage);
             }, 20000),
             qPrintable("no page of the demo within 20 s; the page area shows " + seen.name()));

    xdotool({"key", "1"});
    QTest::qWait(500);
    QCOMPARE(exitCodeAfterKey(game, board, "alt+F4"), 0);
    // A whole round, with its engine, its music and no sound server, in silence.
    QCOMPARE(QString::fromUtf8(game.readAllStandardError()), QString());
}

void TestProgram::toolsSayNothingOnGoodContent_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("trimbola-check") << TRIMBOLA_CHECK << QStringList{TRIMBOLA_DEMO_DIR};
    // The second argument is the output path. It lies in folder_, which outlives the row, so both
    // runs of the tool get the same path and the demo folder is not the target.
    QTest::newRow("trimbola-author") << TRIMBOLA_AUTHOR << QStringList{TRIMBOLA_DEMO_DIR "/source/game.txt", folder_.path() + "/out"};
}

void TestProgram::toolsSayNothingOnGoodContent()
{
    // Runs the tool twice with the same arguments. The first run must leave standard error empty;
    // the second, with TRIMBOLA_DIAGNOSTICS set, must print the engine's lines. That shows the
    // quiet of the first run to be the tool's doing, not an engine with nothing to report.
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QProcess run;
    run.start(tool, arguments);
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(run.readAllStandardError()), QString());

    // The variable the README gives brings the engine's report back.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TRIMBOLA_DIAGNOSTICS", "1");
    run.setProcessEnvironment(environment);
    run.start(tool, arguments);
    QVERIFY(run.waitForFinished(120000));
    // The first run's errors were read to their end above, so this text comes from the second run
    // alone.
    const QString said = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(said.contains("qt.webenginecontext:"), qPrintable(said));
}

void TestProgram::badArgumentsExitWithTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Whether the program gives the same answer without a display, as it
    // does where it needs no screen to judge.
    QTest::addColumn<bool>("withoutDisplay");
    // The messages in this table are regular expressions. A path put into one is escaped, since
    // the dot in tema.txt would otherwise match any character, and so are the brackets of the
    // usage line.
    const QString file = QStringLiteral(TRIMBOLA_DEMO_DIR "/tema.txt");
    QTest::newRow("missing folder") << QStringList{"/nowhere/game"} << "trimbola: there is no folder /nowhere/game\n" << true;
    QTest::newRow("a file as folder") << QStringList{file} << "trimbola: " + QRegularExpression::escape(file) + " is not a folder\n"
                                      << true;
    QTest::newRow("unknown option") << QStringList{"--fullscreen", TRIMBOLA_DEMO_DIR}
                                    << "trimbola: Unknown option 'fullscreen'.\nUsage: .*trimbola \\[options\\] \\[FOLDER\\]" << true;
    QTest::newRow("two folders") << QStringList{TRIMBOLA_DEMO_DIR, TRIMBOLA_DEMO_DIR}
                                 << "trimbola: more than one folder given\nUsage: .*trimbola \\[options\\]" << true;
    // This row and the next are judged against the X display's single screen, so they cannot be
    // repeated without a display.
    QTest::newRow("unknown screen") << QStringList{"--screen", "PROJECTOR", TRIMBOLA_DEMO_DIR}
                                    << "trimbola: no screen \"PROJECTOR\"; the screens are: 1 \".*\" 1920 x 1080 at 0,0, primary\n"
                                    << false;
    QTest::newRow("screen 2 of 1") << QStringList{"--screen", "2", TRIMBOLA_DEMO_DIR} << "trimbola: no screen \"2\"" << false;
    // Qt's option gives it the screens it needs without a display.
    QTest::newRow("screen 3 of 2") << twoScreens() + QStringList{"--screen", "3", TRIMBOLA_DEMO_DIR}
                                   << "trimbola: no screen \"3\"; the screens are: 1 \"LAPTOP\" 1280 x 720 at 0,0, primary; "
                                      "2 \"PROJECTOR\" 1920 x 1080 at 1280,0\n$" << true;
    // The screen is found by its name; then the folder is looked at.
    QTest::newRow("screen by name") << twoScreens() + QStringList{"--screen", "PROJECTOR", "/nowhere"}
                                    << "trimbola: there is no folder /nowhere\n$" << true;
    QTest::newRow("unknown option beside Qt's") << twoScreens() + QStringList{"--fullscreen"}
                                                << "trimbola: Unknown option 'fullscreen'.\nUsage: " << true;
}

void TestProgram::badArgumentsExitWithTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, withoutDisplay);
    const Said said = runGame(arguments);
    QCOMPARE(said.exitCode, 2);
    // The caret is added here for every row, so nothing may be printed ahead of the message. A row
    // without a closing $ accepts more text after it.
    QVERIFY2(said.errors.contains(QRegularExpression('^' + message)), qPrintable(said.errors));
    // Complaints go to standard error alone, which keeps standard output clear for a script that
    // reads it.
    QCOMPARE(said.output, QString());
    if (withoutDisplay)
        sameWithoutDisplay(arguments, said);
}

void TestProgram::informationOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("withoutDisplay");
    // A dot does not match a newline, so (.*\n)* skips whole lines. The pattern thus asks for
    // these parts of the help in this order and leaves the lines between them free.
    QTest::newRow("help") << QStringList{"--help"}
                          << "^Usage: .*trimbola \\[options\\] \\[FOLDER\\]\n(.*\n)*  --screen <NAME\\|N> (.*\n)*"
                             "Keys, while a question is up:\n(.*\n)*  Escape " << true;
    QTest::newRow("-h") << QStringList{"-h"} << "^Usage: " << true;
    QTest::newRow("version") << QStringList{"--version"} << "^trimbola \\d+\\.\\d+\n$" << true;
    QTest::newRow("list screens") << QStringList{"--list-screens"} << "^1 \".*\" 1920 x 1080 at 0,0, primary\n$" << false;
    // Qt takes its own options first: here the platform without screens of its own.
    QTest::newRow("Qt's -platform") << QStringList{"-platform", "offscreen", "--list-screens"}
                                    << "^1 \".*\" 800 x 800 at 0,0, primary\n$" << true;
    QTest::newRow("two screens") << twoScreens() + QStringList{"--list-screens"}
                                 << "^1 \"LAPTOP\" 1280 x 720 at 0,0, primary\n2 \"PROJECTOR\" 1920 x 1080 at 1280,0\n$" << true;
}

void TestProgram::informationOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(bool, withoutDisplay);
    // The patterns of this table bring their own caret, unlike those for bad arguments, which get
    // it added.
    const Said said = runGame(arguments);
    QCOMPARE(said.exitCode, 0);
    QVERIFY2(said.output.contains(QRegularExpression(output)), qPrintable(said.output));
    if (withoutDisplay)
        sameWithoutDisplay(arguments, said);
}

void TestProgram::noScreenToOpen_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("arguments");
    // Qt itself stops the program (-1) when it cannot open the display it is given.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors");
    const QString noDisplay = "^trimbola: no screen to show the game on: neither DISPLAY nor WAYLAND_DISPLAY is set\n$";
    // An empty display name means that DISPLAY stays unset in the game's environment.
    QTest::newRow("no display") << QString() << QStringList{TRIMBOLA_DEMO_DIR} << 1 << noDisplay;
    QTest::newRow("screens listed with no display") << QString() << QStringList{"--list-screens"} << 1 << noDisplay;
    // Looked up while the table is built, so that the game's environment and the expected message
    // hold the same number.
    const QString display = freeDisplay();
    // Without a caret this may stand anywhere in the errors, as Qt prints lines of its own around
    // it; noDisplay, in contrast, is tied to the start.
    QTest::newRow("a display with no server") << display << QStringList{TRIMBOLA_DEMO_DIR} << -1
                                              << "could not connect to display " + QRegularExpression::escape(display) + '\n';
}

void TestProgram::noScreenToOpen()
{
    QFETCH(QString, display);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);
    // All three variables are removed first and DISPLAY alone is put back. A leftover
    // WAYLAND_DISPLAY or QT_QPA_PLATFORM could let Qt start on another platform, and the row would
    // test nothing.
    QProcessEnvironment environment = withoutDisplay();
    if (!display.isEmpty())
        environment.insert("DISPLAY", display);
    const Said said = runGame(arguments, environment);
    QCOMPARE(said.exitCode, exitCode);
    QVERIFY2(said.errors.contains(QRegularExpression(errors)), qPrintable(said.errors));
    QCOMPARE(said.output, QString());
}

// The test needs an event loop for its waits but no window of its own, so a QCoreApplication is
// enough; the windows belong to the processes it starts.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
