#include "Fixtures.h"
#include "Unit1.h"
#include "Unit2.h"

#include "QuestionPageArea.h"
#include "Rules.h"
#include "TApplication.h"
#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TMediaPlayer.h"
#include "TPanel.h"
#include "TWebBrowser.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr quint32 DefaultSeed = 20261221;
constexpr int DefaultActions = 10000;
// A failure lists this many of the last actions; the log file has them all.
constexpr int ActionsListed = 40;
constexpr int PageDeadlineMs = 10000;
constexpr int LookEveryMs = 20;
// A point of the page, in the view, away from the fixtures' picture.
constexpr QPoint PagePoint(5, 400);
constexpr int Cells = game::Rows * game::Columns;

// The question window's strip and its six buttons, in the window's own
// coordinates; the strip's double click dismisses only away from the buttons.
constexpr int StripTop = game::QuestionPageArea.height;
constexpr int StripHeight = game::VerdictStripHeight;
constexpr int WindowWidth = game::QuestionPageArea.width;
constexpr std::array ButtonLefts{32, 96, 296, 351, 544, 608};
constexpr int ButtonWidth = 49;

// What the host may press on the board; none of them may change the game.
constexpr std::array BoardKeys{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6,
                               Qt::Key_Escape, Qt::Key_Space, Qt::Key_Return, Qt::Key_A};
// Keys of the question window that are neither a verdict nor Escape.
constexpr std::array OtherKeys{Qt::Key_0, Qt::Key_7, Qt::Key_9, Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Backspace};

// tema.txt as the monkey writes it: missing, short by some lines, or good.
constexpr int NoThemeFile = -1;
const QStringList Themes{"  География ", "Космос", "Кино", "Еда", "Звери", "Шестая", "Седьмая"};

int fromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

QString pageUrl(int cell)
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + '/' + QString::fromStdString(game::pageName(cell))).toString();
}

bool isButton(int x)
{
    return std::any_of(ButtonLefts.begin(), ButtonLefts.end(), [x](int left) { return x >= left && x < left + ButtonWidth; });
}

enum class Move {
    Start, WriteThemes, ClickCell, Verdict, VerdictTwice, VerdictKey, OtherKey, Escape, AltF4, StripTwice, Burst, BoardKey, Look, Pause, NewGame
};

// A burst's events, reaching the question window one after another with no
// turn of the event loop between: a verdict key 1 to 6 (0 to 5), a click on
// verdict button 1 to 6 (6 to 11), Escape (12) or Alt+F4 (13). Only the
// first counts.
constexpr int BurstEvents = 14;
constexpr int BurstEscape = 12;

QString burstEventText(int event)
{
    if (event < 6)
        return QString("key %1").arg(event + 1);
    if (event < 12)
        return QString("click on verdict button %1").arg(event - 5);
    return event == BurstEscape ? "Escape" : "Alt+F4";
}

// One thing the host does; arg says which cell, button, key, file or wait.
struct Action {
    Move move;
    int arg = 0;

    QString text() const
    {
        switch (move) {
        case Move::Start: return "press start";
        case Move::WriteThemes:
            return arg == NoThemeFile ? QString("remove tema.txt") : QString("write tema.txt with %1 lines").arg(arg);
        case Move::ClickCell: return QString("click cell %1 (row %2, column %3)").arg(arg).arg(game::rowOf(arg)).arg(game::columnOf(arg));
        case Move::Verdict: return QString("click verdict button %1").arg(arg + 1);
        case Move::VerdictTwice: return QString("double click verdict button %1").arg(arg + 1);
        case Move::VerdictKey: return QString("key %1 in the question window").arg(arg + 1);
        case Move::OtherKey: return QString("key %1 in the question window").arg(QKeySequence(OtherKeys[arg]).toString());
        case Move::Escape: return "Escape in the question window";
        case Move::AltF4: return "Alt+F4 in the question window";
        case Move::StripTwice: return QString("double click the strip at x %1").arg(arg);
        case Move::Burst:
            return QString("burst in the question window: %1, then %2")
                .arg(burstEventText(arg / BurstEvents), burstEventText(arg % BurstEvents));
        case Move::BoardKey: return QString("key %1 on the board").arg(QKeySequence(BoardKeys[arg]).toString());
        case Move::Look: return "look at the page";
        case Move::Pause: return QString("wait %1 ms").arg(arg);
        case Move::NewGame: return "new game";
        }
        return {};
    }
};

