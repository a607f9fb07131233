#include "PageCover.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QQuickWidget>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// How long a loaded page that still looks like the previous picture, or like
// an empty view, stays covered.
constexpr int UncoverAnywayMs = 2000;

// Paints nothing, and keeps the image last painted when it covers the whole
// device on its own: the engine's drawing widget paints its frame so, and the
// frame is then shared rather than copied.
class FrameTakingEngine final : public QPaintEngine {
public:
    explicit FrameTakingEngine(QSize size) : QPaintEngine(AllFeatures), size_(size) {}

    const QImage &Taken() const { return taken_; }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }

    void drawPath(const QPainterPath &) override { taken_ = QImage(); }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { taken_ = QImage(); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { taken_ = QImage(); }
    void drawImage(const QRectF &target, const QImage &image, const QRectF &source, Qt::ImageConversionFlags) override
    {
        // The pictures are read as 32-bit colours with alpha at the top.
        const bool colours = image.format() == QImage::Format_ARGB32_Premultiplied
            || image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
        const bool whole = colours && image.size() == size_ && target == QRectF(image.rect()) && source == target
            && painter()->combinedTransform().isIdentity();
        taken_ = whole ? image : QImage();
    }

private:
    QSize size_;
    QImage taken_;
};

class FrameTaker final : public QPaintDevice {
public:
    FrameTaker(QSize size, int dpiX, int dpiY) : engine_(size), size_(size), dpiX_(dpiX), dpiY_(dpiY) {}

    const QImage &Taken() const { return engine_.Taken(); }
    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return qRound(size_.width() * 25.4 / dpiX_);
        case PdmHeightMM:
            return qRound(size_.height() * 25.4 / dpiY_);
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return dpiX_;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return dpiY_;
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    mutable FrameTakingEngine engine_;
    QSize size_;
    int dpiX_;
    int dpiY_;
};

} // namespace

bool IsOneColour(const QImage &picture)
{
    const auto *first = reinterpret_cast<const QRgb *>(picture.constScanLine(0));
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        if (!std::all_of(line, line + picture.width(), [first](QRgb pixel) { return pixel == *first; }))
            return false;
    }
    return true;
}

size_t HashOf(const QImage &picture)
{
    return picture.isNull() ? 0 : qHashBits(picture.constBits(), size_t(picture.sizeInBytes()));
}

QImage FrameOf(QQuickWidget *drawing)
{
    if (!drawing || drawing->size().isEmpty())
        return {};
    FrameTaker taker(drawing->size(), drawing->logicalDpiX(), drawing->logicalDpiY());
    drawing->render(&taker);
    if (!taker.Taken().isNull())
        return taker.Taken();
    QImage picture(drawing->size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    drawing->render(&picture);
    return picture;
}

PageCover::PageCover(QWidget *view, std::function<QQuickWidget *()> drawing)
    : QWidget(view), drawing_(std::move(drawing)), fallback_(new QTimer(this))
{
    // By these names a test of the real view tells a lift on the new page's
    // frame from one on the wait.
    setObjectName(QStringLiteral("PageCover"));
    fallback_->setObjectName(QStringLiteral("UncoverAnyway"));
    setAutoFillBackground(true);
    fallback_->setSingleShot(true);
    fallback_->setInterval(UncoverAnywayMs);
    connect(fallback_, &QTimer::timeout, this, [this] { Uncover(); });
    view->installEventFilter(this);
}

void PageCover::SetColour(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
}

// The cover fills the view, and the view's drawing, which the engine makes
// anew when it starts over in another renderer, comes as a child above it.
bool PageCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildPolished)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void PageCover::paintEvent(QPaintEvent *event)
{
    if (!picture_.paint) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (!picture_.paint(painter))
        painter.fillRect(rect(), palette().window());
}

void PageCover::PageAsked(const CoverPicture &picture)
{
    picture_ = picture;
    setAutoFillBackground(!picture_.paint);
    if (QQuickWidget *drawing = drawing_(); drawing && drawing->isVisible())
        Remember(drawing);
    waiting_ = true;
    loaded_ = false;
    fallback_->stop();
    show();
    raise();
}

// The picture on view is taken as old: the page before may have drawn it
// since the new one was asked for, and the engine gives no sign that tells it
// from the new page's first frame, which, when it comes first, is uncovered
// only by the fallback. The new page's kept picture is that sign: on view, it
// is the new page's first frame, which the engine may draw before it says
// the page has changed.
void PageCover::PageArrived()
{
    if (!waiting_ || loaded_)
        return;
    if (QQuickWidget *drawing = drawing_(); drawing && drawing->isVisible()) {
        if (const size_t shown = HashOf(FrameOf(drawing)); !picture_.paint || shown != picture_.hash)
            previous_ = shown;
    }
    PageLoaded();
}

void PageCover::PageLoaded()
{
    loaded_ = true;
    CheckPainted();
}

// The picture is looked at outside the rendering.
void PageCover::FrameDrawn()
{
    if (!waiting_ || !loaded_ || checkQueued_)
        return;
    checkQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkQueued_ = false;
            CheckPainted();
        },
        Qt::QueuedConnection);
}

void PageCover::DrawingHidden(QQuickWidget *drawing)
{
    Remember(drawing);
}

void PageCover::Remember(QQuickWidget *drawing)
{
    previous_ = HashOf(FrameOf(drawing));
}

void PageCover::CheckPainted()
{
    if (!waiting_ || !loaded_)
        return;
    QQuickWidget *drawing = drawing_();
    if (!drawing) {
        Uncover();
        return;
    }
    if (!drawing->isVisible())
        return;
    const QImage latest = FrameOf(drawing);
    if (latest.isNull() || HashOf(latest) == previous_ || IsOneColour(latest)) {
        if (!fallback_->isActive())
            fallback_->start();
        return;
    }
    Uncover();
}

void PageCover::Uncover()
{
    waiting_ = false;
    fallback_->stop();
    hide();
    picture_ = {};
}
