#include "Fixtures.h"
#include "KeptPages.h"
#include "QuestionPageArea.h"
#include "TForm.h"
#include "TWebBrowser.h"
#include "VclTestMain.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQuickWidget>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Two pictures of the same page, pixel by pixel: empty when every channel
// of every pixel is within the engine's own rendering noise.
QString differences(const QImage &a, const QImage &b)
{
    constexpr int noise = 2;
    if (a.size() != b.size())
        return "the sizes differ";
    int count = 0, largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, d);
            count += d > noise;
        }
    }
    return count == 0 ? QString() : QString("%1 pixels differ, by up to %2").arg(count).arg(largest);
}

// A page of its background under a picture of noise of this size at its top
// left; empty when the picture could not be made.
QByteArray noisePage(QRgb background, QSize size)
{
    QImage noise(size, QImage::Format_RGB32);
    QRandomGenerator generator(17);
    for (int y = 0; y < noise.height(); ++y)
        generator.fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
    // Two pixels alike at its start, so that its single pixels run on from
    // one row into the next rather than end with a row.
    noise.setPixel(1, 0, noise.pixel(0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !noise.save(&buffer, "PNG"))
        return {};
    QByteArray page = mhtmlPage(QColor(background), QColor(red));
    page.replace("style=\"width:200px;height:200px\"", "style=\"display:block\"");
    const qsizetype pictureAt = page.indexOf("\r\n\r\n", page.indexOf("Content-Type: image/png")) + 4;
    return page.left(pictureAt) + base64Lines(png) + "------=_Part--\r\n";
}

// A local page with a style sheet and a picture beside it, saved by the
// engine's own MHTML writer in a profile of its own; empty when it failed.
QByteArray engineSavedPage(const QString &folder, QRgb background, QRgb picture)
{
    const QByteArray css = "body { margin: 0; background: " + QColor(background).name().toLatin1()
                         + "; }\nimg { display: block; width: 200px; height: 200px; }\n";
    if (!QDir().mkpath(folder + "/q_files") || !writeFile(folder + "/q_files/style.css", css)
        || !writeFile(folder + "/q_files/image001.png", pngOf(QColor(picture)))
        || !writeFile(folder + "/q.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                          "<link rel=\"stylesheet\" href=\"q_files/style.css\"></head>"
                                          "<body><img src=\"q_files/image001.png\"><p>Что на картинке?</p></body></html>"))
        return {};
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    bool loaded = false, saved = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest *download) {
        QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, [&saved, download] {
            saved = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
        });
    });
    page.load(QUrl::fromLocalFile(folder + "/q.html"));
    if (!QTest::qWaitFor([&] { return loaded; }, 20000))
        return {};
    const QString path = folder + "/saved.mht";
    page.save(path, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    if (!QTest::qWaitFor([&] { return saved; }, 20000))
        return {};
    return readFile(path);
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
    void pageClosedBeforeItCameOnViewNeverShows();
    void warmUpPageLoadsAndLeavesNoFile();
    void pageSavedFromDiskShowsWhole_data();
    void pageSavedFromDiskShowsWhole();
    void fileBesideThePageIsNotShown();
    void notARegularFileShowsBlank_data();
    void notARegularFileShowsBlank();
    void keptPictureIsTheLivePage_data();
    void keptPictureIsTheLivePage();
    void livePageTakesOverFromItsKeptPicture();
    void changedPageShowsItsNewContent_data();
    void changedPageShowsItsNewContent();
    void pageTheEngineCannotDrawIsNotKept();
    void pagesTooLargeToKeepAreLeftToShowLive();
    void noPageIsDrawnAheadWhileAQuestionIsUp();
    void windowGoesWhilePagesAreDrawnAhead_data();
    void windowGoesWhilePagesAreDrawnAhead();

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

    // With the window hidden, as between questions, keeps the page and waits
    // until it is kept; then navigates and shows it, waits for the cover to
    // lift, and gives the first frame on the screen, the engine's drawing of
    // the live page, and whether the cover lifted on a frame of it rather
    // than on its wait for a page that looks like the one before.
    QString keepAndShow(const QString &path, QImage &first, QImage &live, bool &liftedOnFrame);

    QTemporaryDir folder_;
    std::unique_ptr<TForm> form_;
    TWebBrowser *browser_ = nullptr;
    QString pages_, pageA_, pageB_, pageC_, plainPage_;
};

