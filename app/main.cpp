/*
 * Gives the answers that need no screen first, then passes set-up and event loop to RunProgram as
 * one callback.
 */
#include "Startup.h"

#include "TApplication.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    if (const auto exitCode = answerWithoutScreen(argc, argv))
        return *exitCode;
    return RunProgram(argc, argv, [] {
        if (const auto exitCode = startGame(QCoreApplication::arguments()))
            return *exitCode;
        Application->Run();
        return 0;
    });
}
