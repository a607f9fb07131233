#pragma once

// The question window shows its page in this area at its top left, with the
// verdict strip below it; pages are laid out, judged and measured at this size.
// scripts/page-area.sh reads the area and the strip's height from the lines
// below, so keep each of them one line.
namespace game {

struct AreaSize
{
    int width;
    int height;
};

inline constexpr AreaSize QuestionPageArea{796, 503};
inline constexpr int VerdictStripHeight = 50;

// The question window's client: the page area with the strip below it.
inline constexpr AreaSize QuestionWindowClient{QuestionPageArea.width, QuestionPageArea.height + VerdictStripHeight};

} // namespace game
