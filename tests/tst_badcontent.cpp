#include "Fixtures.h"
#include "Unit1.h"
#include "Unit2.h"
#include "VclTestMain.h"
#include "Xdotool.h"

#include "ContentFiles.h"
#include "QuestionPageArea.h"
#include "Rules.h"
#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TMediaPlayer.h"
#include "TPanel.h"
#include "TStringList.h"
#include "TWebBrowser.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineView>

#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>

// What the host sees when the author's files are bad: a clear report or a
// page on view, and the game goes on without losing a score.
//
// The board can be built only once in a process, and the pages are looked up
// beside the executable, where other tests keep pages of their own. So this
// test, as run, only drives: it starts the real game for the track at
// start-up, and runs a copy of itself, named as the game, in a folder of its
// own for each group of the in-game cases below.

namespace {

constexpr char InGameOption[] = "--in-game";
constexpr int GroupTimeoutMs = 180000;
// What a stand-in for xdg-open, the way every page or address goes to another
// program, writes beside the game.
constexpr char HandedOutFile[] = "handed-out.txt";
// Long enough for a page to have gone elsewhere, many times over.
constexpr int SettleMs = 1000;

// The control's area as the room sees it on the screen.
QImage onScreen(TControl *control)
{
    QWidget *widget = control->Widget();
    const QPoint origin = widget->mapTo(widget->window(), QPoint());
    return widget->screen()
        ->grabWindow(widget->window()->winId(), origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray archive(const QByteArray &html, const QByteArray &moreParts = {},
                   const QByteArray &location = "http://fixture.invalid/page.html")
{
    return "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"----=_Part\"; type=\"text/html\"\r\n\r\n"
           "------=_Part\r\n"
           "Content-Type: text/html; charset=\"utf-8\"\r\n"
           "Content-Location: " + location + "\r\n\r\n"
           + html + "\r\n" + moreParts + "------=_Part--\r\n";
}

// A question that tries to lead the room elsewhere: `trap` fills its upper
// 300 pixels (SERVER and SECURE in it are this machine's server, by http and
// https), its head asks for an icon and for connections ahead, its text for a
// picture, and a
// 100-pixel square in its lower left corner shows the zoom.
QByteArray hostileHtml(int cell, const QByteArray &trap, const QByteArray &server)
{
    return "<html><head>"
           "<link rel=\"icon\" href=\"" + server + "/icon.png\">"
           "<link rel=\"dns-prefetch\" href=\"" + server + "\">"
           "<link rel=\"preconnect\" href=\"" + server + "\">"
           "<link rel=\"prefetch\" href=\"" + server + "/next.html\">"
           "</head><body style=\"margin:0;background:" + pageColour(cell).name().toLatin1() + "\">"
           "<div style=\"height:300px\">" + QByteArray(trap).replace("SECURE", QByteArray(server).replace("http:", "https:")).replace("SERVER", server) + "</div>"
           "<p id=\"question\">Question " + QByteArray::number(cell) + "<img src=\"" + server + "/picture.png\" alt=\"\"></p>"
           "<div style=\"position:fixed;left:0;bottom:0;width:100px;height:100px;background:#ff00ff\"></div>"
           "</body></html>";
}

// About 50 MB: a 6000 x 6000 picture of grey noise above a line of text.
QByteArray hugePicturePage()
{
    constexpr int Side = 6000;
    QImage picture(Side, Side, QImage::Format_Grayscale8);
    QRandomGenerator generator(6000);
    for (int y = 0; y < Side; ++y)
        generator.fillRange(reinterpret_cast<quint32 *>(picture.scanLine(y)), Side / 4);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Noise does not compress: storing it keeps the size and saves time.
    picture.save(&buffer, "PNG", 100);
    const QByteArray base64 = png.toBase64();

    QByteArray part = "------=_Part\r\n"
                      "Content-Type: image/png\r\n"
                      "Content-Transfer-Encoding: base64\r\n"
                      "Content-Location: http://fixture.invalid/noise.png\r\n\r\n";
    part.reserve(part.size() + base64.size() / 76 * 78 + 80);
    for (qsizetype i = 0; i < base64.size(); i += 76)
        part += base64.mid(i, 76) + "\r\n";
    return archive("<html><body style=\"margin:0;background:#305030;color:white\">"
                   "<img src=\"http://fixture.invalid/noise.png\" style=\"display:block;width:796px;height:400px\">"
                   "Noise</body></html>",
                   part);
}

// Everything here that could run or reach out: scripts that would paint the
// page red and rename it, and a picture, a frame, a style sheet, a background
// and a script file on a server of this machine.
QByteArray reachingPage(quint16 port)
{
    const QByteArray server = "http://127.0.0.1:" + QByteArray::number(port);
    return archive("<html><head><title>Original</title>"
                   "<link rel=\"stylesheet\" href=\"" + server + "/style.css\">"
                   "<script src=\"" + server + "/script.js\"></script>"
                   "</head><body style=\"margin:0;background:#204060;color:white\" onload=\"document.title='Loaded'\">"
                   "<script>document.body.style.background='#ff0000'; document.title='Changed';</script>"
                   "<img src=\"" + server + "/picture.png\" width=\"50\" height=\"50\">"
                   "<iframe src=\"" + server + "/frame.html\" width=\"50\" height=\"50\"></iframe>"
                   "<div style=\"width:50px;height:50px;background:url(" + server + "/background.png)\"></div>"
                   "Question without scripts</body></html>");
}

// The environment of a real game the test starts: the game's notices, which
// a normal run leaves out, go to its stderr for a failure's message.
QProcessEnvironment speaking()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TRIMBOLA_DIAGNOSTICS", "1");
    return environment;
}

} // namespace

// The cases inside the game, run in a copy of this executable in a folder of
// its own; each group is one process, begun at the title screen.
class TestInGame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // At the title screen.
    void badThemeFileKeepsTheTitleScreen_data();
    void badThemeFileKeepsTheTitleScreen();
    void trackDeletedDuringTheRun();

