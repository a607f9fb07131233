/*
 * Plays the quiz from title screen to verdict by clicking and pressing keys on its real windows,
 * then reads back captions, visibility, page colours and the music's state. Each case starts with
 * new Form1 and Form2 objects; startGame writes the themes and builds the board, open clicks a
 * cell, and expectQuestion waits until that cell's page is on view with the music playing. Scores
 * live in the three label captions, which the cases both set and read. The working directory and
 * the pages are shared by all cases, while the forms and the reports are not.
 */
#include "Fixtures.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Xdotool.h"

#include "QuestionPageArea.h"
#include "Rules.h"
#include "TApplication.h"
#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TMediaPlayer.h"
#include "TPanel.h"
#include "TStringList.h"
#include "TWebBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <memory>

namespace {

// Seven lines, with a byte order mark and spaces kept around the first theme.
constexpr char GoodThemes[] = "\xEF\xBB\xBF  География \r\nКосмос\r\nКино\r\nЕда\r\nЗвери\r\nШестая\r\nСедьмая\r\n";
// The question window, centred on the 1920 x 1080 screen.
const QPoint QuestionPlace((1920 - game::QuestionWindowClient.width) / 2,
                           (1080 - game::QuestionWindowClient.height) / 2);
// Scores some way into a game, so that a change shows in every one of them.
const QStringList ScoresUnderWay{"-200", "100", "-400"};

// How a host closes a question without a verdict.
enum class Dismissal { StripDoubleClick, AltF4, Escape };

// Reads one pixel, in the control's own coordinates, from a fresh rendering of its widget. Each
// call renders anew, so repeated calls can follow a page as it loads.
QColor colourAt(TControl *control, QPoint point)
{
    return control->Widget()->grab().toImage().pixelColor(point);
}

// Listed in player order, so player n is entry n - 1.
QStringList scores()
{
    return {Form1->Label1->Caption(), Form1->Label2->Caption(), Form1->Label3->Caption()};
}

} // namespace

// Lets the enum travel through a test data table and QFETCH. It stands outside the unnamed
// namespace because the macro specialises a Qt template, which must be done at global scope.
Q_DECLARE_METATYPE(Dismissal)

// The whole game through its real windows, music and pages, under Xvfb at
// 1920 x 1080. The working directory holds the theme file and the track; the
// pages lie beside this test's executable, as beside the game's. Every case
// has a game of its own, from its title screen, as a new run of the program
// has it.
class TestGame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void titleScreen();
    void missingThemeFileKeepsTheTitleScreen();
    void shortThemeFileKeepsTheTitleScreen();
    void startBuildsTheBoard();
    void themeCellDoesNothing();
    void priceOpensItsQuestion();
    void verdictsScore();
    void dismissalScoresNothing_data();
    void dismissalScoresNothing();
    void otherPriceWhileAQuestionIsUp();
    void nextPageNeverShowsThePreviousOne();
    void keysScoreLikeTheButtons_data();
    void keysScoreLikeTheButtons();
    void keyWithoutAQuestionDoesNothing();
    void burstCountsItsFirstEventOnly_data();
    void burstCountsItsFirstEventOnly();

private:
    void writeThemes(const QByteArray &bytes);
    void startGame(const QStringList &startScores = {"0", "0", "0"});
    void open(int number);
    void expectQuestion(int number);

    // Shared by all cases, so a theme file written by one is still there for the next. It is
    // deleted when the test object goes.
    QTemporaryDir work_;
    QString savedDir_;
    // Paths of the pages written beside the executable. They lie outside the temporary directory,
    // so cleanupTestCase has to remove them one by one.
    QStringList pages_;
    QStringList reports_;
    std::unique_ptr<TApplication> application_;
};

// The current directory is saved before it is changed, and the change comes last, after the track
// and the pages are in place. If a check fails here, Qt Test runs none of the cases.
void TestGame::initTestCase()
{
    QVERIFY(work_.isValid());
    QVERIFY(QFile::copy(TRIMBOLA_DEMO_DIR "/fon.mp3", work_.filePath("fon.mp3")));
    QVERIFY(writeBoardPages(QCoreApplication::applicationDirPath(), pages_));
    savedDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work_.path()));
}

