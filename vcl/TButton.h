#pragma once

#include "TWinControl.h"

// A push button showing its caption; OnClick on a click of the left button.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent *AOwner);

protected:
    void Changed() override;

private:
    class View;
};