    // Each builds the board.
    void truncatedTrackPlaysItsPart();
    void hugeThemeLineIsClipped();
    void millionThemeLinesShowTheFirstFive();

    // On the board.
    void badPageShowsAndTheGameGoesOn_data();
    void badPageShowsAndTheGameGoesOn();
    // On a board of their own.
    void hostilePageShowsOnlyItself_data();
    void hostilePageShowsOnlyItself();

private:
    QWebEngineView *view() const;
    QString pageText() const;
    QStringList scores() const;
    void writeWorkFile(const QString &name, const QByteArray &bytes);
    void writePage(int number, const QByteArray &bytes);
    void useDemoThemes();
    QStringList demoThemes() const;
    void pressStart();
    void expectTitleScreen();
    void expectBoard(const QStringList &themes);
    void open(int number);
    void expectQuestion(int number);
    void verdict(int button);
    void playGoodQuestion(int number, int button);
    QString ownPageProblem(const QUrl &page, int number, bool fullSize) const;

    QTemporaryDir work_;
    QTcpServer server_;
    int connections_ = 0;
    QStringList reports_;
    QStringList expectedScores_{"0", "0", "0"};
    int titleComponents_ = 0;
};

void TestInGame::initTestCase()
{
    QVERIFY(work_.isValid());
    QVERIFY(QFile::copy(TRIMBOLA_DEMO_DIR "/fon.mp3", work_.filePath("fon.mp3")));
    QStringList pages;
    QVERIFY(writeBoardPages(QString::fromStdString(game::executableFolder()), pages));
    QVERIFY(QDir::setCurrent(work_.path()));
    QVERIFY(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->close();
        }
    });

    Application->OnException = [this](const QString &caption, const QString &text) { reports_ << caption + " | " + text; };
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
    QTRY_COMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Playing);
    titleComponents_ = Form1->ComponentCount();
    // Every report box is captioned so, as in the game: the executable's name.
    QCOMPARE(Application->Title(), QString("trimbola"));
}

// A case that failed with its question up leaves it for the next to find.
void TestInGame::cleanup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    if (Form2->Visible())
        QTest::mouseDClick(Form2->Panel1->Widget(), Qt::LeftButton, {}, QPoint(200, 25));
}

QWebEngineView *TestInGame::view() const
{
    return static_cast<QWebEngineView *>(Form2->WebBrowser1->Widget());
}

// The text of the page on view, as the engine has it.
QString TestInGame::pageText() const
{
    auto text = std::make_shared<std::optional<QString>>();
    view()->page()->toPlainText([text](const QString &plain) { *text = plain; });
    if (!QTest::qWaitFor([text] { return text->has_value(); }, 5000))
        return QStringLiteral("(the engine gave no text)");
    return **text;
}

QStringList TestInGame::scores() const
{
    return {Form1->Label1->Caption(), Form1->Label2->Caption(), Form1->Label3->Caption()};
}