void TestWebBrowser::initTestCase()
{
    QVERIFY(folder_.isValid());
    // A content folder may have any name a host gives it.
    pages_ = folder_.filePath("Вопросы #1 [100%]");
    QVERIFY(QDir().mkpath(pages_));
    pageA_ = writePage("a.mht", red, blue);
    pageB_ = writePage("b.mht", green, yellow);
    pageC_ = writePage("c.mht", blue, yellow);
    plainPage_ = writePage("plain.mht", yellow, 0);

    // As the question window is made at the start: hidden, the view inside.
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(100, 100, game::QuestionWindowClient.width, game::QuestionWindowClient.height);
    browser_ = new TWebBrowser(form_.get());
    browser_->SetParent(form_.get());
    browser_->SetBounds(0, 0, game::QuestionPageArea.width, game::QuestionPageArea.height);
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
    QTest::newRow("a page closed before it had loaded") << false << true;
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
    // The moment that matters is hit in about one try of two or three.
    for (int round = 0; round < 4; ++round) {
        if (warmUp) {
            // A new game's question window, as the game makes it.
            browser_ = nullptr;
            form_ = std::make_unique<TForm>(nullptr);
            form_->SetBounds(100, 100, game::QuestionWindowClient.width, game::QuestionWindowClient.height);
            browser_ = new TWebBrowser(form_.get());
            browser_->SetParent(form_.get());
            browser_->SetBounds(0, 0, game::QuestionPageArea.width, game::QuestionPageArea.height);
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
            browser_->Navigate(plainPage_);
        }
        QVERIFY2(loop.exec() == 0, "the first page had not begun to load within 10 s");

        // Pages unlike the one on view before, or they would be uncovered only after two seconds.
        const bool toA = round % 2 == 0;
        const QString problem = toA ? navigateAndWatch(pageA_, true, green, backgroundOf(red), pageOf(red, blue), "to A")
                                    : navigateAndWatch(pageB_, true, red, backgroundOf(green), pageOf(green, yellow), "to B");
        QVERIFY2(problem.isEmpty(), qPrintable(QString("round %1, %2").arg(round).arg(problem)));
    }
}

// A host may close a question before its page has come on view. The engine
// then reads that page while the window is hidden, and draws it when the
// window comes back for the next question, before the next page has replaced
// it; it goes on showing that picture after the next page has begun to load.
void TestWebBrowser::pageClosedBeforeItCameOnViewNeverShows()
{
    QWebEnginePage *page = qobject_cast<QWebEngineView *>(browser_->Widget())->page();
    constexpr QRgb absent = 0xFF123456;
    // The engine draws the unseen page first in about one try of six.
    for (int round = 0; round < 12; ++round) {
        QString problem = navigateAndWatch(pageA_, true, absent, backgroundOf(red), pageOf(red, blue), "to A");
        QVERIFY2(problem.isEmpty(), qPrintable(QString("round %1, %2").arg(round).arg(problem)));

        form_->Close();
        QCoreApplication::processEvents();
        bool read = false;
        const auto watch = connect(page, &QWebEnginePage::loadingChanged, [&read](const QWebEngineLoadingInfo &info) {
            read = read || info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        });
        browser_->Navigate(pageB_);
        form_->Show();
        form_->Close();
        QTRY_VERIFY2_WITH_TIMEOUT(read, "the page closed at once was not read within 10 s", 10000);
        disconnect(watch);

        problem = navigateAndWatch(pageC_, true, green, backgroundOf(blue), pageOf(blue, yellow), "after a page closed unseen");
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

void TestWebBrowser::pageSavedFromDiskShowsWhole_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("picture");

    QTest::newRow("old browser: windows-1251, quoted-printable, file:///C:/")
        << locallySavedPage(LocalSaving::DriveLetters, QColor(green), QColor(blue)) << green << blue;
    QTest::newRow("references relative to a file:/// Unix path")
        << locallySavedPage(LocalSaving::RelativeToUnixPath, QColor(blue), QColor(yellow)) << blue << yellow;
    QTest::newRow("cid: parts of a file: page")
        << locallySavedPage(LocalSaving::ContentIds, QColor(yellow), QColor(red)) << yellow << red;
    const QByteArray saved = engineSavedPage(folder_.filePath("local page"), red, green);
    QVERIFY2(saved.contains("file://"), "the engine's writer did not save the local page with its file: locations");
    QTest::newRow("the engine's own MHTML writer, from a local page") << saved << red << green;
}

void TestWebBrowser::pageSavedFromDiskShowsWhole()
{
    QFETCH(QByteArray, page);
    QFETCH(QRgb, background);
    QFETCH(QRgb, picture);
    const QString path = pages_ + "/saved from disk.mht";
    QVERIFY(writeFile(path, page));

    // The engine's copy goes to the temporary folder, and from it once read.
    const QString temporary = folder_.filePath("copies");
    QVERIFY(QDir().mkpath(temporary));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toLocal8Bit());
    const auto restore = qScopeGuard([&tmpdir] {
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
    });

    constexpr QRgb absent = 0xFF123456;
    const QString problem = navigateAndWatch(path, true, absent, backgroundOf(background),
                                             pageOf(background, picture), "page saved from disk");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(browser_->LocationURL(), QUrl::fromLocalFile(path).toString());
    QVERIFY2(readFile(path) == page, "the page's file was changed");
    const QStringList left = QDir(temporary).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable("left in the temporary folder: " + left.join(", ")));
}

