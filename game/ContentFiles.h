#pragma once

#include <string>

// Where the game finds its content. The theme list and the track are opened by
// their bare names, so they come from the working directory; the pages are
// looked up in the pages' folder, the executable's own unless the game was
// given a folder to play. Both agree when the game is started in its own
// folder, or with a folder to play.
namespace game {

inline constexpr char ThemeFileName[] = "tema.txt";
inline constexpr char TrackFileName[] = "fon.mp3";
// The host's notes, which trimbola-author writes; a game plays without them.
inline constexpr char AnswersFileName[] = "answers.json";

// The running executable's folder, ending in the separator.
std::string executableFolder();

// Plays the game in that folder: it becomes the working directory and the
// pages' folder. Throws std::filesystem::filesystem_error when it cannot be
// entered.
void playFolder(const std::string &folder);

std::string pagePath(int cell);

} // namespace game