void TestInGame::writeWorkFile(const QString &name, const QByteArray &bytes)
{
    QFile file(work_.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestInGame::writePage(int number, const QByteArray &bytes)
{
    QFile page(QString::fromStdString(game::pagePath(number)));
    QVERIFY(page.open(QIODevice::WriteOnly));
    QCOMPARE(page.write(bytes), bytes.size());
}

void TestInGame::useDemoThemes()
{
    QFile::remove(work_.filePath("tema.txt"));
    QVERIFY(QFile::copy(TRIMBOLA_DEMO_DIR "/tema.txt", work_.filePath("tema.txt")));
}

QStringList TestInGame::demoThemes() const
{
    TStringList themes;
    themes.LoadFromFile(TRIMBOLA_DEMO_DIR "/tema.txt");
    QStringList first;
    for (int row = 0; row < game::Rows; ++row)
        first << themes.Strings(row);
    return first;
}

void TestInGame::pressStart()
{
    QVERIFY(Form1->Button1->Visible());
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
}

void TestInGame::expectTitleScreen()
{
    QVERIFY(Form1->Button1->Visible());
    QVERIFY(Form1->Image1->Visible());
    QCOMPARE(Form1->ComponentCount(), titleComponents_);
    QCOMPARE(scores(), QStringList({"0", "0", "0"}));
    QVERIFY(!Form2->Visible());
}

void TestInGame::expectBoard(const QStringList &themes)
{
    QCOMPARE(reports_, QStringList());
    QVERIFY(!Form1->Button1->Visible());
    QVERIFY(!Form1->Image1->Visible());
    for (int row = 0; row < game::Rows; ++row) {
        TPanel *theme = cellOf(game::cellNumber(row, 0));
        QVERIFY(theme);
        QCOMPARE(theme->Caption(), themes[row]);
        for (int column = 1; column < game::Columns; ++column) {
            const int number = game::cellNumber(row, column);
            QVERIFY(cellOf(number));
            QCOMPARE(cellOf(number)->Caption(), QString::number(game::price(number)));
        }
    }
}

void TestInGame::open(int number)
{
    TPanel *panel = cellOf(number);
    QVERIFY(panel);
    QVERIFY(panel->Visible());
    QTest::mouseClick(panel->Widget(), Qt::LeftButton);
}

// The question window is up for the cell, with its page asked for and the
// music playing from its start.
void TestInGame::expectQuestion(int number)
{
    QVERIFY(Form2->Visible());
    QCOMPARE(Form1->id, cellOf(number));
    QVERIFY(!cellOf(number)->Visible());
    QCOMPARE(Form2->WebBrowser1->LocationURL(), QUrl::fromLocalFile(QString::fromStdString(game::pagePath(number))).toString());
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Playing);
    QVERIFY2(Form2->MediaPlayer1->Position() < 2000, "the music did not start from its start");
}

// Button 1..6: player 1 green, red, player 2 green, red, player 3 green, red.
void TestInGame::verdict(int button)
{
    const int number = Form1->id->Tag();
    const int player = (button - 1) / 2;
    const int change = button % 2 ? game::price(number) : -game::price(number);
    expectedScores_[player] = QString::number(expectedScores_[player].toInt() + change);
    auto *image = dynamic_cast<TImage *>(Form2->FindComponent("Image" + QString::number(button)));
    QVERIFY(image);
    QTest::mouseClick(image->Widget(), Qt::LeftButton);
    QVERIFY(!Form2->Visible());
    QCOMPARE(scores(), expectedScores_);
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    QCOMPARE(Form2->MediaPlayer1->Position(), 0);
}

// The game goes on: a good question opens on its own page and scores.
void TestInGame::playGoodQuestion(int number, int button)
{
    open(number);
    expectQuestion(number);
    QTRY_VERIFY2(near(onScreen(Form2->WebBrowser1).pixelColor(5, 490), pageColour(number)),
                 "the following question's page is not on view");
    verdict(button);
}

void TestInGame::badThemeFileKeepsTheTitleScreen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("report");
    const QString cannotOpen = "Cannot open file \"" + work_.filePath("tema.txt") + "\". ";
    QTest::newRow("a folder named tema.txt") << "folder" << cannotOpen + "Is a directory.";
    // Neither is ever read: a pipe without a writer would hold the start
    // button, and the device would fill the memory.
    QTest::newRow("a named pipe") << "pipe" << cannotOpen + "Is a named pipe.";
    QTest::newRow("a link to /dev/zero") << "device" << cannotOpen + "Is a device.";
    // The text ends at the first NUL: this noise has one after four line ends.
    QTest::newRow("binary noise") << "noise" << "List index out of bounds (4)";
}

void TestInGame::badThemeFileKeepsTheTitleScreen()
{
    QFETCH(QString, kind);
    QFETCH(QString, report);
    const QString path = work_.filePath("tema.txt");
    QDir(work_.path()).rmdir("tema.txt");
    QFile::remove(path);
    if (kind == "folder")
        QVERIFY(QDir(work_.path()).mkdir("tema.txt"));
    else if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", path));
    else
        writeWorkFile("tema.txt", noise(65536, 3));

    reports_.clear();
    pressStart();
    QCOMPARE(reports_, QStringList({Application->Title() + " | " + report}));
    expectTitleScreen();
    // The start reopened the track, ready for a try with a good file.
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    QFile::remove(path);
}