// The page's own folder has the picture its HTML names, but the archive
// does not: neither its relative nor its absolute file: URL is loaded.
void TestWebBrowser::fileBesideThePageIsNotShown()
{
    const QString path = pages_ + "/beside.mht";
    const QByteArray picture = QUrl::fromLocalFile(pages_ + "/beside.png").toEncoded();
    QVERIFY(writeFile(pages_ + "/beside.png", pngOf(QColor(red))));
    QByteArray page = locallySavedPage(LocalSaving::RelativeToUnixPath, QColor(blue), QColor(yellow));
    page.replace("file:///home/author/quiz%20night/", QUrl::fromLocalFile(pages_ + '/').toEncoded())
        .replace("<img src=\"q_files/image001.png\" alt=\"\">",
                 "<img src=\"beside.png\" style=\"width:200px;height:200px\"><img src=\"" + picture + "\">");
    QVERIFY(writeFile(path, page));

    const auto plainBlue = [](const QImage &frame) { return at(frame, inPicture) == blue && !contains(frame, red); };
    QString problem = navigateAndWatch(path, true, red, backgroundOf(blue), plainBlue, "page beside a picture");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVariant shown;
    qobject_cast<QWebEngineView *>(browser_->Widget())
        ->page()
        ->runJavaScript("Array.prototype.map.call(document.images, function(i) { return i.naturalWidth; }).join()",
                        QWebEngineScript::ApplicationWorld, [&shown](const QVariant &widths) { shown = widths; });
    QTRY_COMPARE(shown.toString(), QString("0,0"));
    QTest::qWait(500);
    const QImage view = browser_->Widget()->grab().toImage();
    QVERIFY2(!contains(view.convertToFormat(QImage::Format_RGB32), red), "the file beside the page is on view");
}

void TestWebBrowser::notARegularFileShowsBlank_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a device") << "device";
    QTest::newRow("a folder") << "folder";
}

