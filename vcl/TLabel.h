#pragma once

#include "TControl.h"

// A caption filled with its colour and placed by Alignment and Layout. The
// game's labels keep their size (AutoSize off), which is all this label does.

enum class TAlignment { taLeftJustify, taCenter, taRightJustify };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TControl {
public:
    explicit TLabel(TComponent *AOwner);

    TAlignment Alignment() const { return alignment_; }
    TTextLayout Layout() const { return layout_; }

    void SetProperty(const QString &name, const QJsonValue &value) override;

private:
    class View;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
};
