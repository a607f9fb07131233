#pragma once

#include <QStringList>

#include <optional>

// The entry point's first step, for trimbola [OPTIONS] [FOLDER], before Qt's
// application object is made (without a display Qt would stop the program
// there): the answers that need no screen. Returns the exit code when the
// program ends here: after --help or --version, on a bad argument, or when
// there is no display for Qt and no platform chosen for it.
std::optional<int> answerWithoutScreen(int argc, char *argv[]);

// The entry point's steps before the event loop: reads the command line that
// Qt's application object left (it has taken Qt's own options), goes to the
// folder to play and creates the windows on the screens asked for. Returns
// the exit code when the program ends here instead: after --help, --version
// or --list-screens, or on a bad argument.
std::optional<int> startGame(const QStringList &arguments);
