#include "MhtmlPage.h"
#include "TForm.h"
#include "TWebBrowser.h"
#include "VclTestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/shm.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr QRgb black = 0xFF000000, red = 0xFFFF0000, blue = 0xFF0000FF, green = 0xFF00FF00, yellow = 0xFFFFFF00;
// Points of the fixtures: in the picture (200 x 200 at the top left) and in
// the page's background.
constexpr QPoint inPicture(100, 100), inBackground(600, 400);

// Frames of an area of the screen, grabbed on a thread and X connection of
// their own, as a camera in the room sees them: grabbing on the program's
// own thread would slow the engine's work there and the pages with it.
class ScreenCamera {
public:
    explicit ScreenCamera(const QRect &area)
        : area_(area)
    {
    }
    ~ScreenCamera() { stop(); }

    // Shows each frame to `look` until it says it has seen enough.
    void start(std::function<bool(const QImage &)> look)
    {
        thread_ = std::thread([this, look = std::move(look)] {
            Display *display = XOpenDisplay(nullptr);
            if (!display || !XShmQueryExtension(display))
                qFatal("the camera cannot open the display");
            const int screen = DefaultScreen(display);
            XShmSegmentInfo segment{};
            XImage *grabbed = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                              ZPixmap, nullptr, &segment, area_.width(), area_.height());
            segment.shmid = shmget(IPC_PRIVATE, grabbed->bytes_per_line * grabbed->height, IPC_CREAT | 0600);
            segment.shmaddr = grabbed->data = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
            XShmAttach(display, &segment);
            shmctl(segment.shmid, IPC_RMID, nullptr);
            const QImage frame(reinterpret_cast<const uchar *>(grabbed->data), grabbed->width, grabbed->height,
                               grabbed->bytes_per_line, QImage::Format_RGB32);
            while (!stop_ && !finished_) {
                XShmGetImage(display, DefaultRootWindow(display), grabbed, area_.x(), area_.y(), AllPlanes);
                finished_ = look(frame);
            }
            XShmDetach(display, &segment);
            XDestroyImage(grabbed);
            shmdt(segment.shmaddr);
            XCloseDisplay(display);
        });
    }
    bool finished() const { return finished_; }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    QRect area_;
    std::thread thread_;
    std::atomic<bool> stop_ = false, finished_ = false;
};

// The screen's 24-bit pixels, with whatever the X server leaves in the top byte.
bool contains(const QImage &picture, QRgb colour)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if ((line[x] | 0xFF000000) == colour)
                return true;
        }
    }
    return false;
}

bool allOf(const QImage &picture, QRgb colour)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if ((line[x] | 0xFF000000) != colour)
                return false;
        }
    }
    return true;
}

QRgb at(const QImage &picture, QPoint point)
{
    return picture.pixel(point) | 0xFF000000;
}

// A fixture page begun: its background is on view.
std::function<bool(const QImage &)> backgroundOf(QRgb background)
{
    return [=](const QImage &frame) { return at(frame, inBackground) == background; };
}

// A fixture page complete: its background and its picture.
std::function<bool(const QImage &)> pageOf(QRgb background, QRgb picture)
{
    return [=](const QImage &frame) {
        return at(frame, inBackground) == background && at(frame, inPicture) == picture;
    };
}

} // namespace

class TestWebBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsThePage();
    void nextPageNeverShowsThePreviousOne_data();
    void nextPageNeverShowsThePreviousOne();
    void pageLikeTheLastPictureComesOnView_data();
    void pageLikeTheLastPictureComesOnView();
    void missingPageShowsTheErrorPage();
    void pageAskedForWhileAnotherLoadsComesOnView_data();
    void pageAskedForWhileAnotherLoadsComesOnView();
    void warmUpPageLoadsAndLeavesNoFile();

private:
    QString writePage(const QString &name, QRgb background, QRgb picture);
    // Hides the window unless asked not to, navigates and shows it, then
    // watches every frame: the cover alone until the first frame that is
    // the new page (by `begun`), never a pixel of the previous page's colour,
    // until the new page is complete. Returns an empty string or what went
    // wrong, and prints how long the page took. LocationURL has to name the
    // page as soon as Navigate returns.
    QString navigateAndWatch(const QString &path, bool hideBetween, QRgb previous,
                             const std::function<bool(const QImage &)> &begun,
                             const std::function<bool(const QImage &)> &complete, const char *what);

    QTemporaryDir folder_;
    std::unique_ptr<TForm> form_;
    TWebBrowser *browser_ = nullptr;
    QString pages_, pageA_, pageB_, plainPage_;
};

void TestWebBrowser::initTestCase()
{
    QVERIFY(folder_.isValid());
    // A content folder may have any name a host gives it.
    pages_ = folder_.filePath("Вопросы #1 [100%]");
    QVERIFY(QDir().mkpath(pages_));
    pageA_ = writePage("a.mht", red, blue);
    pageB_ = writePage("b.mht", green, yellow);
    plainPage_ = writePage("plain.mht", yellow, 0);

    // As the question window is made at the start: hidden, the view inside.
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(100, 100, 796, 553);
    browser_ = new TWebBrowser(form_.get());
    browser_->SetParent(form_.get());
    browser_->SetBounds(0, 0, 796, 503);
    QVERIFY(browser_->LocationURL().isEmpty());
    // The title screen is up for a while before the first question.
    QTest::qWait(1000);
}