// What the windows must show, worked out from the monkey's own actions alone.
struct Model {
    bool board = false;
    int themeLines = NoThemeFile;
    std::array<int, game::Players> scores{};
    std::array<bool, Cells> opened{};
    int asked = 0;
    // The cell whose question is up, or -1.
    int question = -1;
};


// What the question's view did since the last question was asked: its loads,
// its address, the drawings the engine made, their frames and the cover, so
// that a page missing from the screen says whether the engine loaded it, drew
// it, or the cover stayed.
class ViewLog : public QObject {
public:
    explicit ViewLog(QWebEngineView *view)
        : view_(view), cover_(view->findChild<QWidget *>("PageCover", Qt::FindDirectChildrenOnly))
    {
        clock_.start();
        view->installEventFilter(this);
        if (cover_) {
            cover_->installEventFilter(this);
            if (auto *wait = cover_->findChild<QTimer *>("UncoverAnyway"))
                connect(wait, &QTimer::timeout, this, [this] { note("the cover's wait is over"); });
        }
        for (auto *drawing : view->findChildren<QQuickWidget *>(Qt::FindDirectChildrenOnly))
            watch(drawing);
        connect(view->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
            static const std::array statuses{"started", "stopped", "succeeded", "failed"};
            note(QString("load %1: %2").arg(statuses[info.status()], QFileInfo(info.url().path()).fileName()));
        });
        connect(view, &QWebEngineView::urlChanged, this, [this](const QUrl &url) { note("address " + QFileInfo(url.path()).fileName()); });
    }

    void questionAsked()
    {
        lines_.clear();
        frames_.clear();
        clock_.restart();
        note("asked");
    }

    QString text() const
    {
        QStringList drawings;
        for (const auto &[drawing, number] : numbers_) {
            const auto *widget = static_cast<const QQuickWidget *>(drawing);
            const auto frames = frames_.find(drawing);
            drawings << QString("drawing %1%2: %3, %4 frames since asked")
                            .arg(number).arg(widget == view_->focusProxy() ? " (the view's)" : "")
                            .arg(widget->isVisible() ? "on view" : "hidden").arg(frames == frames_.end() ? 0 : frames->second);
        }
        return QString("%1; now: cover %2, %3").arg(lines_.join(", "), cover_ && cover_->isVisible() ? "up" : "down", drawings.join(", "));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The engine may make a drawing before or after giving it to the view.
        if (watched == view_ && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
            if (auto *drawing = qobject_cast<QQuickWidget *>(static_cast<QChildEvent *>(event)->child()))
                watch(drawing);
        } else if (watched == cover_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
            note(event->type() == QEvent::Show ? "cover up" : "cover down");
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void note(const QString &what) { lines_ << QString("%1 ms %2").arg(clock_.elapsed()).arg(what); }
    void watch(QQuickWidget *drawing)
    {
        if (numbers_.count(drawing))
            return;
        const int number = ++drawings_;
        numbers_[drawing] = number;
        note(QString("drawing %1 made").arg(number));
        connect(drawing->quickWindow(), &QQuickWindow::afterRendering, this, [this, drawing, number] {
            if (frames_[drawing]++ == 0)
                note(QString("first frame of drawing %1").arg(number));
        });
        connect(drawing, &QObject::destroyed, this, [this, drawing, number] {
            numbers_.erase(drawing);
            frames_.erase(drawing);
            note(QString("drawing %1 gone").arg(number));
        });
    }

    QWebEngineView *view_;
    QWidget *cover_;
    QElapsedTimer clock_;
    QStringList lines_;
    std::map<QObject *, int> numbers_;
    std::map<QObject *, int> frames_;
    int drawings_ = 0;
};

} // namespace

// A host who clicks anything at any time: thousands of seeded random actions
// on the real windows, and after each one the windows are held against a
// model of the game kept here. Games follow one another, each with a fresh
// application object and forms, as a new run of the program has them.
// MONKEY_SEED and MONKEY_ACTIONS choose the run; a failure names both, lists
// the last actions and the file that holds all of them. The pages lie beside
// the executable, so two runs at once need two copies of it in two folders.
class TestMonkey : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void monkey();

