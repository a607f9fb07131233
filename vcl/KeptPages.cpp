#include "KeptPages.h"
#include "PageCover.h"
#include "WebArchive.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// A page has been drawn once it has loaded and no frame has followed for this
// long: a picture of a part of the page comes only just before the rest.
constexpr int SettledMs = 80;
// A page not loaded this long after it was asked for, or still moving this
// long after it loaded, is not kept.
constexpr int LoadGiveUpMs = 10000;
constexpr int DrawGiveUpMs = 3000;

// A run of one colour: the colour, then its length in pixels.
constexpr int RunBytes = sizeof(QRgb) + sizeof(quint16);

QString PathKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

size_t HashOf(const QImage &picture)
{
    return picture.isNull() ? 0 : qHashBits(picture.constBits(), size_t(picture.sizeInBytes()));
}

QImage DrawingOf(QWebEngineView *view)
{
    auto *drawing = qobject_cast<QQuickWidget *>(view->focusProxy());
    if (!drawing || drawing->size().isEmpty())
        return {};
    QImage picture(drawing->size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    drawing->render(&picture);
    return picture;
}

// Most pages are a few large areas of one colour, text and a picture or two.
QByteArray RunsOf(const QImage &picture)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(picture.constBits());
    const auto *end = pixels + picture.sizeInBytes() / qsizetype(sizeof(QRgb));
    QByteArray runs;
    while (pixels < end) {
        const QRgb colour = *pixels;
        const auto *next = std::find_if(pixels, std::min(end, pixels + 0xffff), [colour](QRgb p) { return p != colour; });
        const auto length = quint16(next - pixels);
        char run[RunBytes];
        std::memcpy(run, &colour, sizeof colour);
        std::memcpy(run + sizeof colour, &length, sizeof length);
        runs.append(run, RunBytes);
        pixels = next;
    }
    return runs;
}

QImage PictureOf(const QByteArray &runs, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    auto *pixels = reinterpret_cast<QRgb *>(picture.bits());
    for (const char *run = runs.constData(), *end = run + runs.size(); run < end; run += RunBytes) {
        QRgb colour;
        quint16 length;
        std::memcpy(&colour, run, sizeof colour);
        std::memcpy(&length, run + sizeof colour, sizeof length);
        pixels = std::fill_n(pixels, length, colour);
    }
    return picture;
}

} // namespace

bool KeptPages::Stamp::operator==(const Stamp &other) const
{
    const auto same = [](const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified)
        && same(changed, other.changed);
}

bool KeptPages::StampOf(const QString &path, Stamp &stamp)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    stamp = {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    return true;
}

KeptPages::KeptPages(std::function<QWebEnginePage *()> newPage, QObject *parent)
    : QObject(parent), newPage_(std::move(newPage)), settle_(new QTimer(this)), giveUp_(new QTimer(this))
{
    settle_->setSingleShot(true);
    settle_->setInterval(SettledMs);
    giveUp_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, [this] { Settled(); });
    connect(giveUp_, &QTimer::timeout, this, [this] { Done(); });
}

KeptPages::~KeptPages() = default;

void KeptPages::Keep(const QStringList &paths, QSize size)
{
    waiting_.clear();
    for (const QString &path : paths)
        waiting_ << PathKey(path);
    size_ = size;
    if (path_.isEmpty())
        Next();
}

bool KeptPages::Has(const QString &path, QSize size) const
{
    return Find(path, size) != kept_.end();
}

std::map<QString, KeptPages::Kept>::const_iterator KeptPages::Find(const QString &path, QSize size) const
{
    const auto kept = kept_.find(PathKey(path));
    Stamp now;
    if (kept == kept_.end() || kept->second.size != size || !StampOf(kept->first, now) || !(now == kept->second.stamp))
        return kept_.end();
    return kept;
}

QImage KeptPages::Picture(const QString &path, QSize size) const
{
    const auto kept = Find(path, size);
    if (kept == kept_.end())
        return {};
    return PictureOf(kept->second.runs, size);
}

QUrl KeptPages::Source() const
{
    return source_;
}

void KeptPages::Pause()
{
    paused_ = true;
}

void KeptPages::Resume()
{
    if (!paused_)
        return;
    paused_ = false;
    if (path_.isEmpty())
        QTimer::singleShot(0, this, [this] { Next(); });
}

bool KeptPages::eventFilter(QObject *watched, QEvent *event)
{
    // The engine makes a new drawing widget when it starts over in another
    // renderer.
    if (watched == view_.get() && event->type() == QEvent::ChildPolished) {
        if (auto *drawing = qobject_cast<QQuickWidget *>(static_cast<QChildEvent *>(event)->child()))
            Watch(drawing);
    }
    return QObject::eventFilter(watched, event);
}

void KeptPages::Watch(QQuickWidget *drawing)
{
    connect(drawing->quickWindow(), &QQuickWindow::afterRendering, this, [this] { FrameDrawn(); });
}

// Drawn for the pictures alone: Qt counts the window as shown, so the engine
// draws in it, but it never comes on any screen nor takes the keys.
void KeptPages::MakeView()
{
    view_ = std::make_unique<QWebEngineView>();
    QWebEnginePage *page = newPage_();
    page->setParent(view_.get());
    view_->setPage(page);
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->installEventFilter(this);
    view_->resize(size_);
    view_->show();
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) { LoadingChanged(info); });
}

void KeptPages::Next()
{
    if (paused_ || !path_.isEmpty())
        return;
    while (!waiting_.isEmpty()) {
        const QString path = waiting_.takeFirst();
        if (kept_.count(path) || !StampOf(path, stamp_))
            continue;
        path_ = path;
        copy_ = EngineCopy(path);
        source_ = QUrl::fromLocalFile(copy_ ? copy_->fileName() : path);
        if (!view_)
            MakeView();
        else if (view_->size() != size_)
            view_->resize(size_);
        before_ = HashOf(DrawingOf(view_.get()));
        loaded_ = false;
        giveUp_->start(LoadGiveUpMs);
        // Zoom belongs to the profile the question's view shares.
        view_->setZoomFactor(1);
        view_->load(source_);
        return;
    }
    // Every page is drawn: the view and what its renderer holds for it go.
    view_.reset();
}

void KeptPages::LoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (path_.isEmpty() || info.url() != source_ || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) {
        Done();
        return;
    }
    loaded_ = true;
    giveUp_->start(DrawGiveUpMs);
    settle_->start();
}

void KeptPages::FrameDrawn()
{
    if (!path_.isEmpty() && loaded_)
        settle_->start();
}

void KeptPages::Settled()
{
    const QImage picture = DrawingOf(view_.get());
    // Still the page before, or an empty view: the engine has more to draw.
    if (picture.size() != size_ || HashOf(picture) == before_ || IsOneColour(picture))
        return;
    Stamp now;
    if (StampOf(path_, now) && now == stamp_)
        kept_[path_] = {stamp_, size_, RunsOf(picture)};
    Done();
}

void KeptPages::Done()
{
    path_.clear();
    source_ = QUrl();
    settle_->stop();
    giveUp_->stop();
    copy_.reset();
    before_ = 0;
    // Back to the event loop between pages: a click waits for no more than
    // one page's step.
    QTimer::singleShot(0, this, [this] { Next(); });
}
