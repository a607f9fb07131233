/*
 * Shows a QPushButton as an owned control, copying the caption onto it each time Changed runs.
 */
#include "TButton.h"
#include "ControlWidget.h"

#include <QPushButton>

class TButton::View : public ControlWidget<QPushButton> {
public:
    using ControlWidget::ControlWidget;
};

TButton::TButton(TComponent *AOwner)
    : TWinControl(AOwner, new View(*this))
{
    SetBounds(0, 0, 75, 25);
}

void TButton::Changed()
{
    static_cast<QPushButton *>(Widget())->setText(Caption());
}
