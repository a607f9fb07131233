#pragma once

#include "Graphics.h"
#include "TComponent.h"

#include <QPointer>
#include <QWidget>

class QMouseEvent;
class TWinControl;

// A control shown by a Qt widget. The control keeps its own bounds, caption,
// font and colour, as a design or a handler sets them, and the widget shows
// them. Mouse clicks arrive as OnClick and OnDblClick, always through the
// application's handler dispatch.

enum class TAlign { alNone, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
public:
    ~TControl() override;

    QWidget *Widget() const { return widget_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);

    TWinControl *Parent() const { return parent_; }
    void SetParent(TWinControl *parent);

    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);

    TFont &Font() { return font_; }
    const TFont &Font() const { return font_; }
    bool ParentFont() const { return parentFont_; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    void SetProperty(const QString &name, const QJsonValue &value) override;
    void SetEvent(const QString &name, const TNotifyEvent &handler) override;

    // Called by the widget; the Qt event is not consumed.
    void WidgetMouseEvent(const QMouseEvent &event);
    // A top-level window moved or resized by the window system.
    void WidgetGeometryChanged();

protected:
    // The widget is the control's own until the control goes.
    TControl(TComponent *AOwner, QWidget *widget);

    virtual void Click();
    virtual void DblClick();
    // The parent's font was copied, the own font, caption or colour changed.
    virtual void Changed() { widget_->update(); }
    void RequestParentAlign();

private:
    friend class TWinControl;
    QPointer<QWidget> widget_;
    TWinControl *parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    QString caption_;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clBtnFace;
    TCursor cursor_ = TCursor::crDefault;
    TAlign align_ = TAlign::alNone;
    bool clicked_ = false;
};
