/*
 * Keeps the list of child controls and lays out the aligned ones. A change of size, the removal of
 * an aligned child and the outermost EnableAlign lead to AlignControls, which cuts strips off one
 * shrinking rectangle. The list does not own its controls.
 */
#include "TWinControl.h"

#include <algorithm>

TWinControl::TWinControl(TComponent *AOwner, QWidget *widget)
    : TControl(AOwner, widget)
{
}

TWinControl::~TWinControl()
{
    // The children are not deleted here, so none may keep a pointer to this parent.
    for (TControl *control : controls_)
        control->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl *control)
{
    controls_.push_back(control);
}

void TWinControl::RemoveControl(TControl *control, bool realign)
{
    std::erase(controls_, control);
    if (realign && control->Align() != TAlign::alNone)
        AlignControls();
}

void TWinControl::EnableAlign()
{
    // Calls nest: after two DisableAlign, only the second EnableAlign places the children.
    if (--alignDisabled_ == 0)
        AlignControls();
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    // Compared before the base class takes the new size; a mere move leaves the children alone, as
    // their room starts at 0, 0.
    const bool resized = width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (resized)
        AlignControls();
}

void TWinControl::AlignControls()
{
    // A call made while children are being placed is dropped, not queued.
    if (alignDisabled_ > 0 || aligning_)
        return;
    aligning_ = true;
    QRect room = AlignRect();

    const auto aligned = [this](TAlign align) {
        std::vector<TControl *> result;
        for (TControl *control : controls_) {
            if (control->Align() == align && control->Visible())
                result.push_back(control);
        }
        return result;
    };

    // Within one side, the control nearest that side takes its room first;
    // stable sorting keeps the order of creation for equal positions.
    auto bottom = aligned(TAlign::alBottom);
    std::stable_sort(bottom.begin(), bottom.end(), [](TControl *a, TControl *b) { return a->Top() + a->Height() > b->Top() + b->Height(); });
    for (TControl *control : bottom) {
        // QRect's bottom() is top + height - 1: in a room 100 high, a child 20 high goes to 99 + 1
        // - 20 = 80, and the new bottom is 79.
        control->SetBounds(room.left(), room.bottom() + 1 - control->Height(), room.width(), control->Height());
        room.setBottom(room.bottom() - control->Height());
    }

    auto left = aligned(TAlign::alLeft);
    std::stable_sort(left.begin(), left.end(), [](TControl *a, TControl *b) { return a->Left() < b->Left(); });
    for (TControl *control : left) {
        control->SetBounds(room.left(), room.top(), control->Width(), room.height());
        room.setLeft(room.left() + control->Width());
    }

    auto right = aligned(TAlign::alRight);
    std::stable_sort(right.begin(), right.end(), [](TControl *a, TControl *b) { return a->Left() + a->Width() > b->Left() + b->Width(); });
    for (TControl *control : right) {
        control->SetBounds(room.right() + 1 - control->Width(), room.top(), control->Width(), room.height());
        room.setRight(room.right() - control->Width());
    }

    // Client-aligned children all get the same rectangle; strips wider than the room would leave a
    // negative size, hence the 0.
    for (TControl *control : aligned(TAlign::alClient))
        control->SetBounds(room.left(), room.top(), std::max(room.width(), 0), std::max(room.height(), 0));

    aligning_ = false;
}
