#pragma once

#include "Exception.h"
#include "TWinControl.h"

#include <QPointer>

#include <map>

class QScreen;

// A top-level window without a border, made from its design. A form created
// after the main form belongs to it: no taskbar button of its own, and it
// stays above the main form.

// A key as the host pressed it: '0'..'9' and 'A'..'Z' by their characters.
using TKeyEvent = std::function<void(TComponent *Sender, int &Key)>;
constexpr int VK_ESCAPE = 27;

enum class TWindowState { wsNormal, wsMaximized };
enum class TPosition { poDesigned, poMainFormCenter };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent *AOwner);

    // OnShow runs before the window becomes visible; an error in it is
    // reported and the window is shown all the same. Showing a visible form
    // only raises and activates it.
    void Show();
    // Hides the form; closing the main form ends the application's Run.
    void Close();
    void SetVisible(bool visible) override;

    void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
    TWindowState WindowState() const { return windowState_; }
    TPosition Position() const { return position_; }
    // The screen a maximised form fills when first shown; the primary one
    // unless another is set.
    void SetMonitor(QScreen *screen);

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    // With KeyPreview the form sees the keys pressed in it before its controls do.
    bool KeyPreview = false;
    TKeyEvent OnKeyDown;
    void KeyDown(int key);

    void SetProperty(const QString &name, const QJsonValue &value) override;
    void SetEvent(const QString &name, const TNotifyEvent &handler) override;

protected:
    // Builds the form from its design, whose events name the handlers
    // published before.
    void LoadDesign(const QString &resource);
    void Publish(const QString &name, TNotifyEvent handler) { handlers_[name] = std::move(handler); }
    void Publish(const QString &name, TKeyEvent handler) { keyHandlers_[name] = std::move(handler); }
    template <class T>
    void Bind(T *&field, const QString &name)
    {
        field = dynamic_cast<T *>(FindComponent(name));
        if (!field)
            throw Exception(QStringLiteral("The design has no %1").arg(name));
    }

private:
    class View;
    void PlaceOnFirstShow();

    std::map<QString, TNotifyEvent> handlers_;
    std::map<QString, TKeyEvent> keyHandlers_;
    TWindowState windowState_ = TWindowState::wsNormal;
    TPosition position_ = TPosition::poDesigned;
    bool placed_ = false;
    QPointer<QScreen> monitor_;
};
