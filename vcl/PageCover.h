#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;
class QQuickWidget;
class QTimer;

// Whether the picture is all of one colour: what the cover takes for a view
// the engine has not drawn yet.
bool IsOneColour(const QImage &picture);
// The hash of a picture's pixels, what pictures are told apart by without a
// copy of each; 0 for a null picture.
size_t HashOf(const QImage &picture);
// What the drawing shows if uncovered now: the picture it last rendered, not
// one rendered afresh from the engine's latest frame. It is the drawing's own,
// shared, so it is to be held only while it is looked at: the engine's next
// frame would copy it. On a scaled screen, where the frame is larger than the
// view, it is drawn at the view's size. Null while there is no drawing.
QImage FrameOf(QQuickWidget *drawing);

// A page's picture as the cover shows it: painted afresh whenever the cover
// is, so that no copy of the whole picture is held, and known by the hash of
// its pixels. Painting gives false, having painted what it may, when the
// picture cannot be made.
struct CoverPicture {
    std::function<bool(QPainter &)> paint;
    size_t hash = 0;
};

// Keeps the previous page out of the room's sight: a widget in one colour, or
// showing the new page's kept picture, that lies over the whole of its
// parent, a web view, from each new page asked for until the view draws
// something new.
//
// Qt WebEngine keeps the last picture of a page and shows it again when the
// window comes back, even for a while after the next page has loaded; the
// cover is needed for as long as the engine does so. It lifts once a frame of
// the engine's drawing shows something new: not the picture the drawing held
// when the page changed, and not an empty one-colour view. A page that looks
// exactly like that (the same page again, or a page of one colour) is
// uncovered after a fixed wait once it has loaded and come on view.
//
// The view tells the cover what happens to it; the cover looks at the
// drawing's pictures through the function it is given. It shows its colour
// or picture from PageAsked on and lifts in Uncover, the only place it goes.
class PageCover : public QWidget {
public:
    // The drawing is the widget the page is drawn in, which the engine may
    // replace; none while the view has none.
    PageCover(QWidget *view, std::function<QQuickWidget *()> drawing);

    void SetColour(const QColor &colour);

    // Whether the page last asked for has yet to come on view.
    bool Waiting() const { return waiting_; }

    // A new page was asked for: the cover comes, with the page's picture
    // when there is one of the view's size, and waits for the page.
    void PageAsked(const CoverPicture &picture = {});
    // The view's address has become the new page's, which may not yet have
    // loaded.
    void PageArrived();
    // The new page has loaded, or failed to.
    void PageLoaded();
    // The drawing has rendered a frame, the engine's or Qt's own.
    void FrameDrawn();
    // A drawing has gone out of view; it still holds its last picture, which
    // the engine shows again when the view comes back.
    void DrawingHidden(QQuickWidget *drawing);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Remember(QQuickWidget *drawing);
    void CheckPainted();
    void Uncover();

    std::function<QQuickWidget *()> drawing_;
    // The page's kept picture, shown in place of the colour.
    CoverPicture picture_;
    QTimer *fallback_;
    // The hash of what the view showed when the page changed, or last showed
    // before it was hidden.
    size_t previous_ = 0;
    bool waiting_ = true;
    bool loaded_ = false;
    bool checkQueued_ = false;
};