// A picture colour of 0 makes a page of its background alone.
QString TestWebBrowser::writePage(const QString &name, QRgb background, QRgb picture)
{
    QFile file(pages_ + '/' + name);
    const QColor pictureColour = picture ? QColor(picture) : QColor();
    if (!file.open(QIODevice::WriteOnly) || file.write(mhtmlPage(QColor(background), pictureColour)) < 0)
        qFatal("cannot write the fixture %s", qPrintable(file.fileName()));
    return file.fileName();
}

QString TestWebBrowser::navigateAndWatch(const QString &path, bool hideBetween, QRgb previous,
                                         const std::function<bool(const QImage &)> &begun,
                                         const std::function<bool(const QImage &)> &complete, const char *what)
{
    if (hideBetween) {
        form_->Close();
        QCoreApplication::processEvents();
    }
    QWidget *view = browser_->Widget();
    ScreenCamera camera(QRect(view->mapToGlobal(QPoint()), view->size()));
    const QRgb cover = browser_->Color();
    QString problem;
    qint64 firstNew = -1, onView = -1;
    int frames = 0;
    bool drawn = false, covered = false;
    QElapsedTimer clock;
    clock.start();
    browser_->Navigate(path);
    // Right away, and never the blank page the control warms the engine with.
    if (browser_->LocationURL() != QUrl::fromLocalFile(path).toString())
        return QString("LocationURL is %1").arg(browser_->LocationURL());
    form_->Show();
    camera.start([&](const QImage &seen) {
        ++frames;
        // A window just shown is black on this screen until Qt first draws it.
        drawn = drawn || !allOf(seen, black);
        if (!drawn)
            return false;
        // On a window in view the previous page stays until the cover's first
        // frame, which has to come before the new page.
        covered = covered || allOf(seen, cover);
        if (!hideBetween && !covered)
            return false;
        if (contains(seen, previous)) {
            problem = QString("the previous page was on view in frame %1 after %2 ms").arg(frames).arg(clock.elapsed());
            return true;
        }
        if (firstNew < 0 && !allOf(seen, cover)) {
            if (!begun(seen)) {
                problem = QString("frame %1 after %2 ms is neither the cover nor the new page")
                              .arg(frames)
                              .arg(clock.elapsed());
                return true;
            }
            firstNew = clock.elapsed();
        }
        if (!complete(seen))
            return false;
        onView = clock.elapsed();
        return true;
    });
    // A plain event loop, as the game runs: QTest's waits sleep between
    // their rounds and hold the engine's work up by a second and more.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (camera.finished() || clock.elapsed() > 5000)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    camera.stop();
    if (!camera.finished())
        return QString("the page did not come on view");
    if (problem.isEmpty())
        qDebug("%s: on view %lld ms after Navigate (first frame of it %lld ms, %d frames looked at)", what, onView,
               firstNew, frames);
    return problem;
}

void TestWebBrowser::showsThePage()
{
    // The first question: the window's first show, the warm-up long done.
    const QString problem = navigateAndWatch(pageA_, true, green, backgroundOf(red), pageOf(red, blue), "first page");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestWebBrowser::nextPageNeverShowsThePreviousOne_data()
{
    QTest::addColumn<bool>("hideBetween");
    QTest::newRow("window hidden between, as the game does") << true;
    QTest::newRow("window on view") << false;
}

void TestWebBrowser::nextPageNeverShowsThePreviousOne()
{
    QFETCH(bool, hideBetween);
    // Uncovered on the first frame after the page has loaded, the view lets
    // the old page through in about one switch of five, so a handful of
    // switches each way.
    for (int round = 0; round < 6; ++round) {
        for (const bool toB : {true, false}) {
            const QString problem =
                toB ? navigateAndWatch(pageB_, hideBetween, red, backgroundOf(green), pageOf(green, yellow), "A to B")
                    : navigateAndWatch(pageA_, hideBetween, green, backgroundOf(red), pageOf(red, blue), "B to A");
            QVERIFY2(problem.isEmpty(), qPrintable(QString("round %1, %2").arg(round).arg(problem)));
        }
    }
}

// The cover cannot tell these from the picture it waits to see go, and
// lifts a little later all the same.
void TestWebBrowser::pageLikeTheLastPictureComesOnView_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("a page of one colour") << true;
    QTest::newRow("the same page again") << false;
}

