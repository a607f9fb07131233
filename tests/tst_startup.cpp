/*
 * Starts the game inside the test process on two offscreen screens and plays a question, reading
 * what the host's window says after each step. main writes the screen configuration and names the
 * platform before Qt's application exists. Each case then gets a TApplication from init, calls
 * startGame, shows Form1 and clicks its way on; cleanup takes the application down again. The
 * current directory is shared by the whole process: startGame moves it to the content folder, and
 * the answers are looked for there.
 */
#include "HostWindow.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"

#include "QuestionPageArea.h"
#include "TApplication.h"
#include "TButton.h"
#include "TImage.h"
#include "TPanel.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A laptop beside a projector, as Qt's offscreen platform shows them.
constexpr char Screens[] = R"({"screens": [
  {"name": "LAPTOP", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "PROJECTOR", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

// These two repeat the numbers in Screens and must change with them.
const QRect Laptop(0, 0, 1280, 720);
const QRect Projector(1280, 0, 1920, 1080);

// Goes by title and visibility, so a hidden host window counts as none and gives null.
QWidget *hostWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() == "Тримбола: ведущий" && window->isVisible())
            return window;
    }
    return nullptr;
}

// All that a host window says.
QString textOf(const QWidget *window)
{
    // A null window gives an empty text, so a check for some words fails with a message where it
    // would otherwise crash.
    QStringList texts;
    if (window) {
        for (const QLabel *label : window->findChildren<QLabel *>())
            texts << label->text();
    }
    return texts.join('\n');
}

} // namespace

// The game started as the entry point starts it, on two screens, in a copy of
// the demo. Every case starts a game of its own, as a run of the program does.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boardAndQuestionOnTheChosenScreen();
    void hostWindowWithoutTheAnswers_data();
    void hostWindowWithoutTheAnswers();

private:
    // One copy of the demo serves all the cases, which only read from it.
    QTemporaryDir content_;
    std::unique_ptr<TApplication> application_;
};

void TestStartup::initTestCase()
{
    // Two screens prove that Qt took up the configuration written by main; the positions checked
    // later rest on it.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    for (const QString &name : QDir(TRIMBOLA_DEMO_DIR).entryList({"*.mht", "tema.txt", "fon.mp3", "answers.json"}, QDir::Files))
        QVERIFY(QFile::copy(TRIMBOLA_DEMO_DIR "/" + name, content_.filePath(name)));
}

void TestStartup::init()
{
    application_ = std::make_unique<TApplication>();
}