void TestWebBrowser::notARegularFileShowsBlank()
{
    QFETCH(QString, kind);
    const QString path = pages_ + "/t1v1 " + kind + ".mht";
    if (kind == "pipe")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", path));
    else
        QVERIFY(QDir().mkpath(path));

    // Read, a pipe would hold the engine for good and a device fill the
    // memory; a folder would show the host's files.
    QWebEnginePage *page = qobject_cast<QWebEngineView *>(browser_->Widget())->page();
    bool ended = false;
    const auto watch = connect(page, &QWebEnginePage::loadingChanged, [&ended](const QWebEngineLoadingInfo &info) {
        ended = ended || info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
    });
    QElapsedTimer clock;
    clock.start();
    browser_->Navigate(path);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString("Navigate took %1 ms").arg(clock.elapsed())));
    QCOMPARE(browser_->LocationURL(), QUrl::fromLocalFile(path).toString());
    form_->Show();
    QTRY_VERIFY2_WITH_TIMEOUT(ended, "the engine did not finish loading within 10 s", 10000);
    disconnect(watch);
    QString text = "(none)";
    page->toPlainText([&text](const QString &plain) { text = plain; });
    QTRY_COMPARE(text, QString());
    // The game goes on: the next question shows.
    const QString problem = navigateAndWatch(pageA_, true, 0xFF123456, backgroundOf(red), pageOf(red, blue), "after");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QString TestWebBrowser::keepAndShow(const QString &path, QImage &first, QImage &live, bool &liftedOnFrame)
{
    form_->Close();
    QCoreApplication::processEvents();
    browser_->KeepPages({path});
    if (!QTest::qWaitFor([&] { return browser_->PageKept(path); }, 20000))
        return "the page was not kept within 20 s";
    auto *view = qobject_cast<QWebEngineView *>(browser_->Widget());
    auto *cover = view->findChild<QWidget *>(QStringLiteral("PageCover"), Qt::FindDirectChildrenOnly);
    auto *wait = cover ? cover->findChild<QTimer *>(QStringLiteral("UncoverAnyway")) : nullptr;
    if (!wait)
        return "the view has no cover with its wait";
    liftedOnFrame = true;
    const auto waitedOut = connect(wait, &QTimer::timeout, [&liftedOnFrame] { liftedOnFrame = false; });
    const auto disconnectWait = qScopeGuard([waitedOut] { disconnect(waitedOut); });
    bool loaded = false;
    const auto watch = connect(view->page(), &QWebEnginePage::loadFinished, [&loaded] { loaded = true; });
    ScreenCamera camera(QRect(view->mapToGlobal(QPoint()), view->size()));
    std::mutex seen;
    camera.start([&](const QImage &frame) {
        const std::lock_guard lock(seen);
        // A window just shown is black on this screen until Qt first draws it.
        if (!allOf(frame, black))
            first = frame.copy();
        return !first.isNull();
    });
    browser_->Navigate(path);
    form_->Show();
    const bool done = QTest::qWaitFor([&] { return loaded && camera.finished(); }, 10000);
    disconnect(watch);
    camera.stop();
    if (!done)
        return "the page did not load within 10 s";
    if (!QTest::qWaitFor([cover] { return cover->isHidden(); }, 10000))
        return "the cover was still up 10 s after the page had loaded";
    QTest::qWait(500);
    // The engine's own drawing of the live page, under the cover or not.
    auto *drawing = qobject_cast<QQuickWidget *>(view->focusProxy());
    live = QImage(drawing->size(), QImage::Format_RGB32);
    drawing->render(&live);
    return {};
}

void TestWebBrowser::keptPictureIsTheLivePage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QRgb>("background");
    // Pages drawn ahead with it, before it.
    QTest::addColumn<int>("drawnBefore");
    QTest::newRow("a colour and a picture") << writePage("kept.mht", blue, yellow) << blue << 0;
    const QByteArray saved = engineSavedPage(folder_.filePath("kept page"), green, red);
    const QString path = pages_ + "/kept text.mht";
    QVERIFY(!saved.isEmpty() && writeFile(path, saved));
    QTest::newRow("text, a style sheet and a picture, saved by the engine") << path << green << 0;
    // Long stretches of pixels each unlike the one before, yet well within
    // what a picture may take, taller than the rows a kept picture is
    // painted at a time.
    const QString strip = pages_ + "/strip of noise.mht";
    const QByteArray noise = noisePage(blue, QSize(game::QuestionPageArea.width, 40));
    QVERIFY(!noise.isEmpty() && writeFile(strip, noise));
    QTest::newRow("a strip of noise on a plain page") << strip << blue << 0;
    QTest::newRow("a page drawn after the drawing started over")
        << writePage("kept after starting over.mht", yellow, red) << yellow << KeptPages::PagesPerRenderer;
}