void TestWebBrowser::pageLikeTheLastPictureComesOnView()
{
    QFETCH(bool, plain);
    QString problem = navigateAndWatch(pageB_, true, red, backgroundOf(green), pageOf(green, yellow), "to B");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (plain) {
        const auto allYellow = [](const QImage &frame) { return allOf(frame, yellow); };
        problem = navigateAndWatch(plainPage_, true, green, backgroundOf(yellow), allYellow, "page of one colour");
    } else {
        constexpr QRgb absent = 0xFF123456;
        problem = navigateAndWatch(pageB_, true, absent, backgroundOf(green), pageOf(green, yellow), "same page again");
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestWebBrowser::missingPageShowsTheErrorPage()
{
    const QString missing = pages_ + "/t9v9.mht";
    QString problem = navigateAndWatch(pageA_, true, green, backgroundOf(red), pageOf(red, blue), "to A");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const auto errorPage = [](const QImage &frame) { return !allOf(frame, at(frame, QPoint())); };
    problem = navigateAndWatch(missing, true, red, errorPage, errorPage, "missing page");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(browser_->LocationURL(), QUrl::fromLocalFile(missing).toString());

    // The engine's page names the file in its title only, which this view does not show.
    QString text;
    qobject_cast<QWebEngineView *>(browser_->Widget())->page()->toPlainText([&text](const QString &t) { text = t; });
    QTRY_VERIFY2(text.contains("ERR_FILE_NOT_FOUND"), qPrintable("not the engine's error page: " + text));
}

void TestWebBrowser::pageAskedForWhileAnotherLoadsComesOnView_data()
{
    QTest::addColumn<bool>("warmUp");
    QTest::addColumn<bool>("beingRead");
    QTest::newRow("the warm-up page of a new window, just asked for") << true << false;
    QTest::newRow("the warm-up page of a new window, being read") << true << true;
    QTest::newRow("a long page closed before it had loaded") << false << true;
}

// A host may click a price as soon as the board is up, while the engine is
// still reading its warm-up page, or close a question before its page has
// loaded. The engine reports a load begun while another is being read as
// part of that one, under the other's name, and never on its own: a cover
// waiting for it stayed up for good. The next page is asked for as soon as
// the engine has begun to load the first one, or to read it.
void TestWebBrowser::pageAskedForWhileAnotherLoadsComesOnView()
{
    QFETCH(bool, warmUp);
    QFETCH(bool, beingRead);
    QFile longPage(pages_ + "/long.mht");
    QVERIFY(longPage.open(QIODevice::WriteOnly));
    constexpr QRgb cyan = 0xFF00FFFF;
    longPage.write(mhtmlPage(QColor(cyan)).replace("</body>", QByteArray("<p>Вопрос</p>").repeated(50000) + "</body>"));
    longPage.close();
    // The engine gets through the moment in one try of two or three.
    for (int round = 0; round < 4; ++round) {
        if (warmUp) {
            // A new game's question window, as the game makes it.
            browser_ = nullptr;
            form_ = std::make_unique<TForm>(nullptr);
            form_->SetBounds(100, 100, 796, 553);
            browser_ = new TWebBrowser(form_.get());
            browser_->SetParent(form_.get());
            browser_->SetBounds(0, 0, 796, 503);
        }
        QEventLoop loop;
        QWebEnginePage *page = qobject_cast<QWebEngineView *>(browser_->Widget())->page();
        if (beingRead)
            QObject::connect(page, &QWebEnginePage::urlChanged, &loop, [&loop] { loop.quit(); });
        else
            QObject::connect(page, &QWebEnginePage::loadStarted, &loop, [&loop] { loop.quit(); });
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
        if (!warmUp) {
            form_->Close();
            browser_->Navigate(longPage.fileName());
        }
        QVERIFY2(loop.exec() == 0, "the first page had not begun to load within 10 s");

        // Pages unlike the one on view before, or they would be uncovered only after two seconds.
        const bool toA = round % 2 == 0;
        const QString problem = toA ? navigateAndWatch(pageA_, true, warmUp ? green : cyan, backgroundOf(red), pageOf(red, blue), "to A")
                                    : navigateAndWatch(pageB_, true, warmUp ? red : cyan, backgroundOf(green), pageOf(green, yellow), "to B");
        QVERIFY2(problem.isEmpty(), qPrintable(QString("round %1, %2").arg(round).arg(problem)));
    }
}

// The control warms the engine with a page of its own, read from a file in
// the temporary folder of the host's machine.
void TestWebBrowser::warmUpPageLoadsAndLeavesNoFile()
{
    const QString temporary = folder_.filePath("tmp");
    QVERIFY(QDir().mkpath(temporary));
    const auto files = [&] { return QDir(temporary).entryList(QDir::Files | QDir::Hidden); };
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toLocal8Bit());
    TForm form(nullptr);
    auto *browser = new TWebBrowser(&form);
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    QCOMPARE(files().size(), 1);

    QList<QWebEngineLoadingInfo::LoadStatus> ends;
    QObject::connect(qobject_cast<QWebEngineView *>(browser->Widget())->page(), &QWebEnginePage::loadingChanged,
                     [&](const QWebEngineLoadingInfo &info) {
                         if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                             ends.append(info.status());
                     });
    QTRY_COMPARE(ends, QList{QWebEngineLoadingInfo::LoadSucceededStatus});
    QVERIFY2(files().isEmpty(), qPrintable(files().join(", ")));
}

int main(int argc, char *argv[])
{
    return runVclTests<TestWebBrowser>(argc, argv);
}

#include "tst_webbrowser.moc"
