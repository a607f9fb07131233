#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

// What the controls are drawn with: the colours and cursors that the designs
// name, and the font.

using TColor = QRgb;
constexpr TColor clBlack = 0xFF000000;
constexpr TColor clNavy = 0xFF000080;
constexpr TColor clBlue = 0xFF0000FF;
constexpr TColor clLime = 0xFF00FF00;
constexpr TColor clYellow = 0xFFFFFF00;
constexpr TColor clWhite = 0xFFFFFFFF;
constexpr TColor clBtnFace = 0xFFF0F0F0;
constexpr TColor clBtnHighlight = 0xFFFFFFFF;
constexpr TColor clBtnShadow = 0xFFA0A0A0;

// The colour a design names ("clNavy"); unknown names throw.
TColor ColorFromName(const QString &name);

enum class TCursor { crDefault, crHandPoint };

// A control's font. Height in pixels is negative for the character height
// without internal leading, which is Qt's pixel size; Size is in points and
// becomes -(Size * screen dpi / 72) pixels.
class TFont {
public:
    const QString &Name() const { return name_; }
    void SetName(const QString &name);
    int Height() const { return height_; }
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool Bold() const { return bold_; }
    void SetBold(bool bold);

    QFont ToQFont() const;
    void Assign(const TFont &other);
    // Called after every change, so the control can repaint with it.
    std::function<void()> OnChange;

private:
    void Changed();

    QString name_ = QStringLiteral("Tahoma");
    int height_ = -11;
    TColor color_ = clBlack;
    bool bold_ = false;
};