// Both forms exist before Form1 is shown, and Form2 stays hidden: its player already provides the
// title music, and a start resets that player.
void TestGame::init()
{
    reports_.clear();
    application_ = std::make_unique<TApplication>();
    application_->OnException = [this](const QString &caption, const QString &text) { reports_ << caption + " | " + text; };
    application_->CreateForm(Form1);
    application_->CreateForm(Form2);
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
}

// Form1 and Form2 are globals that the game's code reaches as well, so they are cleared with the
// application object and filled again by the next init.
void TestGame::cleanup()
{
    application_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

// Going back to the saved directory also takes the process out of the temporary one before that is
// deleted.
void TestGame::cleanupTestCase()
{
    for (const QString &page : pages_)
        QFile::remove(page);
    QDir::setCurrent(savedDir_);
}

// Opening for writing alone empties an earlier file. The file is closed on return, so the bytes
// are on disk before the caller clicks the start button.
void TestGame::writeThemes(const QByteArray &bytes)
{
    QFile file(work_.filePath("tema.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The board built from good themes, with these scores on it.
void TestGame::startGame(const QStringList &startScores)
{
    writeThemes(GoodThemes);
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    QCOMPARE(reports_, QStringList());
    QVERIFY(cellOf(game::cellNumber(game::Rows - 1, game::Columns - 1)));
    Form1->Label1->SetCaption(startScores[0]);
    Form1->Label2->SetCaption(startScores[1]);
    Form1->Label3->SetCaption(startScores[2]);
}

// Only clicks: whether a question opens is left to the caller, as a theme cell, or a price clicked
// while a question is up, must open none.
void TestGame::open(int number)
{
    TPanel *panel = cellOf(number);
    QVERIFY(panel);
    QTest::mouseClick(panel->Widget(), Qt::LeftButton);
}

// Holds for a question that has just opened, and also for one that must have survived a stray
// click. The cell clicked is remembered in Form1->id and hidden at once, while the page loads in
// its own time and is waited for.
void TestGame::expectQuestion(int number)
{
    QVERIFY(Form2->Visible());
    // Looked at first: the page may take a while on a busy machine, while the music plays on.
    QVERIFY2(Form2->MediaPlayer1->Position() < 2000, "the music did not start from its start");
    QCOMPARE(Form1->id, cellOf(number));
    QVERIFY(!cellOf(number)->Visible());
    QTRY_COMPARE(Form2->WebBrowser1->LocationURL(), QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + '/' + QString::fromStdString(game::pageName(number))).toString());
    // The address alone does not prove that anything has been drawn, so a pixel near the page's
    // left edge must also take the colour that belongs to this cell.
    QTRY_VERIFY2(near(colourAt(Form2->WebBrowser1, {5, 400}), pageColour(number)), "the question's page is not on view");
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Playing);
    QCOMPARE(QPoint(Form2->Left(), Form2->Top()), QuestionPlace);
}

void TestGame::titleScreen()
{
    QVERIFY(Form1->Image1->Visible());
    QVERIFY(!Form1->Image1->Picture().isNull());
    QCOMPARE(Form1->Button1->Caption(), QString("Начать игру"));
    for (TLabel *label : {Form1->Label1, Form1->Label2, Form1->Label3})
        QCOMPARE(label->Caption(), QString("0"));
    QCOMPARE(Form1->ClientWidth(), 1920);
    QCOMPARE(Form1->ClientHeight(), 1080);
    // The title music comes from the question form's player, although that form is not shown.
    QTRY_COMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Playing);
    QVERIFY(!Form2->Visible());
}

void TestGame::missingThemeFileKeepsTheTitleScreen()
{
    // The directory outlives each case, so a file left by another case has to go first.
    QFile::remove(work_.filePath("tema.txt"));
    // The number of components is compared after the failed start: an equal count shows that no
    // cell was left on the form.
    const int components = Form1->ComponentCount();
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    QCOMPARE(reports_, QStringList({Application->Title() + " | Cannot open file \"" + work_.filePath("tema.txt") + "\". No such file or directory."}));
    QVERIFY(Form1->Button1->Visible());
    QVERIFY(Form1->Image1->Visible());
    QCOMPARE(Form1->ComponentCount(), components);
    // The music was reset before the file was read, as a start does.
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    QCOMPARE(Form2->MediaPlayer1->Position(), 0);
}

void TestGame::shortThemeFileKeepsTheTitleScreen()
{
    // Three lines serve rows 0 to 2; row 3 asks for index 3, which is the number in the report. As
    // in the case of the missing file, the failed start must leave neither cells behind nor the
    // title screen hidden.
    writeThemes("\xEF\xBB\xBFОдин\r\nДва\r\nТри\r\n");
    const int components = Form1->ComponentCount();
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    QCOMPARE(reports_, QStringList({Application->Title() + " | List index out of bounds (3)"}));
    QVERIFY(Form1->Button1->Visible());
    QVERIFY(Form1->Image1->Visible());
    QCOMPARE(Form1->ComponentCount(), components);
}

void TestGame::startBuildsTheBoard()
{
    writeThemes(GoodThemes);
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    QCOMPARE(reports_, QStringList());
    QVERIFY(!Form1->Button1->Visible());
    QVERIFY(!Form1->Image1->Visible());
    // All seven lines are kept, though the board has rows for the first five only.
    QCOMPARE(Form1->bases->Count(), 7);

    // The first theme keeps its two leading spaces and its trailing one, while the byte order mark
    // is gone.
    const QStringList themes{"  География ", "Космос", "Кино", "Еда", "Звери"};
    for (int row = 0; row < game::Rows; ++row) {
        for (int column = 0; column < game::Columns; ++column) {
            // Cells are numbered row by row, six to a row: row 2, column 1 is number 13, placed at
            // (320, 360).
            const int number = game::cellNumber(row, column);
            TPanel *panel = cellOf(number);
            QVERIFY(panel);
            // Cells repeat every 320 by 180 pixels but measure 310 by 170, which leaves a gap of
            // 10 to the right and below. The next check asks the widget for the same rectangle, so
            // the panel's values and the real window cannot drift apart.
            QCOMPARE(QRect(panel->Left(), panel->Top(), panel->Width(), panel->Height()), QRect(column * 320, row * 180, 310, 170));
            QCOMPARE(panel->Widget()->geometry(), QRect(column * 320, row * 180, 310, 170));
            // Column 0 holds the themes, which have no click handler; columns 1 to 5 hold the
            // prices 100 to 500.
            if (column == 0) {
                QCOMPARE(panel->Caption(), themes[row]);
                QCOMPARE(panel->Font().Height(), -16);
                QCOMPARE(panel->Font().Color(), clYellow);
                QVERIFY(!panel->OnClick);
            } else {
                QCOMPARE(panel->Caption(), QString::number(column * 100));
                QCOMPARE(panel->Font().Height(), -80);
                QCOMPARE(panel->Font().Color(), clBlue);
                QVERIFY(bool(panel->OnClick));
            }
            QCOMPARE(panel->Font().Name(), QString("Tahoma"));
            QVERIFY(!panel->Font().Bold());
        }
    }
    // Five rows of 180 end at 900, and the score strip fills the remaining 180 down to 1080. Each
    // score has a third of the width, 1920 / 3 = 640.
    QCOMPARE(Form1->Panel1->Height(), 180);
    QCOMPARE(Form1->Panel1->Top(), 900);
    QCOMPARE(Form1->Label1->Width(), 640);
    QCOMPARE(Form1->Label3->Width(), 640);
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);

    // What the room sees: a blue price on the black board, a yellow theme.
    const QImage screen = Form1->Widget()->grab().toImage();
    // Searches an area for one matching pixel, since where the strokes of the letters fall depends
    // on the font. QRect's bottom and right belong to the rectangle, hence the <= in both loops.
    const auto hasColour = [&screen](QRect area, QColor colour) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (near(screen.pixelColor(x, y), colour))
                    return true;
        return false;
    };
    QVERIFY(hasColour(QRect(320, 0, 310, 170), Qt::blue));
    QVERIFY(hasColour(QRect(0, 180, 310, 170), Qt::yellow));
    // x = 315 lies in the gap between the first cell, which ends at 309, and the second, which
    // begins at 320.
    QVERIFY(near(screen.pixelColor(315, 5), Qt::black));
}