private:
    Action choose();
    int pick(const std::vector<int> &from) { return from[random_.bounded(int(from.size()))]; }
    std::vector<int> cells(const std::function<bool(int)> &which) const;
    QString perform(const Action &action);
    QString check() const;
    QString newGame();
    void writeThemes(int lines);
    QWindow *window(TControl *form) const { return form->Widget()->windowHandle(); }
    QString failure(const QString &problem) const;

    QTemporaryDir work_;
    QString savedDir_;
    QStringList pages_;
    std::unique_ptr<TApplication> application_;
    std::unique_ptr<ViewLog> viewLog_;
    int titleComponents_ = 0;

    quint32 seed_ = DefaultSeed;
    int count_ = DefaultActions;
    QRandomGenerator random_;
    Model model_;
    QStringList reports_;
    QStringList expectedReports_;
    QStringList actions_;
    QString logPath_;
    int games_ = 0;
    int questions_ = 0;
};

void TestMonkey::initTestCase()
{
    QVERIFY(work_.isValid());
    QVERIFY(QFile::copy(TRIMBOLA_DEMO_DIR "/fon.mp3", work_.filePath("fon.mp3")));
    QVERIFY(writeBoardPages(QCoreApplication::applicationDirPath(), pages_));
    savedDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work_.path()));

    seed_ = quint32(fromEnvironment("MONKEY_SEED", int(DefaultSeed)));
    count_ = fromEnvironment("MONKEY_ACTIONS", DefaultActions);
    random_.seed(seed_);
    logPath_ = QCoreApplication::applicationDirPath() + QString("/monkey-%1.log").arg(seed_);

    const QString problem = newGame();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestMonkey::cleanupTestCase()
{
    viewLog_.reset();
    application_.reset();
    for (const QString &page : pages_)
        QFile::remove(page);
    QDir::setCurrent(savedDir_);
}

// Each game is a run of the program: its own application object and forms.
QString TestMonkey::newGame()
{
    viewLog_.reset();
    application_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    application_ = std::make_unique<TApplication>();
    application_->OnException = [this](const QString &caption, const QString &text) { reports_ << caption + " | " + text; };
    application_->CreateForm(Form1);
    application_->CreateForm(Form2);
    viewLog_ = std::make_unique<ViewLog>(static_cast<QWebEngineView *>(Form2->WebBrowser1->Widget()));
    Form1->Show();
    titleComponents_ = Form1->ComponentCount();
    ++games_;
    if (!QTest::qWaitForWindowExposed(Form1->Widget()))
        return "the board window did not come up";
    return {};
}

void TestMonkey::writeThemes(int lines)
{
    QFile file(work_.filePath("tema.txt"));
    if (lines == NoThemeFile) {
        file.remove();
        return;
    }
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF");
    for (int line = 0; line < lines; ++line)
        file.write(Themes[line].toUtf8() + "\r\n");
}

std::vector<int> TestMonkey::cells(const std::function<bool(int)> &which) const
{
    std::vector<int> found;
    for (int number = 0; number < Cells; ++number) {
        if (which(number))
            found.push_back(number);
    }
    return found;
}

