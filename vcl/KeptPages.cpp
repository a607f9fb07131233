#include "KeptPages.h"
#include "PageCover.h"
#include "RegularFile.h"
#include "WebArchive.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <malloc.h>

#include <algorithm>

namespace {

// A page has been drawn once it has loaded and no frame has followed for this
// long: a picture of a part of the page comes only just before the rest.
constexpr int SettledMs = 80;
// A page not loaded this long after it was asked for, or still moving this
// long after it loaded, is not kept.
constexpr int LoadGiveUpMs = 10000;
constexpr int DrawGiveUpMs = 3000;
// The engine lets go of the last of a view it drew some time after the view
// goes, once the renderer's side of it has gone; the wait is well past that.
constexpr int LetGoMs = 500;

// A picture made compact is a byte that says what follows, then colours of
// three bytes each: a byte below RunFlag is the count, less one, of the single
// pixels that follow; from RunFlag, its other bits and the byte after it are
// the length, less one, of a run of the one colour that follows.
constexpr int ColourBytes = 3;
constexpr uchar RunFlag = 0x80;
constexpr qsizetype LongestSingles = RunFlag;
constexpr qsizetype LongestRun = RunFlag << 8;
// Enough to take a page's runs to about a third, in a millisecond or so.
constexpr int FastestCompression = 1;

QString PathKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Most pages are a few large areas of one colour, text and a picture or two.
// Writes the picture made compact into `runs`, unless it would take more
// than `bound` bytes.
bool RunsOf(const QImage &picture, qsizetype bound, QByteArray &runs)
{
    runs.resize(bound);
    char *out = runs.data();
    const char *const limit = out + bound;
    const auto put = [&out](QRgb colour) {
        *out++ = char(qRed(colour));
        *out++ = char(qGreen(colour));
        *out++ = char(qBlue(colour));
    };
    const auto *pixels = reinterpret_cast<const QRgb *>(picture.constBits());
    const auto *end = pixels + picture.sizeInBytes() / qsizetype(sizeof(QRgb));
    // The pixels since the last run, not yet written.
    const QRgb *singles = pixels;
    const auto putSingles = [&](const QRgb *upTo) {
        for (qsizetype count; (count = std::min<qsizetype>(upTo - singles, LongestSingles)) > 0; singles += count) {
            if (limit - out < 1 + count * ColourBytes)
                return false;
            *out++ = char(count - 1);
            std::for_each(singles, singles + count, put);
        }
        return true;
    };
    while (pixels < end) {
        const QRgb colour = *pixels;
        // The colours are kept without their alpha: a frame the page shows
        // through is left to be shown live.
        if (qAlpha(colour) != 0xff)
            return false;
        const auto *next = std::find_if(pixels + 1, std::min(end, pixels + LongestRun), [colour](QRgb p) { return p != colour; });
        if (next - pixels > 1) {
            if (!putSingles(pixels) || limit - out < 2 + ColourBytes)
                return false;
            const auto length = next - pixels - 1;
            *out++ = char(RunFlag | length >> 8);
            *out++ = char(length & 0xff);
            put(colour);
            singles = next;
        }
        pixels = next;
    }
    if (!putSingles(end))
        return false;
    runs.resize(out - runs.constData());
    return true;
}

// Paints the picture the runs make a band of rows at a time, so that no copy
// of the whole picture is made. False unless the runs fill the picture
// exactly: a slip in them never writes past a band, and the cover then paints
// its colour over what was painted.
bool PaintRuns(QPainter &painter, const QByteArray &runs, QSize size)
{
    constexpr int BandRows = 32;
    QImage band(size.width(), std::min(BandRows, size.height()), QImage::Format_RGB32);
    if (band.isNull())
        return false;
    const auto *in = reinterpret_cast<const uchar *>(runs.constData());
    const auto *const end = in + runs.size();
    const auto colour = [](const uchar *at) { return qRgb(at[0], at[1], at[2]); };
    // What is left of the run, or of the single pixels, being read.
    qsizetype left = 0;
    bool run = false;
    QRgb runColour = 0;
    for (int top = 0; top < size.height(); top += band.height()) {
        const int rows = std::min(band.height(), size.height() - top);
        auto *pixels = reinterpret_cast<QRgb *>(band.bits());
        const auto *const last = pixels + qsizetype(size.width()) * rows;
        while (pixels < last) {
            if (left == 0) {
                if (in == end)
                    return false;
                const uchar head = *in++;
                run = head & RunFlag;
                if (run) {
                    if (end - in < 1 + ColourBytes)
                        return false;
                    left = ((head & ~RunFlag) << 8 | *in++) + 1;
                    runColour = colour(in);
                    in += ColourBytes;
                } else {
                    left = head + 1;
                    if (end - in < left * ColourBytes)
                        return false;
                }
            }
            const qsizetype count = std::min<qsizetype>(left, last - pixels);
            if (run) {
                pixels = std::fill_n(pixels, count, runColour);
            } else {
                for (const auto *const upTo = pixels + count; pixels < upTo; in += ColourBytes)
                    *pixels++ = colour(in);
            }
            left -= count;
        }
        painter.drawImage(QPoint(0, top), band, QRect(0, 0, size.width(), rows));
    }
    return left == 0 && in == end;
}

} // namespace

