#include "PageCover.h"

#include <QEvent>
#include <QPainter>
#include <QQuickWidget>
#include <QTimer>

#include <algorithm>

namespace {

// How long a loaded page that still looks like the previous picture, or like
// an empty view, stays covered.
constexpr int UncoverAnywayMs = 2000;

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
        Draw(drawing, latest_);
        if (!picture_.paint || HashOf(latest_) != picture_.hash)
            previous_.swap(latest_);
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
    Draw(drawing, previous_);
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
    Draw(drawing, latest_);
    if (latest_.isNull() || latest_ == previous_ || IsOneColour(latest_)) {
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

// What the drawing shows if uncovered now: the picture it last rendered, not
// one rendered afresh from the engine's latest frame. It is drawn into the
// picture's own memory, since a page is looked at on every frame until it
// shows.
void PageCover::Draw(QQuickWidget *drawing, QImage &picture)
{
    const QSize size = drawing->size();
    if (size.isEmpty()) {
        picture = QImage();
        return;
    }
    if (picture.size() != size || !picture.isDetached()) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
    }
    drawing->render(&picture);
}
