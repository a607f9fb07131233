#include "Design.h"
#include "Exception.h"
#include "TButton.h"
#include "TForm.h"
#include "TImage.h"
#include "TLabel.h"
#include "TMediaPlayer.h"
#include "TPanel.h"
#include "TWebBrowser.h"

#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using Factory = std::function<TComponent *(TComponent *owner)>;

const std::map<QString, Factory> &factories()
{
    static const std::map<QString, Factory> classes{
        {"TButton", [](TComponent *owner) { return new TButton(owner); }},
        {"TImage", [](TComponent *owner) { return new TImage(owner); }},
        {"TLabel", [](TComponent *owner) { return new TLabel(owner); }},
        {"TMediaPlayer", [](TComponent *owner) { return new TMediaPlayer(owner); }},
        {"TPanel", [](TComponent *owner) { return new TPanel(owner); }},
        {"TWebBrowser", [](TComponent *owner) { return new TWebBrowser(owner); }},
    };
    return classes;
}

class Reader {
public:
    Reader(TForm &form, const EventBinder &bind)
        : form_(form), bind_(bind)
    {
    }

    void read(const QJsonObject &design)
    {
        const QJsonObject properties = design["properties"].toObject();
        form_.SetName(design["name"].toString());
        setScale(properties);
        apply(form_, properties);
        readComponents(design["components"].toArray(), &form_);
        for (TComponent *component : loaded_)
            component->Loaded();
        form_.Loaded();
    }

private:
    void setScale(const QJsonObject &properties)
    {
        const int designHeight = properties["TextHeight"].toInt(0);
        if (designHeight <= 0)
            return;
        QFont font(properties["Font.Name"].toString(form_.Font().Name()));
        font.setPixelSize(std::abs(properties["Font.Height"].toInt(form_.Font().Height())));
        numerator_ = QFontMetrics(font).height();
        denominator_ = designHeight;
    }

    void readComponents(const QJsonArray &components, TComponent *parent)
    {
        for (const QJsonValue &entry : components) {
            const QJsonObject design = entry.toObject();
            const QString className = design["class"].toString();
            const auto factory = factories().find(className);
            if (factory == factories().end())
                throw Exception(QStringLiteral("Class %1 not found").arg(className));
            TComponent *component = factory->second(&form_);
            component->SetName(design["name"].toString());
            auto *control = dynamic_cast<TControl *>(component);
            if (control) {
                auto *container = dynamic_cast<TWinControl *>(parent);
                if (!container)
                    throw Exception(QStringLiteral("%1 cannot hold controls").arg(parent->Name()));
                container->DisableAlign();
                control->SetParent(container);
            }
            apply(*component, design["properties"].toObject());
            readComponents(design["components"].toArray(), component);
            if (control)
                control->Parent()->EnableAlign();
            loaded_.push_back(component);
        }
    }

    void apply(TComponent &component, const QJsonObject &properties)
    {
        static const QStringList scaled{"Left", "Top", "Width", "Height", "ClientWidth", "ClientHeight", "Font.Height"};
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            const QString &name = it.key();
            if (name == u"TextHeight")
                continue;
            if (name.startsWith(u"On"))
                bind_(component, name, it.value().toString());
            else if (scaled.contains(name) && numerator_ != denominator_)
                component.SetProperty(name, int(std::lround(double(it.value().toInt()) * numerator_ / denominator_)));
            else
                component.SetProperty(name, it.value());
        }
    }

    TForm &form_;
    const EventBinder &bind_;
    std::vector<TComponent *> loaded_;
    int numerator_ = 1;
    int denominator_ = 1;
};

} // namespace

void ReadDesign(TForm &form, const QString &resource, const EventBinder &bind)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Resource %1 not found").arg(resource));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        throw Exception(QStringLiteral("Design %1: %2").arg(resource, error.errorString()));
    Reader(form, bind).read(document.object());
}