// The choice depends on the model and the generator alone, so a seed always
// plays the same actions. It leans toward what moves the game on (a price on
// the board, a verdict or a dismissal in the question window) and mixes in
// what must change nothing: clicks on themes, on other prices and where
// opened cells were, keys on the board, the start button's old place.
Action TestMonkey::choose()
{
    struct Option {
        int weight;
        std::function<Action()> make;
    };
    const auto unopened = cells([this](int n) { return game::isPriceCell(n) && !model_.opened[n]; });
    const auto opened = cells([this](int n) { return model_.opened[n]; });
    const auto themes = cells([](int n) { return game::isThemeCell(n); });
    const auto clickOne = [this](const std::vector<int> &from) { return Action{Move::ClickCell, pick(from)}; };
    const auto button = [this](Move move) { return Action{move, int(random_.bounded(game::Verdicts))}; };
    const Option boardKey{40, [this] { return Action{Move::BoardKey, int(random_.bounded(int(BoardKeys.size())))}; }};
    const Option pause{1, [this] { return Action{Move::Pause, int(random_.bounded(10, 200))}; }};

    std::vector<Option> options;
    if (!model_.board) {
        options = {{20, [] { return Action{Move::Start}; }},
                   {8, [this] {
                        // Mostly a good file: a host fixes a bad one before long.
                        static constexpr std::array lines{NoThemeFile, 0, 3, 4, 5, 5, 5, 7, 7};
                        return Action{Move::WriteThemes, lines[random_.bounded(int(lines.size()))]};
                    }},
                   {6, boardKey.make}, pause};
    } else {
        options = {{15, [&] { return clickOne(themes); }},
                   {opened.empty() ? 0 : 15, [&] { return clickOne(opened); }},
                   boardKey,
                   {3, [] { return Action{Move::Start}; }},
                   pause};
        if (model_.question >= 0) {
            options.insert(options.end(), {
                {20, [&] { return button(Move::Verdict); }},
                {6, [&] { return button(Move::VerdictTwice); }},
                {12, [&] { return button(Move::VerdictKey); }},
                {10, [this] { return Action{Move::OtherKey, int(random_.bounded(int(OtherKeys.size())))}; }},
                {4, [] { return Action{Move::Escape}; }},
                {4, [] { return Action{Move::AltF4}; }},
                {6, [this] { return Action{Move::Burst, int(random_.bounded(BurstEvents * BurstEvents))}; }},
                {4, [this] {
                     int x;
                     do
                         x = random_.bounded(WindowWidth);
                     while (isButton(x));
                     return Action{Move::StripTwice, x};
                 }},
                {unopened.empty() ? 0 : 20, [&] { return clickOne(unopened); }},
                {3, [] { return Action{Move::Look}; }},
            });
        } else if (model_.asked < game::Questions) {
            options.push_back({40, [&] { return clickOne(unopened); }});
        } else {
            // Every question is used: the monkey clicks on a little, then the next game.
            options.push_back({12, [] { return Action{Move::NewGame}; }});
        }
    }

    int total = 0;
    for (const Option &option : options)
        total += option.weight;
    int roll = random_.bounded(total);
    for (const Option &option : options) {
        if (roll < option.weight)
            return option.make();
        roll -= option.weight;
    }
    Q_UNREACHABLE();
}