void TestInGame::trackDeletedDuringTheRun()
{
    QVERIFY(QFile::remove(work_.filePath("fon.mp3")));
    useDemoThemes();

    reports_.clear();
    pressStart();
    QCOMPARE(reports_, QStringList({Application->Title() + " | Resource not found."}));
    expectTitleScreen();
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::NotReady);

    // The failed open left no track open: every later start stops at once.
    for (int press = 0; press < 2; ++press) {
        reports_.clear();
        pressStart();
        QCOMPARE(reports_, QStringList({Application->Title() + " | No MCI device open."}));
        expectTitleScreen();
        QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::NotReady);
    }
}

void TestInGame::truncatedTrackPlaysItsPart()
{
    QFile track(TRIMBOLA_DEMO_DIR "/fon.mp3");
    QVERIFY(track.open(QIODevice::ReadOnly));
    writeWorkFile("fon.mp3", track.read(10240));
    useDemoThemes();

    // The start opens the track anew: the media system takes the part there is.
    reports_.clear();
    pressStart();
    expectBoard(demoThemes());

    open(1);
    expectQuestion(1);
    // The part, some 0.6 s of music, ends while the question is up.
    QTRY_COMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    const int end = Form2->MediaPlayer1->Position();
    QVERIFY2(end > 400 && end < 1000, qPrintable(QString("the music stopped at %1 ms").arg(end)));
    verdict(1);
    // The next question plays the part again from its start.
    playGoodQuestion(2, 4);
    QCOMPARE(reports_, QStringList());
}

void TestInGame::hugeThemeLineIsClipped()
{
    constexpr qsizetype LineBytes = 100 * 1024 * 1024;
    const QByteArray word = "Очень длинная тема ";
    QByteArray bytes = "\xEF\xBB\xBF";
    bytes.reserve(LineBytes + 100);
    while (bytes.size() + word.size() <= LineBytes)
        bytes += word;
    const QString line = QString::fromUtf8(bytes.sliced(3));
    bytes += "\r\nВторая\r\nТретья\r\nЧетвёртая\r\nПятая\r\n";
    writeWorkFile("tema.txt", bytes);

    reports_.clear();
    QElapsedTimer clock;
    clock.start();
    pressStart();
    expectBoard({line, "Вторая", "Третья", "Четвёртая", "Пятая"});
    // Centred and wider than the cell: cut at both of its edges, and no further.
    // Near each edge rather than at it: a space between two words may fall there.
    const auto yellowBetween = [](const QImage &board, int left, int right) {
        for (int y = 0; y < 170; ++y) {
            for (int x = left; x <= right; ++x) {
                if (near(board.pixelColor(x, y), Qt::yellow))
                    return true;
            }
        }
        return false;
    };
    QImage board;
    QTRY_VERIFY2_WITH_TIMEOUT((board = onScreen(Form1), yellowBetween(board, 1, 14) && yellowBetween(board, 295, 308)),
                              "the long theme does not fill its cell", 120000);
    qInfo("The board with a line of 100 MB was on view %lld ms after the start", clock.elapsed());
    QVERIFY2(!yellowBetween(board, 310, 319), "the long theme runs out of its cell");
    QVERIFY2(near(board.pixelColor(330, 85), Qt::black), "the cell beside the long theme is not black");

    playGoodQuestion(5, 6);
    playGoodQuestion(26, 3);
    QCOMPARE(reports_, QStringList());
}

void TestInGame::millionThemeLinesShowTheFirstFive()
{
    constexpr int Lines = 1000000;
    QByteArray bytes = "\xEF\xBB\xBF";
    for (int line = 1; line <= Lines; ++line)
        bytes += "Тема " + QByteArray::number(line) + "\r\n";
    writeWorkFile("tema.txt", bytes);

    pressStart();
    expectBoard({"Тема 1", "Тема 2", "Тема 3", "Тема 4", "Тема 5"});
    QCOMPARE(Form1->bases->Count(), Lines);
    playGoodQuestion(29, 5);
}

