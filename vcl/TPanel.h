#pragma once

#include "TWinControl.h"

// A panel with a raised bevel one pixel wide and its caption on one line,
// centred both ways and clipped at the edges. It paints no fill of its own,
// so its parent shows through, unless ParentBackground is off: then it is
// filled with its colour.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent *AOwner);

    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool parentBackground);

    void SetProperty(const QString &name, const QJsonValue &value) override;

protected:
    QRect AlignRect() const override;

private:
    class View;
    bool parentBackground_ = true;
};
