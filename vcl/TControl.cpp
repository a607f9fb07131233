/*
 * Keeps a control's bounds, font, colour and alignment in its own fields and presents them through
 * a Qt widget. Setters store the new value, then repaint through Changed or ask the parent to lay
 * out its aligned children. Design values arrive by name through SetProperty and take the same
 * paths. Mouse input comes back from the widget, is turned into clicks here and reaches the
 * handlers through CallHandler.
 */
#include "TControl.h"
#include "Dispatch.h"
#include "Exception.h"
#include "TWinControl.h"

#include <QJsonValue>
#include <QMouseEvent>

namespace {

// The match is exact, case included, and an unknown name throws instead of falling back to alNone.
TAlign AlignFromName(const QString &name)
{
    static const QHash<QString, TAlign> aligns{
        {QStringLiteral("alNone"), TAlign::alNone},   {QStringLiteral("alBottom"), TAlign::alBottom},
        {QStringLiteral("alLeft"), TAlign::alLeft},   {QStringLiteral("alRight"), TAlign::alRight},
        {QStringLiteral("alClient"), TAlign::alClient},
    };
    const auto found = aligns.find(name);
    if (found == aligns.end())
        throw Exception(QStringLiteral("Invalid property value %1").arg(name));
    return *found;
}

TCursor CursorFromName(const QString &name)
{
    if (name == u"crHandPoint")
        return TCursor::crHandPoint;
    if (name == u"crDefault")
        return TCursor::crDefault;
    throw Exception(QStringLiteral("Invalid property value %1").arg(name));
}

} // namespace

TControl::TControl(TComponent *AOwner, QWidget *widget)
    : TComponent(AOwner), widget_(widget)
{
    // A change to the font makes it the control's own: parentFont_ drops, and a later SetParent no
    // longer overwrites the font.
    font_.OnChange = [this] {
        parentFont_ = false;
        widget_->setFont(font_.ToQFont());
        Changed();
    };
    widget_->setFont(font_.ToQFont());
}

TControl::~TControl()
{
    // Nothing is placed again while a window goes.
    if (parent_)
        parent_->RemoveControl(this, false);
    // A widget freed by Qt with its parent window is already gone here.
    delete widget_;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Compared before the fields are overwritten. A move alone, say from 10,10,50,20 to
    // 30,10,50,20, gives false and asks for no new layout.
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    widget_->setGeometry(left, top, width, height);
    if (resized)
        RequestParentAlign();
}

void TControl::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // Without a parent control only the flag is kept, since Qt would show a parentless widget as a
    // window of its own; SetParent applies the flag later.
    if (parent_)
        widget_->setVisible(visible);
    RequestParentAlign();
}

void TControl::SetParent(TWinControl *parent)
{
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this, true);
    parent_ = parent;
    if (!parent_)
        return;
    widget_->setParent(parent_->Widget());
    // Qt hides a reparented widget and moves it to 0,0, so the stored bounds are applied here and
    // the visible flag further down.
    widget_->setGeometry(left_, top_, width_, height_);
    parent_->InsertControl(this);
    if (parentFont_) {
        font_.Assign(parent_->Font());
        // Copying the parent's font runs OnChange, which clears the flag, so it is set again.
        parentFont_ = true;
    }
    widget_->setVisible(visible_);
    RequestParentAlign();
}

void TControl::SetCaption(const QString &caption)
{
    caption_ = caption;
    Changed();
}

void TControl::SetColor(TColor color)
{
    color_ = color;
    Changed();
}

void TControl::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    if (cursor == TCursor::crHandPoint)
        widget_->setCursor(Qt::PointingHandCursor);
    else
        widget_->unsetCursor();
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
    RequestParentAlign();
}

void TControl::RequestParentAlign()
{
    // Setters may call this before the control has a parent; nothing happens then, and SetParent
    // asks again at its end.
    if (parent_ && align_ != TAlign::alNone)
        parent_->AlignControls();
}

void TControl::SetProperty(const QString &name, const QJsonValue &value)
{
    if (name == u"Left")
        SetLeft(value.toInt());
    else if (name == u"Top")
        SetTop(value.toInt());
    else if (name == u"Width")
        SetWidth(value.toInt());
    else if (name == u"Height")
        SetHeight(value.toInt());
    else if (name == u"Visible")
        SetVisible(value.toBool());
    else if (name == u"Caption")
        SetCaption(value.toString());
    else if (name == u"Color")
        SetColor(ColorFromName(value.toString()));
    else if (name == u"Cursor")
        SetCursor(CursorFromName(value.toString()));
    else if (name == u"Align")
        SetAlign(AlignFromName(value.toString()));
    else if (name == u"Font.Name")
        font_.SetName(value.toString());
    else if (name == u"Font.Height")
        font_.SetHeight(value.toInt());
    else if (name == u"Font.Color")
        font_.SetColor(ColorFromName(value.toString()));
    else if (name == u"Font.Bold")
        font_.SetBold(value.toBool());
    else
        TComponent::SetProperty(name, value);
}

void TControl::SetEvent(const QString &name, const TNotifyEvent &handler)
{
    if (name == u"OnClick")
        OnClick = handler;
    else if (name == u"OnDblClick")
        OnDblClick = handler;
    else
        TComponent::SetEvent(name, handler);
}

void TControl::WidgetMouseEvent(const QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return;
    // Qt reports a double click as press, release, double click, release. Only the first sets
    // clicked_, so the result is one Click and one DblClick.
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        clicked_ = true;
        break;
    case QEvent::MouseButtonRelease:
        // A click is a press and a release on the same control; the second
        // press of a double click is not a click of its own.
        if (clicked_) {
            // Cleared before the handler runs, and also when the button is released outside the
            // control, which drops the click.
            clicked_ = false;
            if (widget_->rect().contains(event.position().toPoint()))
                CallHandler([this](TComponent *) { Click(); }, this);
        }
        break;
    case QEvent::MouseButtonDblClick:
        CallHandler([this](TComponent *) { DblClick(); }, this);
        break;
    default:
        break;
    }
}

// The widget already has this geometry, so the fields are written directly and not through
// SetBounds. When SetBounds caused the change they match already, and no alignment is started from
// here.
void TControl::WidgetGeometryChanged()
{
    const QRect geometry = widget_->geometry();
    const bool resized = geometry.width() != width_ || geometry.height() != height_;
    left_ = geometry.x();
    top_ = geometry.y();
    width_ = geometry.width();
    height_ = geometry.height();
    if (resized) {
        if (auto *container = dynamic_cast<TWinControl *>(this))
            container->AlignControls();
    }
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}
