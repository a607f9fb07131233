#pragma once

#include <string>

// Where the game finds its content. The theme list and the track are opened by
// their bare names, so they come from the working directory; the pages are
// looked up beside the executable. Both agree when the game is started in its
// own folder.
namespace game {

inline constexpr char ThemeFileName[] = "tema.txt";
inline constexpr char TrackFileName[] = "fon.mp3";

// The running executable's folder, ending in the separator.
std::string executableFolder();

std::string pagePath(int cell);

} // namespace game