void TestInGame::badPageShowsAndTheGameGoesOn_data()
{
    QTest::addColumn<int>("badCell");
    QTest::addColumn<QByteArray>("page");
    // What the host sees: the page's colour low on the left, its text, and
    // whether a picture of noise fills its top.
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noise");
    // The page's title, which the window does not show; empty: not looked at.
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("nextCell");

    // The engine takes none of these for a page, and shows a blank one.
    const QColor blank(Qt::white);
    QTest::newRow("garbage bytes") << 1 << noise(65536, 2) << blank << QString() << false << QString() << 2;
    const QByteArray whole = mhtmlPage(Qt::darkCyan, Qt::magenta);
    const qsizetype pictureAt = whole.indexOf("Content-Type: image/png");
    QTest::newRow("truncated in the picture's part")
        << 3 << whole.left(pictureAt + (whole.size() - pictureAt) / 2) << blank << QString() << false << QString() << 4;
    QTest::newRow("bare LF line ends")
        << 7 << QByteArray(whole).replace("\r\n", "\n") << blank << QString() << false << QString() << 8;

    const QByteArray huge = hugePicturePage();
    QVERIFY2(huge.size() > 48'000'000, "the page with the huge picture is smaller than meant");
    QTest::newRow("50 MB with a 6000 x 6000 picture")
        << 9 << huge << QColor(0x30, 0x50, 0x30) << "Noise" << true << QString() << 10;
    QTest::newRow("scripts and a server of this machine")
        << 13 << reachingPage(server_.serverPort()) << QColor(0x20, 0x40, 0x60) << "Question without scripts" << false
        << "Original" << 14;
    // The engine's error page: its text does not name the file, its title does.
    QTest::newRow("missing")
        << 15 << QByteArray() << blank
        << QString::fromUtf8("Your file couldn’t be accessed\n\nIt may have been moved, edited, or deleted.\n\nERR_FILE_NOT_FOUND")
        << false << QUrl::fromLocalFile(QString::fromStdString(game::pagePath(15))).toString() << 16;
}

void TestInGame::badPageShowsAndTheGameGoesOn()
{
    QFETCH(int, badCell);
    QFETCH(QByteArray, page);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    QFETCH(bool, noise);
    QFETCH(QString, title);
    QFETCH(int, nextCell);
    if (page.isEmpty())
        QVERIFY(QFile::remove(QString::fromStdString(game::pagePath(badCell))));
    else
        writePage(badCell, page);

    reports_.clear();
    open(badCell);
    expectQuestion(badCell);
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(Form2->WebBrowser1).pixelColor(5, 490), colour),
                              "the page's background is not on view", 20000);
    QTRY_COMPARE(pageText().trimmed(), text);
    if (noise) {
        const QImage shown = onScreen(Form2->WebBrowser1);
        std::set<QRgb> greys;
        for (int y = 0; y < 400; y += 7)
            for (int x = 0; x < game::QuestionPageArea.width; x += 7)
                greys.insert(shown.pixel(x, y));
        QVERIFY2(greys.size() > 20, qPrintable(QString("%1 colours where the noise should be").arg(greys.size())));
    }
    if (!title.isEmpty())
        QCOMPARE(view()->title(), title);
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Playing);

    verdict(badCell % 6);
    playGoodQuestion(nextCell, 7 - badCell % 6);
    QCOMPARE(reports_, QStringList());
    QCOMPARE(connections_, 0);
}

// The question's own page is all the room sees: no window of another kind, the
// page the game asked for with its text and colour, at 100 % unless asked not to.
QString TestInGame::ownPageProblem(const QUrl &page, int number, bool fullSize) const
{
    // The view that draws the pages ahead never comes on the screen.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen) && window != Form1->Widget()
            && window != Form2->Widget())
            return QString("a %1 \"%2\" is up").arg(window->metaObject()->className(), window->windowTitle());
    }
    if (view()->url() != page)
        return "the view shows " + view()->url().toString();
    const QString text = pageText();
    if (!text.contains(QString("Question %1").arg(number)))
        return "the view shows the text " + text;
    const QImage shown = onScreen(Form2->WebBrowser1);
    const QColor colour = pageColour(number);
    if (!near(shown.pixelColor(700, 450), colour))
        return QString("%1 is on view where %2 belongs").arg(shown.pixelColor(700, 450).name(), colour.name());
    // The square's right and top edges at 100 %.
    const bool square = near(shown.pixelColor(95, 495), Qt::magenta) && near(shown.pixelColor(104, 495), colour)
        && near(shown.pixelColor(5, 407), Qt::magenta) && near(shown.pixelColor(5, 398), colour);
    if (fullSize && !square)
        return "the page is not at 100 %";
    return {};
}

