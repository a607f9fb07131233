/*
 * Builds a window's component tree from JSON by recursion. ReadDesign parses the resource, and a
 * Reader then works out the scale, sets the root's properties and creates each component with its
 * children. Loaded is held back until the whole tree stands, so it can count on the other
 * components being there. A missing resource, bad JSON or an unknown class ends in an Exception;
 * the last can come after part of the tree is built.
 */
#include "Design.h"
#include "Exception.h"
#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TMediaPlayer.h"
#include "TPanel.h"
#include "TWebBrowser.h"
#include "TWinControl.h"

#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using Factory = std::function<TComponent *(TComponent *owner)>;

// A class can appear in a design only if it has an entry here; with another name ReadComponents
// throws.
const std::map<QString, Factory> &Factories()
{
    static const std::map<QString, Factory> classes{
        {QStringLiteral("TButton"), [](TComponent *owner) { return new TButton(owner); }},
        {QStringLiteral("TImage"), [](TComponent *owner) { return new TImage(owner); }},
        {QStringLiteral("TLabel"), [](TComponent *owner) { return new TLabel(owner); }},
        {QStringLiteral("TMediaPlayer"), [](TComponent *owner) { return new TMediaPlayer(owner); }},
        {QStringLiteral("TPanel"), [](TComponent *owner) { return new TPanel(owner); }},
        {QStringLiteral("TWebBrowser"), [](TComponent *owner) { return new TWebBrowser(owner); }},
    };
    return classes;
}

class Reader {
public:
    Reader(TWinControl &root, const EventBinder &bind)
        : root_(root), bind_(bind)
    {
    }

    void Read(const QJsonObject &design)
    {
        const QJsonObject properties = design[u"properties"].toObject();
        root_.SetName(design[u"name"].toString());
        SetScale(properties);
        Apply(root_, properties);
        ReadComponents(design[u"components"].toArray(), &root_);
        for (TComponent *component : loaded_)
            component->Loaded();
        root_.Loaded();
    }

private:
    // Measures the design's root font as it comes out on this screen. This runs before any size is
    // applied, so the font is taken from the properties, which the root does not have yet. Without
    // a positive TextHeight the ratio stays 1 to 1.
    void SetScale(const QJsonObject &properties)
    {
        const int designHeight = properties[u"TextHeight"].toInt(0);
        if (designHeight <= 0)
            return;
        QFont font(properties[u"Font.Name"].toString(root_.Font().Name()));
        // Font.Height can be negative, as in the VCL, but a pixel size cannot.
        font.setPixelSize(std::abs(properties[u"Font.Height"].toInt(root_.Font().Height())));
        numerator_ = QFontMetrics(font).height();
        denominator_ = designHeight;
    }

    void ReadComponents(const QJsonArray &components, TComponent *parent)
    {
        for (const QJsonValue &entry : components) {
            const QJsonObject design = entry.toObject();
            const QString className = design[u"class"].toString();
            const auto factory = Factories().find(className);
            if (factory == Factories().end())
                throw Exception(QStringLiteral("Class %1 not found").arg(className));
            // The root owns every component, however deep, so the form can find each by name; the
            // parent decides only where a control is shown.
            TComponent *component = factory->second(&root_);
            component->SetName(design[u"name"].toString());
            auto *control = dynamic_cast<TControl *>(component);
            if (control) {
                auto *container = dynamic_cast<TWinControl *>(parent);
                if (!container)
                    throw Exception(QStringLiteral("%1 cannot hold controls").arg(parent->Name()));
                // Alignment waits until the control has its properties and children, or the
                // container could lay it out with unfinished bounds.
                container->DisableAlign();
                control->SetParent(container);
            }
            Apply(*component, design[u"properties"].toObject());
            ReadComponents(design[u"components"].toArray(), component);
            if (control)
                control->Parent()->EnableAlign();
            // Added after its own children, so Loaded reaches them before their parent.
            loaded_.push_back(component);
        }
    }

    // With a text height of 16 on this screen and a TextHeight of 13, a Width of 100 becomes 100 *
    // 16 / 13 = 123.08, set as 123.
    void Apply(TComponent &component, const QJsonObject &properties)
    {
        static const QStringList scaled{
            QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"), QStringLiteral("Height"),
            QStringLiteral("ClientWidth"), QStringLiteral("ClientHeight"), QStringLiteral("Font.Height"),
        };
        // QJsonObject iterates in key order, so the order of properties in the design file has no
        // effect.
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

    TWinControl &root_;
    const EventBinder &bind_;
    std::vector<TComponent *> loaded_;
    int numerator_ = 1;
    int denominator_ = 1;
};

} // namespace

void ReadDesign(TWinControl &root, const QString &resource, const EventBinder &bind)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Resource %1 not found").arg(resource));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        throw Exception(QStringLiteral("Design %1: %2").arg(resource, error.errorString()));
    Reader(root, bind).Read(document.object());
}
