/*
 * Draws one line of text over a filled background, placed by a horizontal and a vertical setting
 * that the design gives by name. The names become enum values when the property is set, so
 * painting only maps them to Qt flags.
 */
#include "TLabel.h"
#include "ControlWidget.h"
#include "Exception.h"

#include <QJsonValue>
#include <QPainter>

namespace {

// Returns the first item whose name equals the value exactly; a name outside the list throws
// before the caller's field is changed. The enum type must be given in the call, because it cannot
// be deduced from the nested braces.
template <class Enum>
Enum ByName(const QJsonValue &value, std::initializer_list<std::pair<QStringView, Enum>> names)
{
    for (const auto &[name, item] : names) {
        if (value.toString() == name)
            return item;
    }
    throw Exception(QStringLiteral("Invalid property value %1").arg(value.toString()));
}

} // namespace

class TLabel::View : public ControlWidget<QWidget> {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &label = static_cast<const TLabel &>(Control());
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgb(label.Color()));
        painter.setPen(QColor::fromRgb(label.Font().Color()));
        // This is the widget's font, which TControl sets from font_ at each change; only the text
        // colour is read from the label's Font.
        painter.setFont(font());
        Qt::Alignment flags;
        switch (label.Alignment()) {
        case TAlignment::taLeftJustify: flags |= Qt::AlignLeft; break;
        case TAlignment::taCenter: flags |= Qt::AlignHCenter; break;
        case TAlignment::taRightJustify: flags |= Qt::AlignRight; break;
        }
        switch (label.Layout()) {
        case TTextLayout::tlTop: flags |= Qt::AlignTop; break;
        case TTextLayout::tlCenter: flags |= Qt::AlignVCenter; break;
        case TTextLayout::tlBottom: flags |= Qt::AlignBottom; break;
        }
        // One horizontal and one vertical flag are combined: taCenter with tlBottom gives
        // AlignHCenter | AlignBottom. Line breaks in the caption are drawn as spaces.
        painter.drawText(rect(), int(flags) | Qt::TextSingleLine, label.Caption());
    }
};

TLabel::TLabel(TComponent *AOwner)
    : TControl(AOwner, new View(*this))
{
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetProperty(const QString &name, const QJsonValue &value)
{
    if (name == u"Alignment") {
        alignment_ = ByName<TAlignment>(value, {{u"taLeftJustify", TAlignment::taLeftJustify},
                                                {u"taCenter", TAlignment::taCenter},
                                                {u"taRightJustify", TAlignment::taRightJustify}});
        Changed();
    } else if (name == u"Layout") {
        layout_ = ByName<TTextLayout>(value, {{u"tlTop", TTextLayout::tlTop},
                                              {u"tlCenter", TTextLayout::tlCenter},
                                              {u"tlBottom", TTextLayout::tlBottom}});
        Changed();
    } else if (name == u"AutoSize") {
        if (value.toBool())
            throw Exception(QStringLiteral("A label that sizes itself is not supported"));
    } else {
        TControl::SetProperty(name, value);
    }
}