void TestInGame::hostilePageShowsOnlyItself_data()
{
    QTest::addColumn<int>("number");
    // As the game shows it, an archive whose scripts and forms the engine
    // keeps still; or an HTML page of the same kind put straight into the
    // view, where they work.
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QByteArray>("trap");
    // What the host does on the page: "click" the trap, "history" (the
    // mouse's back and forward buttons, then the keys), "menu" (a right click
    // on the trap), "zoom" with Ctrl+wheel, or "wait".
    QTest::addColumn<QString>("action");

    int number = 0;
    const auto row = [&number](const char *name, bool archived, const QByteArray &trap, const QString &action) {
        do
            ++number;
        while (!game::isPriceCell(number));
        QTest::newRow(name) << number << archived << trap << action;
    };
    const auto link = [](const QByteArray &attributes) {
        return "<a " + attributes + " style=\"display:block;height:300px;background:#c0c000\">Here</a>";
    };
    row("http link", true, link("href=\"SERVER/away.html\""), "click");
    row("https link", true, link("href=\"SECURE/away.html\""), "click");
    row("relative link", true, link("href=\"away.html\""), "click");
    row("#anchor", true, link("href=\"#question\""), "click");
    row("mailto: link", true, link("href=\"mailto:host@fixture.invalid\""), "click");
    row("link of an unknown scheme", true, link("href=\"trimbola-fixture:open\""), "click");
    row("context menu", true, link("href=\"SERVER/away.html\""), "menu");
    row("zoom", true, "", "zoom");
    row("a plain question after the zoom", true, "", "wait");
    row("form", false, "<form action=\"SERVER/form.html\"><input type=\"submit\" value=\"Send\" "
                       "style=\"width:796px;height:300px\"></form>", "click");
    row("link to a new window", false, link("href=\"SERVER/new.html\" target=\"_blank\""), "click");
    row("refresh to elsewhere", false, "<meta http-equiv=\"refresh\" content=\"0; url=SERVER/refresh.html\">", "wait");
    row("history", false, "<script>setTimeout(() => history.back(), 300);</script>", "history");
    row("script dialogs in a loop", false,
        link("href=\"SERVER/away.html\" onclick=\"window.open('SERVER/new.html')\"")
            + "<script>"
              "addEventListener('beforeunload', event => { event.preventDefault(); event.returnValue = 'Stay'; });"
              "for (let i = 0; i < 1000; ++i) alert(i);"
              "localStorage.setItem('question', 'seen'); indexedDB.open('questions');"
              "document.title = 'Asked ' + [confirm('Leave?'), prompt('Name?')].join(' ');"
              "setInterval(() => { alert('Again'); confirm('Again?'); prompt('Again?'); }, 1);"
              "fetch('SERVER/fetch', {mode: 'no-cors'}).catch(() => {});"
              "navigator.sendBeacon('SERVER/beacon', 'x');"
              "const request = new XMLHttpRequest(); request.open('GET', 'SERVER/request'); request.send();"
              "try { new WebSocket('SERVER/socket'.replace('http:', 'ws:')); } catch (error) {}"
              "</script>",
        "click");
    row("a plain question after them", true, "", "wait");
}

void TestInGame::hostilePageShowsOnlyItself()
{
    QFETCH(int, number);
    QFETCH(bool, archived);
    QFETCH(QByteArray, trap);
    QFETCH(QString, action);
    if (Form1->Button1->Visible()) {
        useDemoThemes();
        pressStart();
        expectBoard(demoThemes());
    }
    const QByteArray server = "http://127.0.0.1:" + QByteArray::number(server_.serverPort());
    const QByteArray html = hostileHtml(number, trap, server);
    writePage(number, archive(html, {}, server + "/page.html"));
    QUrl page = QUrl::fromLocalFile(QString::fromStdString(game::pagePath(number)));
    QFile handedOut(QCoreApplication::applicationDirPath() + '/' + HandedOutFile);
    handedOut.remove();
    reports_.clear();
    connections_ = 0;

    open(number);
    expectQuestion(number);
    if (!archived) {
        const QString name = QString("page%1.html").arg(number);
        writeWorkFile(name, html);
        Form2->WebBrowser1->Navigate(work_.filePath(name));
        page = QUrl::fromLocalFile(work_.filePath(name));
    }
    QString problem;
    QTRY_VERIFY2_WITH_TIMEOUT((problem = ownPageProblem(page, number, true)).isEmpty(), qPrintable(problem), 20000);

    QWidget *web = Form2->WebBrowser1->Widget();
    const QPoint trapAt = web->mapToGlobal(QPoint(400, 150));
    const QStringList pointer{"mousemove", QString::number(trapAt.x()), QString::number(trapAt.y())};
    const QString window = QString::number(Form2->Widget()->winId());
    if (action == "click") {
        QVERIFY(xdotoolDoes(pointer + QStringList{"click", "1"}));
    } else if (action == "history") {
        QVERIFY(xdotoolDoes(pointer + QStringList{"click", "8", "click", "9", "windowfocus", "--sync", window, "key",
                                                  "alt+Left", "alt+Right", "F5", "ctrl+r", "BackSpace"}));
    } else if (action == "menu") {
        QVERIFY(xdotoolDoes(pointer + QStringList{"click", "3"}));
    } else if (action == "zoom") {
        QVERIFY(xdotoolDoes(pointer + QStringList{"keydown", "ctrl", "click", "5", "click", "5", "click", "5", "keyup", "ctrl"}));
    }
    QTest::qWait(SettleMs);

    // A host may zoom into a question, and only into that one.
    problem = ownPageProblem(page, number, action != "zoom");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (action == "zoom")
        QTRY_VERIFY2_WITH_TIMEOUT(ownPageProblem(page, number, true) == "the page is not at 100 %",
                                  "Ctrl+wheel did not zoom the page within 20 s", 20000);
    if (trap.contains("alert("))
        QVERIFY2(view()->title() == "Asked true", qPrintable("the page's script stopped at its dialogs: " + view()->title()));
    QCOMPARE(connections_, 0);
    QVERIFY2(!handedOut.exists(), qPrintable("handed to another program: " + (handedOut.open(QIODevice::ReadOnly) ? handedOut.readAll() : QByteArray())));
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Playing);
    verdict(number % 6);
    QCOMPARE(reports_, QStringList());
}