void TestWebBrowser::keptPictureIsTheLivePage()
{
    QFETCH(QString, path);
    QFETCH(QRgb, background);
    QFETCH(int, drawnBefore);
    QStringList pages;
    for (int page = 0; page < drawnBefore; ++page)
        pages << writePage(QString("drawn before %1.mht").arg(page), page % 2 ? red : green, blue);
    if (!pages.isEmpty()) {
        form_->Close();
        browser_->KeepPages(pages + QStringList {path});
        QTRY_VERIFY2_WITH_TIMEOUT(browser_->PageKept(path), "the page was not kept within 30 s", 30000);
        for (const QString &before : pages)
            QVERIFY2(browser_->PageKept(before), qPrintable(before + " was not kept"));
    }
    QImage first, live;
    bool liftedOnFrame = false;
    const QString problem = keepAndShow(path, first, live, liftedOnFrame);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // In the window's first frame, in the cover's place.
    QVERIFY2(at(first, inBackground) == background,
             qPrintable(QString("the first frame shows %1 where the page's background belongs")
                            .arg(QColor(at(first, inBackground)).name())));
    const QString differ = differences(first, live);
    QVERIFY2(differ.isEmpty(), qPrintable("the kept picture and the live page: " + differ));
}

// The live page is there to be scrolled, and its frame is new to the view
// even when it comes on the screen before the engine has said the page
// changed: the cover goes on it, not on the wait for a page that looks like
// the one before.
void TestWebBrowser::livePageTakesOverFromItsKeptPicture()
{
    const QString path = writePage("taken over.mht", yellow, red);
    const QString problem = navigateAndWatch(pageA_, true, 0xFF123456, backgroundOf(red), pageOf(red, blue), "before");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QImage first, live;
    bool liftedOnFrame = false;
    const QString shown = keepAndShow(path, first, live, liftedOnFrame);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QVERIFY2(liftedOnFrame, "the cover stayed over the live page until its wait for a page that looks like the one before");
    QVERIFY2(pageOf(yellow, red)(live), "the live page is not the page asked for");
}

void TestWebBrowser::changedPageShowsItsNewContent_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten") << "rewritten";
    QTest::newRow("rewritten, its times set back") << "times set back";
    QTest::newRow("replaced by a file of the same size and times") << "replaced";
}

// Always of the same size, so that the size alone does not tell.
void TestWebBrowser::changedPageShowsItsNewContent()
{
    QFETCH(QString, change);
    const QString path = writePage("changed " + change + ".mht", red, blue);
    QImage first, live;
    bool liftedOnFrame = false;
    QString problem = keepAndShow(path, first, live, liftedOnFrame);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &before), 0);
    const QByteArray page = mhtmlPage(QColor(yellow), QColor(blue));
    QCOMPARE(page.size(), qsizetype(before.st_size));
    const QString written = change == "replaced" ? path + ".new" : path;
    QVERIFY(writeFile(written, page));
    if (change != "rewritten") {
        const timespec times[] = {before.st_atim, before.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(written).constData(), times, 0), 0);
    }
    if (change == "replaced")
        QCOMPARE(rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
    problem = navigateAndWatch(path, true, red, backgroundOf(yellow), pageOf(yellow, blue), "changed page");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!browser_->PageKept(path));
    // Asked for again, the page is drawn as it is now.
    form_->Close();
    browser_->KeepPages({path});
    QTRY_VERIFY2_WITH_TIMEOUT(browser_->PageKept(path), "the changed page was not drawn again within 20 s", 20000);
}

void TestWebBrowser::pageTheEngineCannotDrawIsNotKept()
{
    QByteArray bareLineEnds = mhtmlPage(QColor(red), QColor(blue));
    bareLineEnds.replace("\r\n", "\n");
    const QString unreadable = pages_ + "/bare line ends.mht", empty = pages_ + "/empty.mht",
                  missing = pages_ + "/missing.mht", pipe = pages_ + "/pipe.mht";
    QVERIFY(writeFile(unreadable, bareLineEnds));
    QVERIFY(writeFile(empty, {}));
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString good = writePage("good.mht", blue, red);
    // An error page, blank pages, and a page of one colour, which the cover
    // cannot tell from a blank one.
    const QStringList bad {unreadable, empty, missing, pipe, plainPage_};
    form_->Close();
    browser_->KeepPages(bad + QStringList {good});
    QTRY_VERIFY2_WITH_TIMEOUT(browser_->PageKept(good), "the page after them was not kept within 30 s", 30000);
    for (const QString &path : bad)
        QVERIFY2(!browser_->PageKept(path), qPrintable(path + " was kept"));
}