// Cell 12 is row 2, column 0, a theme. Form1->id staying null shows that the click did not even
// select the cell.
void TestGame::themeCellDoesNothing()
{
    startGame();
    open(12);
    QVERIFY(!Form2->Visible());
    QVERIFY(cellOf(12)->Visible());
    QCOMPARE(Form1->id, nullptr);
}

void TestGame::priceOpensItsQuestion()
{
    startGame();
    open(13);
    expectQuestion(13);
    // Image3 is the "right" verdict for player 2: cell 13 costs 100, so the score goes from 0 to
    // 100. The cell stays hidden afterwards, so the same question cannot be opened twice.
    QTest::mouseClick(Form2->Image3->Widget(), Qt::LeftButton);
    QVERIFY(!Form2->Visible());
    QCOMPARE(Form1->Label2->Caption(), QString("100"));
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    QCOMPARE(Form2->MediaPlayer1->Position(), 0);
    QVERIFY(!cellOf(13)->Visible());
}

// Three questions in one game, to show that scores add up and may fall below zero. Player 3 loses
// 400 on cell 4; player 1 loses 500 on cell 29, then wins 300 on cell 3, ending at -200. Player
// 2's 100 is never touched.
void TestGame::verdictsScore()
{
    startGame({"0", "100", "0"});
    open(4);
    expectQuestion(4);
    QTest::mouseClick(Form2->Image6->Widget(), Qt::LeftButton);
    QCOMPARE(Form1->Label3->Caption(), QString("-400"));

    open(29);
    expectQuestion(29);
    QTest::mouseClick(Form2->Image2->Widget(), Qt::LeftButton);
    QCOMPARE(Form1->Label1->Caption(), QString("-500"));
    open(3);
    expectQuestion(3);
    QTest::mouseClick(Form2->Image1->Widget(), Qt::LeftButton);
    QCOMPARE(Form1->Label1->Caption(), QString("-200"));
    QCOMPARE(Form1->Label2->Caption(), QString("100"));
    QCOMPARE(Form1->Label3->Caption(), QString("-400"));
}