// Does it on the windows and says in the model what it must change; returns
// a problem when something it waits for never comes.
QString TestMonkey::perform(const Action &action)
{
    const auto verdict = [this](int button) {
        const int price = game::price(model_.question);
        model_.scores[game::verdictPlayer(button) - 1] += game::verdictAdds(button) ? price : -price;
        model_.question = -1;
    };
    const auto image = [](int button) { return dynamic_cast<TImage *>(Form2->FindComponent(QString("Image%1").arg(button + 1))); };
    expectedReports_.clear();

    switch (action.move) {
    case Move::Start:
        if (model_.board) {
            // The button is gone; its place is the score bar now.
            QTest::mouseClick(window(Form1), Qt::LeftButton, {}, QPoint(960, 1050));
        } else {
            QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
            if (model_.themeLines == NoThemeFile)
                expectedReports_ << Application->Title() + " | Cannot open file \"" + work_.filePath("tema.txt") + "\". No such file or directory.";
            else if (model_.themeLines < game::Rows)
                expectedReports_ << Application->Title() + QString(" | List index out of bounds (%1)").arg(model_.themeLines);
            else
                model_.board = true;
        }
        break;
    case Move::WriteThemes:
        writeThemes(action.arg);
        model_.themeLines = action.arg;
        break;
    case Move::ClickCell:
        if (model_.opened[action.arg]) {
            // A host cannot click a cell that is gone, only the board where it was.
            const QRect place(game::columnOf(action.arg) * 320, game::rowOf(action.arg) * 180, 310, 170);
            QTest::mouseClick(window(Form1), Qt::LeftButton, {}, place.center());
            break;
        }
        if (game::isPriceCell(action.arg) && model_.question < 0)
            viewLog_->questionAsked();
        QTest::mouseClick(cellOf(action.arg)->Widget(), Qt::LeftButton);
        if (game::isPriceCell(action.arg) && model_.question < 0) {
            model_.question = action.arg;
            model_.opened[action.arg] = true;
            ++model_.asked;
            ++questions_;
            const QString url = pageUrl(action.arg);
            if (!QTest::qWaitFor([&] { return Form2->WebBrowser1->LocationURL() == url; }, PageDeadlineMs))
                return QString("the page of cell %1 did not come: %2").arg(action.arg).arg(Form2->WebBrowser1->LocationURL());
            if (Form2->MediaPlayer1->Mode() != TMPModes::Playing)
                return "the music does not play for a question";
        }
        break;
    case Move::Verdict:
        QTest::mouseClick(image(action.arg)->Widget(), Qt::LeftButton);
        verdict(action.arg);
        break;
    case Move::VerdictTwice: {
        // Through the window system, as a mouse does it: the second click
        // of the pair finds the window already going.
        QWidget *button = image(action.arg)->Widget();
        QTest::mouseDClick(window(Form2), Qt::LeftButton, {}, button->mapTo(Form2->Widget(), button->rect().center()));
        verdict(action.arg);
        break;
    }
    case Move::VerdictKey:
        QTest::keyClick(Form2->Widget(), Qt::Key(Qt::Key_1 + action.arg));
        verdict(action.arg);
        break;
    case Move::OtherKey:
        QTest::keyClick(Form2->Widget(), OtherKeys[action.arg]);
        break;
    case Move::Escape:
        QTest::keyClick(Form2->Widget(), Qt::Key_Escape);
        model_.question = -1;
        break;
    case Move::AltF4:
        QTest::keyClick(Form2->Widget(), Qt::Key_F4, Qt::AltModifier);
        model_.question = -1;
        break;
    case Move::StripTwice:
        QTest::mouseDClick(window(Form2), Qt::LeftButton, {}, QPoint(action.arg, StripTop + StripHeight / 2));
        model_.question = -1;
        break;
    case Move::Burst: {
        const auto send = [&](int event) {
            if (event < 6)
                QTest::keyClick(Form2->Widget(), Qt::Key(Qt::Key_1 + event));
            else if (event < 12)
                QTest::mouseClick(window(Form2), Qt::LeftButton, {}, QPoint(ButtonLefts[event - 6] + ButtonWidth / 2, StripTop + StripHeight / 2));
            else
                QTest::keyClick(Form2->Widget(), event == BurstEscape ? Qt::Key_Escape : Qt::Key_F4,
                                event == BurstEscape ? Qt::NoModifier : Qt::AltModifier);
        };
        const int first = action.arg / BurstEvents;
        send(first);
        send(action.arg % BurstEvents);
        if (first < 12)
            verdict(first % 6);
        else
            model_.question = -1;
        break;
    }
    case Move::BoardKey:
        QTest::keyClick(Form1->Widget(), BoardKeys[action.arg]);
        break;
    case Move::Look: {
        const QColor colour = pageColour(model_.question);
        QWidget *view = Form2->WebBrowser1->Widget();
        // As the room sees it: the screen, whatever the view would draw of itself.
        const auto seen = [view] {
            const QPoint point = view->mapToGlobal(PagePoint);
            return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        QDeadlineTimer deadline(PageDeadlineMs);
        bool shown = false;
        while (!shown && !deadline.hasExpired()) {
            // A grab on every turn of the event loop would starve the engine's frames.
            QTest::qWait(LookEveryMs);
            shown = near(seen(), colour);
        }
        if (!shown)
            return QString("the page of cell %1 is not on view after %2 s: the screen shows %3 where %4 belongs (the view's own picture: %5)\n"
                           "The view since the question was asked: %6")
                .arg(model_.question).arg(PageDeadlineMs / 1000).arg(seen().name(), colour.name(), view->grab().toImage().pixelColor(PagePoint).name(), viewLog_->text());
        break;
    }
    case Move::Pause:
        QTest::qWait(action.arg);
        break;
    case Move::NewGame: {
        const int themeLines = model_.themeLines;
        model_ = Model();
        model_.themeLines = themeLines;
        if (QString problem = newGame(); !problem.isEmpty())
            return problem;
        break;
    }
    }
    QCoreApplication::processEvents();
    return {};
}

QString TestMonkey::check() const
{
    if (reports_ != expectedReports_)
        return QString("reports [%1] where [%2] belong").arg(reports_.join("; "), expectedReports_.join("; "));

    const std::array<TLabel *, game::Players> labels{Form1->Label1, Form1->Label2, Form1->Label3};
    for (int player = 0; player < game::Players; ++player) {
        if (labels[player]->Caption() != QString::number(model_.scores[player]))
            return QString("player %1 has %2 where %3 belongs").arg(player + 1).arg(labels[player]->Caption()).arg(model_.scores[player]);
    }

    const bool up = model_.question >= 0;
    if (Form2->Visible() != up)
        return up ? "the question window is gone" : "the question window is up";

    if (!model_.board) {
        if (!Form1->Button1->Visible() || !Form1->Image1->Visible() || Form1->ComponentCount() != titleComponents_)
            return "the title screen is not as it was";
        return {};
    }
    if (Form1->Button1->Visible() || Form1->Image1->Visible())
        return "the title screen shows on the board";
    if (Form1->ComponentCount() != titleComponents_ + Cells)
        return QString("the board has %1 components where %2 belong").arg(Form1->ComponentCount()).arg(titleComponents_ + Cells);
    for (int number = 0; number < Cells; ++number) {
        const TPanel *panel = cellOf(number);
        if (!panel)
            return QString("cell %1 is missing").arg(number);
        if (panel->Visible() == model_.opened[number])
            return QString("cell %1 is %2").arg(number).arg(panel->Visible() ? "back after its question" : "gone unasked");
        if (game::isThemeCell(number) && panel->Caption() != Themes[game::rowOf(number)])
            return QString("theme cell %1 reads \"%2\"").arg(number).arg(panel->Caption());
    }

    if (up) {
        if (Form1->id != cellOf(model_.question))
            return QString("the current cell is %1 where %2 belongs").arg(Form1->id ? Form1->id->Tag() : -1).arg(model_.question);
        if (Form2->WebBrowser1->LocationURL() != pageUrl(model_.question))
            return QString("the page on view is %1 where cell %2's belongs").arg(Form2->WebBrowser1->LocationURL()).arg(model_.question);
    } else if (Form2->MediaPlayer1->Mode() == TMPModes::Playing) {
        return "the music plays with no question up";
    }
    return {};
}

QString TestMonkey::failure(const QString &problem) const
{
    QString text = QString("MONKEY_SEED=%1 MONKEY_ACTIONS=%2: after action %3, %4\nThe last actions:\n")
                       .arg(seed_).arg(count_).arg(actions_.size()).arg(problem);
    for (qsizetype i = std::max<qsizetype>(0, actions_.size() - ActionsListed); i < actions_.size(); ++i)
        text += actions_[i] + '\n';
    return text + "All of them: " + logPath_;
}

void TestMonkey::monkey()
{
    QFile log(logPath_);
    QVERIFY2(log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text), qPrintable(logPath_));
    qInfo("MONKEY_SEED=%u MONKEY_ACTIONS=%d, the actions go to %s", seed_, count_, qPrintable(logPath_));
    QElapsedTimer clock;
    clock.start();

    for (int i = 0; i < count_; ++i) {
        const Action action = choose();
        actions_ << QString("%1: %2").arg(i + 1).arg(action.text());
        // Written before it is done, so that a crash leaves it on record.
        log.write(actions_.back().toUtf8() + '\n');
        log.flush();
        QString problem = perform(action);
        if (problem.isEmpty())
            problem = check();
        reports_.clear();
        if (!problem.isEmpty())
            QFAIL(qPrintable(failure(problem)));
    }
    qInfo("%d actions, %d games, %d questions in %.1f s", count_, games_, questions_, clock.elapsed() / 1000.0);
    log.close();
    log.remove();
}

// Each game makes its own application object, so this main makes only Qt's.
int main(int argc, char *argv[])
{
    PrepareProgram();
    QApplication qt(argc, argv);
    // With no sound server each game's player warns that it cannot connect;
    // thousands of those would crowd out the monkey's own report.
    QLoggingCategory::setFilterRules("qt.multimedia.player.warning=false");
    // Qt Test's watchdog allows a test function five minutes, too few for a long run.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        const int seconds = std::max(300, fromEnvironment("MONKEY_ACTIONS", DefaultActions) / 10);
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(seconds * 1000));
    }
    TestMonkey test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_monkey.moc"