// Run by CTest: the real game for the track at start-up, and the copy of this
// executable for each group of in-game cases.
class TestBadContent : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void trackAtStartUp_data();
    void trackAtStartUp();
    void pageNotAFileThenAltF4Ends_data();
    void pageNotAFileThenAltF4Ends();
    void inGame_data();
    void inGame();

private:
    QTemporaryDir gameFolder_;
};

void TestBadContent::initTestCase()
{
    QVERIFY(gameFolder_.isValid());
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), gameFolder_.filePath("trimbola")));
    QVERIFY(QDir(gameFolder_.path()).mkdir("bin"));
    QFile standIn(gameFolder_.filePath("bin/xdg-open"));
    QVERIFY(standIn.open(QIODevice::WriteOnly));
    standIn.write("#!/bin/sh\necho \"$@\" >> '" + gameFolder_.filePath(HandedOutFile).toUtf8() + "'\n");
    standIn.close();
    QVERIFY(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestBadContent::trackAtStartUp_data()
{
    // A file's bytes, or what stands in its place: "pipe", "device" or "folder".
    QTest::addColumn<QByteArray>("track");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("report");
    QTest::newRow("text named fon.mp3") << QByteArray("These are the words of a song, not its music.\r\n").repeated(100)
                                        << QString() << "This appears to be a text file.";
    QTest::newRow("empty") << QByteArray() << QString() << "Stream contains no data.";
    // None of these reaches the media system: a pipe without a writer would
    // hold the start-up before any window, the device would never end.
    const QString cannotOpen = "Cannot open file \"<folder>/fon.mp3\". ";
    QTest::newRow("a named pipe") << QByteArray() << "pipe" << cannotOpen + "Is a named pipe.";
    QTest::newRow("a link to /dev/zero") << QByteArray() << "device" << cannotOpen + "Is a device.";
    QTest::newRow("a folder") << QByteArray() << "folder" << cannotOpen + "Is a directory.";
    QFile track(TRIMBOLA_DEMO_DIR "/fon.mp3");
    QVERIFY(track.open(QIODevice::ReadOnly));
    // The media system plays the part there is: the game starts.
    QTest::newRow("the first 10 KB") << track.read(10240) << QString() << QString();
}

void TestBadContent::trackAtStartUp()
{
    QFETCH(QByteArray, track);
    QFETCH(QString, kind);
    QFETCH(QString, report);
    QTemporaryDir content;
    QVERIFY(QFile::copy(TRIMBOLA_DEMO_DIR "/tema.txt", content.filePath("tema.txt")));
    const QString path = content.filePath("fon.mp3");
    if (kind == "pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "folder") {
        QVERIFY(QDir(content.path()).mkdir("fon.mp3"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(track);
    }
    report.replace("<folder>", content.path());

    QProcess game;
    game.setProcessEnvironment(speaking());
    game.setWorkingDirectory(content.path());
    game.start(TRIMBOLA_EXECUTABLE, {});
    QVERIFY(game.waitForStarted());
    QString why;
    if (report.isEmpty()) {
        const QString board = waitForWindow(game, "Тримбола", why);
        QVERIFY2(!board.isEmpty(), qPrintable(why));
        QVERIFY(xdotool({"search", "--onlyvisible", "--name", "^Application Error$"}).isEmpty());
        QCOMPARE(exitCodeAfterKey(game, board, "alt+F4"), 0);
        return;
    }

    const QString box = waitForWindow(game, "Application Error", why);
    QVERIFY2(!box.isEmpty(), qPrintable(why));
    QVERIFY(xdotool({"search", "--onlyvisible", "--name", "^Тримбола$"}).isEmpty());
    QCOMPARE(exitCodeAfterKey(game, box, "Return"), 1);
    const QString output = QString::fromUtf8(game.readAllStandardError());
    QVERIFY2(output.contains("Exception EMCIDeviceError in module trimbola.\n\n" + report), qPrintable(output));
}

void TestBadContent::pageNotAFileThenAltF4Ends_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a device") << "device";
    QTest::newRow("a folder") << "folder";
}

// The real game with t1v1.mht that is no file: its question opens, and
// Alt+F4 ends the game at once, with nothing left reading the page.
void TestBadContent::pageNotAFileThenAltF4Ends()
{
    QFETCH(QString, kind);
    QTemporaryDir content;
    for (const char *name : {"tema.txt", "fon.mp3"})
        QVERIFY(QFile::copy(QString(TRIMBOLA_DEMO_DIR "/") + name, content.filePath(name)));
    const QString page = content.filePath("t1v1.mht");
    if (kind == "pipe")
        QCOMPARE(mkfifo(QFile::encodeName(page).constData(), 0600), 0);
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", page));
    else
        QVERIFY(QDir().mkpath(page));

    QProcess game;
    game.setProcessEnvironment(speaking());
    game.start(TRIMBOLA_EXECUTABLE, {content.path()});
    QVERIFY(game.waitForStarted());
    QString why;
    const QString board = waitForWindow(game, "Тримбола", why);
    QVERIFY2(!board.isEmpty(), qPrintable(why));
    // The start button, then the first theme's 100 (the e2e test's points),
    // again until the question opens: the board may not take the first click.
    // A deadline far above a question's second, for a busy machine.
    QString question;
    const QDeadlineTimer deadline(60000);
    while (question.isEmpty() && !deadline.hasExpired()) {
        xdotool({"mousemove", "--sync", "960", "1050", "click", "1"});
        QTest::qWait(1000);
        xdotool({"mousemove", "--sync", "475", "85", "click", "1"});
        question = waitForWindow(game, "Вопрос", why, 3000);
        QVERIFY2(game.state() == QProcess::Running, qPrintable(why));
    }
    QVERIFY2(!question.isEmpty(), "the question window did not open within 60 s");
    QTest::qWait(1000);
    QVERIFY2(game.state() == QProcess::Running, qPrintable("on the question, " + howItEnded(game)));
    // Alt+F4 on the question dismisses it, on the board ends the game.
    xdotool({"windowfocus", "--sync", question});
    xdotool({"key", "alt+F4"});
    QTest::qWait(500);
    xdotool({"windowfocus", "--sync", board});
    xdotool({"key", "alt+F4"});
    QVERIFY2(game.waitForFinished(10000), "the game was still running 10 s after Alt+F4");
    QVERIFY2(game.exitStatus() == QProcess::NormalExit && game.exitCode() == 0, qPrintable(howItEnded(game)));
}

void TestBadContent::inGame_data()
{
    QTest::addColumn<QStringList>("cases");
    QTest::newRow("theme file at the title screen, then a theme of 100 MB")
        << QStringList{"badThemeFileKeepsTheTitleScreen", "hugeThemeLineIsClipped"};
    QTest::newRow("track deleted during the run") << QStringList{"trackDeletedDuringTheRun"};
    QTest::newRow("truncated track") << QStringList{"truncatedTrackPlaysItsPart"};
    QTest::newRow("a million theme lines, then bad pages")
        << QStringList{"millionThemeLinesShowTheFirstFive", "badPageShowsAndTheGameGoesOn"};
    QTest::newRow("hostile pages") << QStringList{"hostilePageShowsOnlyItself"};
}

void TestBadContent::inGame()
{
    QFETCH(QStringList, cases);
    const QString logPath = gameFolder_.filePath("log.txt");
    QFile::remove(logPath);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", gameFolder_.filePath("bin") + ':' + environment.value("PATH"));
    environment.insert("HOME", home.path());
    for (const char *name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "BROWSER", "DEFAULT_BROWSER"})
        environment.remove(name);
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(gameFolder_.filePath("trimbola"), QStringList{InGameOption, "-o", logPath + ",txt"} + cases);
    QVERIFY(copy.waitForStarted());
    const bool finished = copy.waitForFinished(GroupTimeoutMs);
    if (!finished) {
        copy.kill();
        copy.waitForFinished();
    }
    // The copy's own report, without the engine's and the media system's chatter.
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString &line : QString::fromUtf8(log.readAll()).split('\n')) {
        static const QRegularExpression ours("^(PASS|FAIL!|SKIP|Totals|QINFO  : TestInGame::(?!initTestCase)|   )");
        if (ours.match(line).hasMatch())
            qInfo().noquote() << "  " + line;
    }
    QVERIFY2(finished, "the game hung");
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    // The engine kept nothing of the pages in the host's home: no cache,
    // cookies, history or storage of a script's (it may leave empty folders).
    QStringList kept;
    for (QDirIterator file(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); file.hasNext();) {
        const QString path = file.next();
        if (path.contains("QtWebEngine") || path.contains("trimbola"))
            kept << path;
    }
    QVERIFY2(kept.isEmpty(), qPrintable(kept.join(", ")));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], InGameOption) == 0) {
        argv[1] = argv[0];
        return runVclTests<TestInGame>(--argc, ++argv);
    }
    QCoreApplication application(argc, argv);
    TestBadContent test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_badcontent.moc"