bool KeptPages::Stamp::operator==(const Stamp &other) const
{
    const auto same = [](const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified)
        && same(changed, other.changed);
}

KeptPages::Stamp KeptPages::StampOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool KeptPages::StampOf(const QString &path, Stamp &stamp)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    stamp = StampOf(status);
    return true;
}

KeptPages::KeptPages(std::function<QWebEnginePage *()> newPage, QObject *parent)
    : QObject(parent), newPage_(std::move(newPage)), settle_(new QTimer(this)), giveUp_(new QTimer(this)),
      trim_(new QTimer(this))
{
    settle_->setSingleShot(true);
    settle_->setInterval(SettledMs);
    giveUp_->setSingleShot(true);
    trim_->setSingleShot(true);
    trim_->setInterval(LetGoMs);
    connect(settle_, &QTimer::timeout, this, [this] { Settled(); });
    connect(giveUp_, &QTimer::timeout, this, [this] { Done(); });
    connect(trim_, &QTimer::timeout, this, [this] { Trim(); });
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

CoverPicture KeptPages::Picture(const QString &path, QSize size) const
{
    const auto kept = Find(path, size);
    if (kept == kept_.end())
        return {};
    return {[runs = qUncompress(kept->second.runs), size](QPainter &painter) { return PaintRuns(painter, runs, size); },
            kept->second.hash};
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
// draws in it, but it never comes on any screen nor takes the keys. Nothing
// is painted on the window, whose pictures are taken from the drawing's own
// frame, so that it has no memory of its own to paint in.
void KeptPages::MakeView()
{
    view_ = std::make_unique<QWebEngineView>();
    begun_ = 0;
    QWebEnginePage *page = newPage_();
    page->setParent(view_.get());
    view_->setPage(page);
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    view_->setUpdatesEnabled(false);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->installEventFilter(this);
    view_->resize(size_);
    view_->show();
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) { LoadingChanged(info); });
}

QImage KeptPages::Drawing() const
{
    return FrameOf(qobject_cast<QQuickWidget *>(view_->focusProxy()));
}

void KeptPages::Next()
{
    if (paused_ || !path_.isEmpty())
        return;
    while (!waiting_.isEmpty()) {
        const QString path = waiting_.takeFirst();
        if (Find(path, size_) != kept_.end())
            continue;
        // A picture of the page as it was before a change stands for nothing.
        kept_.erase(path);
        QFile file;
        if (!OpenRegularFile(path, file))
            continue;
        // The stamp is of the very file read.
        struct stat status {};
        if (::fstat(file.handle(), &status) != 0 || status.st_size > LargestPage)
            continue;
        // A fresh view, and with it a fresh renderer: the page waits for a
        // turn of its own after the old one goes, so that a click waits for
        // neither step.
        if (view_ && begun_ >= PagesPerRenderer) {
            view_.reset();
            waiting_.prepend(path);
            QTimer::singleShot(0, this, [this] { Next(); });
            return;
        }
        stamp_ = StampOf(status);
        path_ = path;
        copy_ = EngineCopy(file);
        source_ = QUrl::fromLocalFile(copy_ ? copy_->fileName() : path);
        if (!view_)
            MakeView();
        else if (view_->size() != size_)
            view_->resize(size_);
        ++begun_;
        before_ = HashOf(Drawing());
        loaded_ = false;
        giveUp_->start(LoadGiveUpMs);
        // Zoom belongs to the profile the question's view shares.
        view_->setZoomFactor(1);
        view_->load(source_);
        return;
    }
    if (begun_ == 0)
        return;
    // Every page is drawn: the view, what the renderer holds for it and the
    // memory the drawing took go, the last of it from the heap, which would
    // keep it for more pages that never come, once the engine has let go.
    view_.reset();
    begun_ = 0;
    runs_ = QByteArray();
    trim_->start();
}

// Not while a question is on view, whose page the engine is loading.
void KeptPages::Trim()
{
    if (paused_)
        trim_->start();
    else
        malloc_trim(0);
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
    const QImage picture = Drawing();
    const size_t hash = HashOf(picture);
    // Still the page before, or an empty view: the engine has more to draw.
    if (picture.size() != size_ || hash == before_ || IsOneColour(picture))
        return;
    Stamp now;
    if (StampOf(path_, now) && now == stamp_ && RunsOf(picture, qsizetype(size_.width()) * size_.height(), runs_)) {
        // Made in memory larger than it, which it would keep.
        const QByteArray compressed = qCompress(runs_, FastestCompression);
        kept_[path_] = {stamp_, size_, QByteArray(compressed.constData(), compressed.size()), hash};
    }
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
