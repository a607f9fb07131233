/*
 * Looks up design colour names and keeps a font whose only stored size is its pixel height. Points
 * are worked out from that height and the screen's dpi at each call. Setters store first and then
 * run OnChange, even for an equal value, so the handler reads the new state.
 */
#include "Graphics.h"
#include "Exception.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

int ScreenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

} // namespace

TColor ColorFromName(const QString &name)
{
    static const QHash<QString, TColor> colors{
        {QStringLiteral("clBlack"), clBlack},   {QStringLiteral("clNavy"), clNavy},
        {QStringLiteral("clBlue"), clBlue},     {QStringLiteral("clLime"), clLime},
        {QStringLiteral("clYellow"), clYellow}, {QStringLiteral("clWhite"), clWhite},
        {QStringLiteral("clBtnFace"), clBtnFace},
    };
    const auto found = colors.find(name);
    if (found == colors.end())
        throw Exception(QStringLiteral("Invalid color name %1").arg(name));
    return *found;
}

void TFont::SetName(const QString &name)
{
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    height_ = height;
    Changed();
}

int TFont::Size() const
{
    // At 96 dpi a height of -11 gives 8.25, so 8 points, and SetSize(8) gives -10.67, so -11
    // again.
    return -qRound(height_ * 72.0 / ScreenDpi());
}

void TFont::SetSize(int points)
{
    height_ = -int(std::lround(points * ScreenDpi() / 72.0));
    Changed();
}

void TFont::SetColor(TColor color)
{
    color_ = color;
    Changed();
}

void TFont::SetBold(bool bold)
{
    bold_ = bold;
    Changed();
}

QFont TFont::ToQFont() const
{
    QFont font(name_);
    // Qt needs a positive pixel size, so the sign is dropped.
    font.setPixelSize(std::abs(height_));
    font.setBold(bold_);
    return font;
}

// Writes the fields directly so that OnChange runs once, with all four in place; each font keeps
// its own OnChange.
void TFont::Assign(const TFont &other)
{
    name_ = other.name_;
    height_ = other.height_;
    color_ = other.color_;
    bold_ = other.bold_;
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}
