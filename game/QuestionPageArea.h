#pragma once

// The question window shows its page in this area at its top left, with the
// verdict strip below it; pages are laid out, judged and measured at this size.
// scripts/page-area.sh reads the figures from this line, so keep it one line.
namespace game {

struct AreaSize
{
    int width;
    int height;
};

inline constexpr AreaSize QuestionPageArea{796, 503};

} // namespace game