// Each row uses a different cell, and with starting scores other than zero a score wrongly added,
// taken off or reset would show.
void TestGame::dismissalScoresNothing_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<Dismissal>("dismissal");
    QTest::newRow("double click on the strip") << 2 << Dismissal::StripDoubleClick;
    QTest::newRow("Alt+F4") << 20 << Dismissal::AltF4;
    QTest::newRow("Escape") << 15 << Dismissal::Escape;
}

void TestGame::dismissalScoresNothing()
{
    QFETCH(int, cell);
    QFETCH(Dismissal, dismissal);
    startGame(ScoresUnderWay);
    open(cell);
    expectQuestion(cell);
    // Qt matches shortcuts only in the active window, so the keys wait for the question to become
    // active.
    QVERIFY(QTest::qWaitForWindowActive(Form2->Widget()));
    switch (dismissal) {
    case Dismissal::StripDoubleClick:
        QTest::mouseDClick(Form2->Panel1->Widget(), Qt::LeftButton, {}, QPoint(200, 25));
        break;
    case Dismissal::AltF4:
        QTest::keyClick(Form2->Widget(), Qt::Key_F4, Qt::AltModifier);
        break;
    case Dismissal::Escape:
        QTest::keyClick(Form2->Widget(), Qt::Key_Escape);
        break;
    }
    QVERIFY(!Form2->Visible());
    QVERIFY(Form1->Visible());
    QVERIFY(!cellOf(cell)->Visible());
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    QCOMPARE(Form2->MediaPlayer1->Position(), 0);
    QCOMPARE(scores(), ScoresUnderWay);
}

void TestGame::otherPriceWhileAQuestionIsUp()
{
    startGame(ScoresUnderWay);
    open(9);
    expectQuestion(9);
    // Cell 10 lies beside the question window and still takes clicks.
    open(10);
    // The same checks again: the selected cell, the page and the place of the window must all
    // still be those of cell 9, and the music must not have stopped.
    expectQuestion(9);
    QVERIFY(cellOf(10)->Visible());
    QTest::mouseClick(Form2->Image1->Widget(), Qt::LeftButton);
    // Cell 9 costs 300, so -200 becomes 100. Had the click on cell 10 changed the selection, its
    // 400 would have given 200.
    QCOMPARE(Form1->Label1->Caption(), QString("100"));
    QVERIFY(cellOf(10)->Visible());
}

