/*
 * Exercises form windows and the application object against a real display: title and report text,
 * placement, showing, closing and the input a closed form ignores. Qt Test wraps each case in init
 * and cleanup, which build and destroy one application object with a maximised main form and a
 * second form centred on it. The cases drive the second form through Show and Close, then compare
 * what the form says of itself with what its Qt widget reports. Errors raised inside event
 * handlers arrive through OnException and are collected as text for the cases to compare.
 */
#include "Exception.h"
#include "QuestionPageArea.h"
#include "TApplication.h"
#include "TForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QJsonValue>
#include <QScreen>
#include <QTest>

#include <memory>

// CentredPlace halves what this size leaves of the screen: a client 1000 wide, for instance, would
// start at x = 460. With no window manager there is no frame to add, so client size and frame
// corner can be used together.
constexpr game::AreaSize Client = game::QuestionWindowClient;
// A form of the question window's client size, centred on the 1920 x 1080 screen.
const QPoint CentredPlace((1920 - Client.width) / 2, (1080 - Client.height) / 2);

// Runs under Xvfb at 1920 x 1080 with no window manager. Every case has an
// application object and forms of its own, none of them shown yet.
class TestForms : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each row of a _data table too, so no row inherits
    // another's forms.
    void init();
    void cleanup();
    void title_data();
    void title();
    void reportText_data();
    void reportText();
    void maximisedMainFormFillsTheScreen();
    void firstShowCentresOnTheMainForm();
    void showRunsOnShowOnlyWhenHidden();
    void errorInOnShowStillShows();
    void closingHidesAndReturnsToTheMainForm();
    void closedFormTakesNoInput();

private:
    void showMainForm();

    std::unique_ptr<TApplication> application_;
    TForm *main_ = nullptr;
    TForm *second_ = nullptr;
    // Holds one "caption | text" entry for each error the application object reports during the
    // current case.
    QStringList reports_;
};

// The order matters: the handler is set before any form exists, so an error while creating one is
// recorded, and the form created first becomes the main form, as the last check confirms.
void TestForms::init()
{
    reports_.clear();
    application_ = std::make_unique<TApplication>();
    Application->OnException = [this](const QString &caption, const QString &text) { reports_ << caption + " | " + text; };
    Application->CreateForm(main_);
    main_->SetProperty("WindowState", QJsonValue("wsMaximized"));
    Application->CreateForm(second_);
    second_->SetProperty("Position", QJsonValue("poMainFormCenter"));
    second_->SetClientSize(Client.width, Client.height);
    QCOMPARE(Application->MainForm(), main_);
}

// The form pointers are cleared along with the application object that created the forms, so none
// is left dangling between cases.
void TestForms::cleanup()
{
    application_.reset();
    main_ = nullptr;
    second_ = nullptr;
}

// The main form maximised on the screen, as the board is before any question.
void TestForms::showMainForm()
{
    main_->Show();
    QVERIFY(QTest::qWaitForWindowExposed(main_->Widget()));
    // Retried because the window system confirms a new size later, through the event loop.
    QTRY_COMPARE(main_->Widget()->geometry(), QGuiApplication::primaryScreen()->geometry());
}

// The rows fix the rule: the directory goes, so does all from the first dot on, the first letter
// keeps its case and the rest turns lower case. "Quiz.Night.v2" thus gives "Quiz", and "trimbola"
// keeps its small t.
void TestForms::title_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/opt/games/trimbola" << "trimbola";
    QTest::newRow("one dot") << "/opt/TRIMBOLA.EXE" << "Trimbola";
    QTest::newRow("several dots") << "/x/Quiz.Night.v2" << "Quiz";
    QTest::newRow("mixed case") << "QuizNight" << "Quiznight";
}

void TestForms::title()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TApplication::DefaultTitle(path), title);
}

// A full stop is added after a closing letter or digit only; text ending in other punctuation, and
// empty text, stays as it is.
void TestForms::reportText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << "No MCI device open" << "No MCI device open.";
    QTest::newRow("digit") << "Error 42" << "Error 42.";
    QTest::newRow("parenthesis") << "List index out of bounds (5)" << "List index out of bounds (5)";
    QTest::newRow("period") << "Resource not found." << "Resource not found.";
    QTest::newRow("quote") << "Cannot open \"x\"" << "Cannot open \"x\"";
    QTest::newRow("empty") << "" << "";
}

void TestForms::reportText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(TApplication::ReportText(message), text);
}

