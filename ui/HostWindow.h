#pragma once

#include "HostNotes.h"
#include "TComponent.h"

#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QScreen;
class QWidget;

// The host's own window, on a screen the room does not see: the scores, the
// prices left, and while a question is up its theme, price, text and answer,
// with the keys. It only watches the game (the question window's showing and
// hiding, the start button) and never takes the focus from it. The texts and
// answers come from the working directory's answers.json, when there is one.
class HostWindow : public TComponent {
public:
    HostWindow(TComponent *owner, QScreen *screen);
    ~HostWindow() override;

    QWidget *widget() const;
    void showForHost();

private:
    class View;
    void refresh();
    QString pricesText() const;
    QString questionText() const;

    std::unique_ptr<View> view_;
    QLabel *scores_ = nullptr;
    QLabel *prices_ = nullptr;
    QLabel *question_ = nullptr;
    std::optional<HostNotes> notes_;
    QString notesProblem_;
};
