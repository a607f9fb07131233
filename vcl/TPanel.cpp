#include "TPanel.h"
#include "ControlWidget.h"

#include <QJsonValue>
#include <QPainter>

namespace {

constexpr int BevelWidth = 1;
// More characters than any screen is wide in pixels.
constexpr qsizetype LongestVisibleCaption = 4096;

} // namespace

class TPanel::View : public ControlWidget<QWidget> {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &panel = static_cast<const TPanel &>(Control());
        QPainter painter(this);
        const QRect area = rect();
        if (!panel.ParentBackground())
            painter.fillRect(area, QColor::fromRgb(panel.Color()));
        painter.setPen(QColor::fromRgb(clBtnHighlight));
        painter.drawLine(area.topLeft(), area.topRight());
        painter.drawLine(area.topLeft(), area.bottomLeft());
        painter.setPen(QColor::fromRgb(clBtnShadow));
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        painter.drawLine(area.topRight(), area.bottomRight());

        const QRect inside = area.adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
        painter.setClipRect(inside);
        painter.setPen(QColor::fromRgb(panel.Font().Color()));
        painter.setFont(font());
        // Centred on the panel even when wider than it, both sides clipped; of
        // a caption of megabytes (a theme file of one huge line) only the middle
        // that can show is measured and drawn, since the whole would hold the game.
        QString caption = panel.Caption();
        if (caption.size() > LongestVisibleCaption)
            caption = caption.mid((caption.size() - LongestVisibleCaption) / 2, LongestVisibleCaption);
        const int textWidth = fontMetrics().horizontalAdvance(caption);
        const QRect line(inside.center().x() - textWidth / 2, inside.top(), textWidth + 1, inside.height());
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, caption);
    }
};

TPanel::TPanel(TComponent *AOwner)
    : TWinControl(AOwner, new View(*this))
{
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetParentBackground(bool parentBackground)
{
    parentBackground_ = parentBackground;
    Changed();
}

QRect TPanel::AlignRect() const
{
    return TWinControl::AlignRect().adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
}

void TPanel::SetProperty(const QString &name, const QJsonValue &value)
{
    if (name == u"ParentBackground")
        SetParentBackground(value.toBool());
    else
        TWinControl::SetProperty(name, value);
}