void TestGame::nextPageNeverShowsThePreviousOne()
{
    startGame({"100", "100", "-400"});
    open(25);
    expectQuestion(25);
    // A page hidden before its picture was drawn can still show again as the next question opens, which
    // the cover does not yet keep out; so the verdict waits for the picture.
    QTRY_VERIFY2(near(colourAt(Form2->WebBrowser1, {100, 100}), Qt::magenta), "the first page's picture is not on view");
    // Closes the first question as wrong for player 2: 100 - 100 = 0, which is checked at the end.
    QTest::mouseClick(Form2->Image4->Widget(), Qt::LeftButton);

    const QColor previous = pageColour(25), next = pageColour(26);
    // expectQuestion is not used here, because it waits for the right colour and would pass over a
    // brief sight of the old page. The loop looks at once, before the event loop has turned, and
    // then about every 5 ms. Colours other than the old page's are allowed until the new page
    // appears; after 500 looks without it the case fails.
    open(26);
    bool shown = false;
    for (int frame = 0; frame < 500 && !shown; ++frame) {
        const QColor seen = colourAt(Form2->WebBrowser1, {5, 400});
        QVERIFY2(!near(seen, previous), qPrintable(QString("the previous page was on view in frame %1").arg(frame)));
        shown = near(seen, next);
        QTest::qWait(5);
    }
    QVERIFY(shown);
    // Image5 is the "right" verdict for player 3, and cell 26 costs 200: -400 + 200 = -200.
    QTest::mouseClick(Form2->Image5->Widget(), Qt::LeftButton);
    QCOMPARE(Form1->Label2->Caption(), QString("0"));
    QCOMPARE(Form1->Label3->Caption(), QString("-200"));
}

// Odd keys mean right and even keys wrong, two for each player in turn. The changes are written
// out rather than taken from game::price, so that an error in the price rule shows as well: cell 5
// costs 500, cell 14 costs 200.
void TestGame::keysScoreLikeTheButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("player");
    QTest::addColumn<int>("change");
    QTest::newRow("1: player 1 right") << int(Qt::Key_1) << 1 << 1 << 100;
    QTest::newRow("2: player 1 wrong") << int(Qt::Key_2) << 5 << 1 << -500;
    QTest::newRow("3: player 2 right") << int(Qt::Key_3) << 7 << 2 << 100;
    QTest::newRow("4: player 2 wrong") << int(Qt::Key_4) << 8 << 2 << -200;
    QTest::newRow("5: player 3 right") << int(Qt::Key_5) << 11 << 3 << 500;
    QTest::newRow("6: player 3 wrong") << int(Qt::Key_6) << 14 << 3 << -200;
}

void TestGame::keysScoreLikeTheButtons()
{
    QFETCH(int, key);
    QFETCH(int, cell);
    QFETCH(int, player);
    QFETCH(int, change);
    startGame(ScoresUnderWay);
    QStringList expected = scores();
    // Only the named player's entry changes, so comparing the whole list also catches points given
    // to someone else. Key 2 on cell 5, for example, must turn -200 into -700 and leave 100 and
    // -400 alone.
    expected[player - 1] = QString::number(expected[player - 1].toInt() + change);
    open(cell);
    expectQuestion(cell);
    QVERIFY(QTest::qWaitForWindowActive(Form2->Widget()));
    QTest::keyClick(Form2->Widget(), Qt::Key(key));
    QVERIFY(!Form2->Visible());
    QCOMPARE(scores(), expected);
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    QCOMPARE(Form2->MediaPlayer1->Position(), 0);
}