// A page file larger than the bound is not read ahead, whatever it shows,
// nor is a picture of noise kept, which would take more than a byte a pixel;
// a page file of the bound's very size is.
void TestWebBrowser::pagesTooLargeToKeepAreLeftToShowLive()
{
    const QByteArray page = mhtmlPage(QColor(green), QColor(red));
    const QByteArray end = "------=_Part--\r\n";
    QVERIFY(page.endsWith(end));
    // A part that nothing shows brings the file to the size.
    const auto padded = [&](qint64 size) {
        const QByteArray part = "------=_Part\r\nContent-Type: text/plain\r\n"
                                "Content-Location: http://fixture.invalid/padding.txt\r\n\r\n";
        const qsizetype padding = size - page.size() - part.size() - 2;
        return page.chopped(end.size()) + part + QByteArray(padding, 'x') + "\r\n" + end;
    };
    const QString atBound = pages_ + "/at the bound.mht", overBound = pages_ + "/over the bound.mht",
                  noisy = pages_ + "/noise.mht";
    QVERIFY(writeFile(atBound, padded(KeptPages::LargestPage)));
    QVERIFY(writeFile(overBound, padded(KeptPages::LargestPage + 1)));
    QCOMPARE(QFileInfo(atBound).size(), KeptPages::LargestPage);
    QCOMPARE(QFileInfo(overBound).size(), KeptPages::LargestPage + 1);

    const QByteArray noise = noisePage(green, QSize(game::QuestionPageArea.width, game::QuestionPageArea.height));
    QVERIFY(!noise.isEmpty() && writeFile(noisy, noise));

    form_->Close();
    browser_->KeepPages({overBound, noisy, atBound});
    QTRY_VERIFY2_WITH_TIMEOUT(browser_->PageKept(atBound), "the page at the bound was not kept within 30 s", 30000);
    QVERIFY2(!browser_->PageKept(overBound), "the page over the bound was kept");
    QVERIFY2(!browser_->PageKept(noisy), "the picture of noise was kept");
}

// Nothing draws beside the live page, nor touches the zoom it shares with
// the pages drawn ahead.
void TestWebBrowser::noPageIsDrawnAheadWhileAQuestionIsUp()
{
    const QString page = writePage("after the question.mht", green, blue);
    const QString problem = navigateAndWatch(pageA_, true, 0xFF123456, backgroundOf(red), pageOf(red, blue), "question");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    browser_->KeepPages({page});
    QTest::qWait(3000);
    QVERIFY2(!browser_->PageKept(page), "a page was drawn ahead while the question was up");
    form_->Close();
    QTRY_VERIFY2_WITH_TIMEOUT(browser_->PageKept(page), "the page was not kept within 20 s of the question's end", 20000);
}

void TestWebBrowser::windowGoesWhilePagesAreDrawnAhead_data()
{
    QTest::addColumn<bool>("inTheWindow");
    QTest::newRow("the window's widgets go first") << true;
    QTest::newRow("the control goes first") << false;
}

// A window goes, with its game or for a new game's, while pages are still
// drawn ahead: every page on the engine profile they share goes before it,
// or Qt tears the page's insides out itself.
void TestWebBrowser::windowGoesWhilePagesAreDrawnAhead()
{
    QFETCH(bool, inTheWindow);
    QTest::failOnWarning(QRegularExpression("WebEnginePage still not deleted"));
    auto form = std::make_unique<TForm>(nullptr);
    auto *browser = new TWebBrowser(form.get());
    if (inTheWindow)
        browser->SetParent(form.get());
    browser->SetBounds(0, 0, game::QuestionPageArea.width, game::QuestionPageArea.height);
    browser->KeepPages({pageA_, pageB_, pageC_});
    QTRY_VERIFY2_WITH_TIMEOUT(browser->PageKept(pageA_), "the first page was not kept within 20 s", 20000);
    QVERIFY2(!browser->PageKept(pageC_), "every page was drawn before the window went");
    form.reset();
}


int main(int argc, char *argv[])
{
    return runVclTests<TestWebBrowser>(argc, argv);
}

#include "tst_webbrowser.moc"
