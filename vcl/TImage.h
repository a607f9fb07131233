#pragma once

#include "TControl.h"

#include <QPixmap>

// A picture, scaled to fill the control without keeping its proportions when
// Stretch is on, drawn at its own size in the top-left corner otherwise.
class TImage : public TControl {
public:
    explicit TImage(TComponent *AOwner);

    const QPixmap &Picture() const { return picture_; }
    // A picture the executable carries, by its resource path.
    void LoadPicture(const QString &resource);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);

    void SetProperty(const QString &name, const QJsonValue &value) override;

private:
    class View;
    QPixmap picture_;
    bool stretch_ = false;
};
