/*
 * Paints a pixmap loaded by resource path, either stretched over the whole control or at its own
 * size, and calls Changed when the picture or the mode is set.
 */
#include "TImage.h"
#include "ControlWidget.h"
#include "Exception.h"

#include <QJsonValue>
#include <QPainter>

class TImage::View : public ControlWidget<QWidget> {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &image = static_cast<const TImage &>(Control());
        QPainter painter(this);
        // Smooths the scaling when the sizes differ, as when 50 by 50 is stretched to 105 by 105.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (image.Stretch())
            painter.drawPixmap(rect(), image.Picture());
        else
            painter.drawPixmap(0, 0, image.Picture());
    }
};

TImage::TImage(TComponent *AOwner)
    : TControl(AOwner, new View(*this))
{
    SetBounds(0, 0, 105, 105);
}

void TImage::LoadPicture(const QString &resource)
{
    // A failed load leaves picture_ null, so the previous picture is gone and a later paint draws
    // nothing.
    if (!picture_.load(resource))
        throw Exception(QStringLiteral("Cannot load the picture %1").arg(resource));
    Changed();
}

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    Changed();
}

void TImage::SetProperty(const QString &name, const QJsonValue &value)
{
    if (name == u"Picture")
        LoadPicture(value.toString());
    else if (name == u"Stretch")
        SetStretch(value.toBool());
    else
        TControl::SetProperty(name, value);
}
