#pragma once

#include "TControl.h"

#include <QRect>

#include <vector>

// A control that holds others. Its aligned children take their room in a
// fixed order, bottom ones first (the lowest first), then left ones (the
// leftmost first), then right ones (the rightmost first); a client-aligned
// child fills what is left. A hidden child takes no room. The children are
// placed again whenever this control's size or an aligned child changes.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }

    int ControlCount() const { return int(controls_.size()); }
    TControl *Controls(int index) const { return controls_.at(index); }

    void AlignControls();
    // Loading a design places everything once at its end.
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();

    void SetBounds(int left, int top, int width, int height) override;

protected:
    TWinControl(TComponent *AOwner, QWidget *widget);
    // The part of the client area that aligned children share.
    virtual QRect AlignRect() const { return QRect(0, 0, ClientWidth(), ClientHeight()); }

private:
    friend class TControl;
    void InsertControl(TControl *control);
    void RemoveControl(TControl *control, bool realign);

    std::vector<TControl *> controls_;
    int alignDisabled_ = 0;
    bool aligning_ = false;
};