void TestForms::maximisedMainFormFillsTheScreen()
{
    main_->Show();
    QVERIFY(QTest::qWaitForWindowExposed(main_->Widget()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The expected positions in these cases are worked out for this screen size, so another
    // display fails here with a plain cause.
    QCOMPARE(screen.size(), QSize(1920, 1080));
    QTRY_COMPARE(main_->Widget()->geometry(), screen);
    QCOMPARE(main_->ClientWidth(), 1920);
    QCOMPARE(main_->ClientHeight(), 1080);
}

void TestForms::firstShowCentresOnTheMainForm()
{
    showMainForm();
    second_->Show();
    QVERIFY(QTest::qWaitForWindowExposed(second_->Widget()));
    // Left and Top are the form's own values and hold at once; the widget's frame follows when the
    // window system has placed it, hence the retry on the next check.
    QCOMPARE(QPoint(second_->Left(), second_->Top()), CentredPlace);
    QTRY_COMPARE(second_->Widget()->frameGeometry().topLeft(), CentredPlace);
    second_->Close();

    // Later showings keep the first place, wherever the main form is now.
    main_->SetBounds(-500, -300, 400, 300);
    second_->Show();
    QCOMPARE(QPoint(second_->Left(), second_->Top()), CentredPlace);
    second_->Close();

    // A first showing beyond the desktop's left and top edges is clamped.
    TForm *third = nullptr;
    // The main form's centre is now (-500 + 200, -300 + 150) = (-300, -150). Centring a new form
    // there gives negative coordinates whatever its size, so both are raised to 0.
    Application->CreateForm(third);
    third->SetProperty("Position", QJsonValue("poMainFormCenter"));
    third->SetClientSize(Client.width, Client.height);
    third->Show();
    QCOMPARE(QPoint(third->Left(), third->Top()), QPoint(0, 0));
    third->Close();
}

void TestForms::showRunsOnShowOnlyWhenHidden()
{
    // Collects the widget's visibility at each OnShow call. One false entry proves both that the
    // handler ran once and that it ran before the window appeared; the second Show adds nothing,
    // while a Show after Close adds another.
    QList<bool> visibleInOnShow;
    second_->OnShow = [&](TComponent *) { visibleInOnShow << second_->Widget()->isVisible(); };
    second_->Show();
    second_->Show();
    QCOMPARE(visibleInOnShow, QList<bool>({false}));
    QVERIFY(second_->Visible());
    second_->Close();
    second_->Show();
    QCOMPARE(visibleInOnShow, QList<bool>({false, false}));
    second_->Close();
    // The handler refers to a local list, so it is taken off before that list goes out of scope.
    second_->OnShow = nullptr;
}

// An exception from OnShow must not escape Show: it is reported once, with the full stop added,
// and the form still ends up visible.
void TestForms::errorInOnShowStillShows()
{
    second_->OnShow = [](TComponent *) { throw Exception("No MCI device open"); };
    second_->Show();
    second_->OnShow = nullptr;
    QVERIFY(second_->Visible());
    QVERIFY(second_->Widget()->isVisible());
    QCOMPARE(reports_, QStringList({Application->Title() + " | No MCI device open."}));
    second_->Close();
}

void TestForms::closingHidesAndReturnsToTheMainForm()
{
    showMainForm();
    second_->Show();
    QVERIFY(QTest::qWaitForWindowActive(second_->Widget()));
    second_->Close();
    QVERIFY(!second_->Widget()->isVisible());
    QVERIFY(!second_->Visible());
    // Activation passes back through the window system, so it is awaited rather than expected at
    // once.
    QTRY_VERIFY(main_->Widget()->isActiveWindow());
}

// What the window system still delivers to a form once it has closed: its
// own request to close it, a key, a click.
void TestForms::closedFormTakesNoInput()
{
    int closes = 0, keys = 0;
    second_->OnClose = [&](TComponent *) { ++closes; };
    second_->KeyPreview = true;
    second_->OnKeyDown = [&](TComponent *, int &) { ++keys; };
    second_->Show();
    QVERIFY(QTest::qWaitForWindowActive(second_->Widget()));
    QTest::keyClick(second_->Widget(), Qt::Key_F4, Qt::AltModifier);
    QCOMPARE(closes, 1);
    // The Alt+F4 press may itself have been counted by the key handler, so counting restarts once
    // the form is closed.
    keys = 0;

    // A QCloseEvent starts out accepted, so finding it not accepted proves that the closed form
    // turned it down. OnClose must not run a second time either.
    QCloseEvent request;
    QCoreApplication::sendEvent(second_->Widget(), &request);
    QVERIFY(!request.isAccepted());
    QTest::keyClick(second_->Widget(), Qt::Key_1);
    QTest::keyClick(second_->Widget(), Qt::Key_F4, Qt::AltModifier);
    QCOMPARE(closes, 1);
    QCOMPARE(keys, 0);
    QVERIFY(!second_->Visible());
    second_->OnClose = nullptr;
    second_->OnKeyDown = nullptr;
    second_->KeyPreview = false;
}

// Each case makes its own application object, so this main makes only Qt's.
int main(int argc, char *argv[])
{
    // Comes before the test object because Qt widgets can only be made while a QApplication
    // exists.
    QApplication qt(argc, argv);
    TestForms test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_forms.moc"