void TestStartup::cleanup()
{
    // Form1 and Form2 are globals and would keep the last case's addresses after the application
    // has gone, so they are cleared for the next case.
    application_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

// The board on the projector, the host's window on the laptop, as a host
// starts a game night.
void TestStartup::boardAndQuestionOnTheChosenScreen()
{
    // The list begins with the program's name, as argv does. The case goes on only if startGame
    // gives no value back.
    QCOMPARE(startGame({"trimbola", "--screen", "2", "--host-screen", "1", content_.path()}), std::nullopt);
    QCOMPARE(QDir::currentPath(), QDir(content_.path()).canonicalPath());
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
    QCOMPARE(Form1->Widget()->geometry(), Projector);
    QCOMPARE(Form1->Widget()->screen()->name(), QString("PROJECTOR"));
    QVERIFY(hostWindow());
    QVERIFY2(Laptop.contains(hostWindow()->geometry().center()), "the host window is not on the laptop's screen");
    QCOMPARE(hostWindow()->screen()->name(), QString("LAPTOP"));
    QVERIFY(textOf(hostWindow()).contains("Player 1: 0     Player 2: 0     Player 3: 0"));

    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    QVERIFY(textOf(hostWindow()).contains("Вокруг света:  100 200 300 400 500"));
    QTest::mouseClick(cellOf(1)->Widget(), Qt::LeftButton);
    QVERIFY(Form2->Visible());
    const QRect client(0, 0, game::QuestionWindowClient.width, game::QuestionWindowClient.height);
    // Moving the client by the difference of the centres centres it on the projector. QRect counts
    // its right edge as x + width - 1, so that centre is (1280 + 3199) / 2 = 2239 across and 1079
    // / 2 = 539 down, rounded as whole pixels.
    QCOMPARE(Form2->Widget()->geometry(), client.translated(Projector.center() - client.center()));
    QVERIFY2(textOf(hostWindow()).contains("Question up: Вокруг света, 100\n\nФлаг какой страны на картинке?\n\nAnswer: Италии"),
             qPrintable(textOf(hostWindow())));
    // This click must close the question and give player 1 its 100. The host's text then has to
    // change in three places: the score, the price now shown as --, and the answer, which must be
    // gone.
    QTest::mouseClick(Form2->Image1->Widget(), Qt::LeftButton);
    QVERIFY(!Form2->Visible());
    QVERIFY2(textOf(hostWindow()).contains("Player 1: 100     Player 2: 0     Player 3: 0"), qPrintable(textOf(hostWindow())));
    QVERIFY2(textOf(hostWindow()).contains("Вокруг света:   --  200 300 400 500"), qPrintable(textOf(hostWindow())));
    QVERIFY(!textOf(hostWindow()).contains("Италии"));
    QVERIFY(textOf(hostWindow()).contains("No question is up."));
    // The board kept the focus the host window never takes.
    QCOMPARE(QApplication::activeWindow(), Form1->Widget());
}

void TestStartup::hostWindowWithoutTheAnswers_data()
{
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QString>("said");
    // An empty array stands for no file at all: the case writes answers.json only when there is
    // something to put in it.
    QTest::newRow("no answers.json") << QByteArray() << "The answers are not in the folder (no answers.json): theme and price only.";
    // The object is never closed. The expected text stops at the colon because the parser's own
    // words follow.
    QTest::newRow("not JSON") << QByteArray("{\"trimbola-answers\": 1,") << "answers.json cannot be read (not JSON: ";
    QTest::newRow("a later version") << QByteArray(R"({"trimbola-answers": 2, "themes": []})")
                                     << "answers.json cannot be read (no \"trimbola-answers\": 1 at its top)";
    QTest::newRow("four themes") << QByteArray(R"({"trimbola-answers": 1, "themes": [{}, {}, {}, {}]})")
                                 << "answers.json cannot be read (\"themes\" has 4 themes, not 5)";
}

// A folder whose pages were saved by other means: theme and price only.
void TestStartup::hostWindowWithoutTheAnswers()
{
    QFETCH(QByteArray, answers);
    QFETCH(QString, said);
    QCOMPARE(startGame({"trimbola", "--screen", "2", content_.path()}), std::nullopt);
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);

    QTemporaryDir folder;
    if (!answers.isEmpty()) {
        QFile file(folder.filePath("answers.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(answers);
    }
    // Has to come after startGame, which enters the content folder itself, and before the
    // HostWindow is made, so that it meets this folder's answers.json or none.
    QVERIFY(QDir::setCurrent(folder.path()));
    // Declared after folder and local to the case, so it is destroyed before the folder is removed
    // and before cleanup resets the application.
    auto host = std::make_unique<HostWindow>(nullptr, QGuiApplication::screens().at(0));
    host->showForHost();
    QTest::mouseClick(cellOf(2)->Widget(), Qt::LeftButton);
    QVERIFY(Form2->Visible());
    QVERIFY2(textOf(host->widget()).contains("Question up: Вокруг света, 200\n\n" + said), qPrintable(textOf(host->widget())));
    // Escape closes the question without a verdict, and the remark about the answers must leave
    // the host's window with it.
    QTest::keyClick(Form2->Widget(), Qt::Key_Escape);
    QVERIFY(!Form2->Visible());
    QVERIFY(!textOf(host->widget()).contains(said));
}

int main(int argc, char *argv[])
{
    // Declared first and so destroyed last: the configuration file stays in place as long as Qt's
    // application lives.
    QTemporaryDir dir;
    QFile file(dir.filePath("screens.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(Screens) < 0)
        return 1;
    // Closing writes out what is still buffered, so Qt finds the whole file.
    file.close();
    // Must be set before QApplication is constructed, because that is when Qt picks its platform
    // and reads the screens.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
    // Each case makes its own application object, so this main makes only Qt's.
    PrepareProgram();
    QApplication qt(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
