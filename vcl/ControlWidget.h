/*
 * Wraps a Qt widget class so that the TControl it shows hears of presses, releases, double clicks
 * and changes of window geometry. Qt's own handler runs first, and the control is told after it
 * whether or not the event was accepted.
 */
#pragma once

#include "TControl.h"

#include <QMouseEvent>

// Puts a control's mouse events and window geometry through to the control,
// whatever Qt widget shows it.
template <class QtWidget>
class ControlWidget : public QtWidget {
public:
    explicit ControlWidget(TControl &control)
        : control_(control)
    {
    }

protected:
    TControl &Control() const { return control_; }

    void mousePressEvent(QMouseEvent *event) override
    {
        QtWidget::mousePressEvent(event);
        control_.WidgetMouseEvent(*event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QtWidget::mouseReleaseEvent(event);
        control_.WidgetMouseEvent(*event);
    }
    // Qt sends press, release, double click, release, so the control has already had one full
    // click when this arrives.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QtWidget::mouseDoubleClickEvent(event);
        control_.WidgetMouseEvent(*event);
    }
    void moveEvent(QMoveEvent *event) override
    {
        QtWidget::moveEvent(event);
        // Only a top-level widget reports its geometry. The this-> is needed because the base
        // class depends on the template parameter.
        if (this->isWindow())
            control_.WidgetGeometryChanged();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QtWidget::resizeEvent(event);
        if (this->isWindow())
            control_.WidgetGeometryChanged();
    }

private:
    TControl &control_;
};