// The keys go to the board itself. They must neither score, nor open a question, nor close the
// main form, as Escape does with the question window.
void TestGame::keyWithoutAQuestionDoesNothing()
{
    startGame(ScoresUnderWay);
    const QStringList before = scores();
    const int components = Form1->ComponentCount();
    QVERIFY(QTest::qWaitForWindowActive(Form1->Widget()));
    for (Qt::Key key : {Qt::Key_1, Qt::Key_6, Qt::Key_Escape})
        QTest::keyClick(Form1->Widget(), key);
    QVERIFY(!Form2->Visible());
    QVERIFY(Form1->Visible());
    QCOMPARE(scores(), before);
    QCOMPARE(Form1->ComponentCount(), components);
}

void TestGame::burstCountsItsFirstEventOnly_data()
{
    QTest::addColumn<int>("cell");
    // Keys for xdotool to press, or else clicks on these verdict buttons.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("buttons");
    // What the first event alone does: the player scored (0 for none), and
    // whether the price is added.
    QTest::addColumn<int>("player");
    QTest::addColumn<bool>("adds");
    // In each row the later events would score if they came alone, so a second one getting through
    // shows. In "3 3", player 2 must go from 100 to 200; counting both presses would give 300.
    QTest::newRow("Escape 1") << 16 << QStringList{"Escape", "1"} << QList<int>() << 0 << false;
    QTest::newRow("Alt+F4 5") << 17 << QStringList{"alt+F4", "5"} << QList<int>() << 0 << false;
    QTest::newRow("3 3") << 19 << QStringList{"3", "3"} << QList<int>() << 2 << true;
    QTest::newRow("1 3 5") << 21 << QStringList{"1", "3", "5"} << QList<int>() << 1 << true;
    QTest::newRow("two verdict clicks while the game is busy") << 22 << QStringList() << QList<int>{2, 6} << 1 << false;
}

// Real input, sent while the game's thread is held (by xdotool's run and
// then some), arrives all at once, as a host's burst or clicks made while the
// game was busy do.
void TestGame::burstCountsItsFirstEventOnly()
{
    QFETCH(int, cell);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, buttons);
    QFETCH(int, player);
    QFETCH(bool, adds);
    startGame(ScoresUnderWay);
    QStringList expected = scores();
    if (player > 0)
        expected[player - 1] = QString::number(expected[player - 1].toInt() + (adds ? 1 : -1) * game::price(cell));
    open(cell);
    expectQuestion(cell);
    QVERIFY(QTest::qWaitForWindowActive(Form2->Widget()));

    // xdotool types into whichever window has the X focus, so the burst first gives it to the
    // question window and waits until that has happened.
    QStringList burst{"windowfocus", "--sync", QString::number(Form2->Widget()->winId())};
    // 20 ms apart, or a key pressed again would pass for the key's own
    // repeat; the game's thread is held all the while, so they arrive at once.
    for (const QString &key : keys)
        burst << "key" << "--delay" << "0" << key << "sleep" << "0.02";
    for (const int button : buttons) {
        const auto *image = dynamic_cast<TImage *>(Form2->FindComponent(QString("Image%1").arg(button)));
        QVERIFY(image);
        // xdotool moves the pointer in screen coordinates, so the button's centre is converted
        // from the widget's own.
        const QPoint centre = image->Widget()->mapToGlobal(image->Widget()->rect().center());
        burst << "mousemove" << QString::number(centre.x()) << QString::number(centre.y()) << "click" << "1" << "sleep" << "0.2";
    }
    QVERIFY(xdotoolDoes(burst));
    // Sleeps without turning the event loop, unlike QTest::qWait, so nothing is handled yet and
    // all the input is waiting when the next line lets Qt run.
    QThread::msleep(300);

    QTRY_VERIFY(!Form2->Visible());
    // Whatever came after the first event has arrived by now.
    QTest::qWait(500);
    // Checked again after the wait, since a late event could have reopened the question or scored
    // once more.
    QVERIFY(!Form2->Visible());
    QCOMPARE(scores(), expected);
    QCOMPARE(Form2->MediaPlayer1->Mode(), TMPModes::Stopped);
    QCOMPARE(Form2->MediaPlayer1->Position(), 0);
}

// Each case makes its own application object, so this main makes only Qt's.
int main(int argc, char *argv[])
{
    PrepareProgram();
    // Made before the test object, whose cases create widgets, and destroyed after it.
    QApplication qt(argc, argv);
    TestGame test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_game.moc"
