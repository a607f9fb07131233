/*
 * Runs a borderless top-level window from its design to its closing. Handlers are published first,
 * then LoadDesign sets the properties and connects events by handler name. Show and
 * SetVisible(true) are one path, so OnShow and the first placement happen either way. A close
 * request from the window system goes through the same Close as the program's own calls.
 */
#include "TForm.h"
#include "ControlWidget.h"
#include "Design.h"
#include "Dispatch.h"
#include "TApplication.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QJsonValue>
#include <QPainter>
#include <QScreen>

class TForm::View : public ControlWidget<QWidget> {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor::fromRgb(Control().Color()));
    }
    // The window system's close request is the form's Close.
    void closeEvent(QCloseEvent *event) override
    {
        // Qt hides a window whose close event is accepted; ignoring it leaves the hiding to Close,
        // after OnClose has run.
        event->ignore();
        auto &form = static_cast<TForm &>(Control());
        CallHandler([&form](TComponent *) { form.Close(); }, &form);
    }
};

TForm::TForm(TComponent *AOwner)
    : TWinControl(AOwner, new View(*this))
{
    QWidget *view = Widget();
    const TForm *main = Application ? Application->MainForm() : nullptr;
    view->setParent(main ? main->Widget() : nullptr, main ? Qt::Tool : Qt::Window);
    // setParent with flags replaces the window flags, so this hint has to come after it.
    view->setWindowFlag(Qt::FramelessWindowHint);
    // Closing the last window does not end Qt's loop; Close calls Terminate for the main form
    // instead.
    view->setAttribute(Qt::WA_QuitOnClose, false);
    SetVisible(false);
}

void TForm::SetVisible(bool visible)
{
    if (visible) {
        Show();
        return;
    }
    TWinControl::SetVisible(false);
    Widget()->hide();
}

void TForm::Show()
{
    QWidget *view = Widget();
    if (view->isVisible()) {
        view->raise();
        view->activateWindow();
        return;
    }
    CallHandler(OnShow, this);
    // Placed after OnShow, so the handler can still change the size or the monitor.
    PlaceOnFirstShow();
    // The base version is called because this class's own SetVisible(true) would come back to
    // Show.
    TWinControl::SetVisible(true);
    view->show();
    view->raise();
    view->activateWindow();
}

void TForm::SetMonitor(QScreen *screen)
{
    monitor_ = screen;
}

void TForm::PlaceOnFirstShow()
{
    if (placed_)
        return;
    placed_ = true;
    QScreen *screen = monitor_ ? monitor_.data() : QGuiApplication::primaryScreen();
    if (windowState_ == TWindowState::wsMaximized) {
        // Full screen by our own geometry, since no window manager may act.
        Widget()->setScreen(screen);
        const QRect all = screen->geometry();
        SetBounds(all.x(), all.y(), all.width(), all.height());
        Widget()->setWindowState(Qt::WindowFullScreen);
        return;
    }
    const TForm *main = Application ? Application->MainForm() : nullptr;
    if (position_ == TPosition::poMainFormCenter && main && main != this) {
        const QRect desktop = screen->virtualGeometry();
        // With the main form at 100 and 800 wide, a form 300 wide starts at 100 + 500 / 2 = 350. A
        // result left of the whole desktop is raised to its edge.
        const int left = std::max(main->Left() + (main->Width() - Width()) / 2, desktop.left());
        const int top = std::max(main->Top() + (main->Height() - Height()) / 2, desktop.top());
        SetBounds(left, top, Width(), Height());
    }
}

void TForm::Close()
{
    if (OnClose)
        OnClose(this);
    SetVisible(false);
    if (!Application)
        return;
    if (Application->MainForm() == this)
        Application->Terminate();
    else if (TForm *main = Application->MainForm(); main && main->Visible())
        main->Widget()->activateWindow();
}

void TForm::LoadDesign(const QString &resource)
{
    // Properties are set one at a time, so aligning is held back until the whole design has been
    // read.
    DisableAlign();
    ReadDesign(*this, resource, [this](TComponent &component, const QString &event, const QString &handler) {
        // Key handlers have a signature of their own and are taken only for OnKeyDown of the form
        // itself; for any other event the name is looked up among the notify handlers, and it
        // throws if it is not there.
        if (const auto key = keyHandlers_.find(handler); key != keyHandlers_.end() && &component == this && event == u"OnKeyDown") {
            OnKeyDown = key->second;
            return;
        }
        const auto found = handlers_.find(handler);
        if (found == handlers_.end())
            throw Exception(QStringLiteral("Method %1 does not exist").arg(handler));
        component.SetEvent(event, found->second);
    });
    EnableAlign();
}

void TForm::KeyDown(int key)
{
    if (KeyPreview && OnKeyDown)
        OnKeyDown(this, key);
}

void TForm::SetProperty(const QString &name, const QJsonValue &value)
{
    if (name == u"ClientWidth")
        SetClientSize(value.toInt(), Height());
    else if (name == u"ClientHeight")
        SetClientSize(Width(), value.toInt());
    else if (name == u"BorderStyle" && value.toString() == u"bsNone")
        ; // every form of the game is borderless
    else if (name == u"WindowState")
        windowState_ = value.toString() == u"wsMaximized" ? TWindowState::wsMaximized : TWindowState::wsNormal;
    else if (name == u"KeyPreview")
        KeyPreview = value.toBool();
    else if (name == u"Position")
        position_ = value.toString() == u"poMainFormCenter" ? TPosition::poMainFormCenter : TPosition::poDesigned;
    else if (name == u"Caption") {
        TWinControl::SetProperty(name, value);
        // Set after the base has stored the caption, since Caption() is read back here.
        Widget()->setWindowTitle(Caption());
    } else
        TWinControl::SetProperty(name, value);
}

void TForm::SetEvent(const QString &name, const TNotifyEvent &handler)
{
    if (name == u"OnShow")
        OnShow = handler;
    else if (name == u"OnClose")
        OnClose = handler;
    else
        TWinControl::SetEvent(name, handler);
}
