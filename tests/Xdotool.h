#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// The real program's windows, found and driven as a host's would be.
// xdotool's answer, or empty when it failed.
inline QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(15000);
    return tool.exitCode() == 0 ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : QString();
}

// Whether xdotool did all it was told.
inline bool xdotoolDoes(const QStringList &arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(15000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// How a game that should still be up ended, with what it wrote on stderr,
// for a failure's message.
inline QString howItEnded(QProcess &game)
{
    const QString how = game.exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("was killed by signal %1").arg(game.exitCode())
                            : QStringLiteral("exited with %1").arg(game.exitCode());
    return QStringLiteral("the game %1; its stderr:\n%2").arg(how, QString::fromLocal8Bit(game.readAllStandardError()));
}

// The game's window of that name once it is on view, or empty, with why in
// failure, when the game ended first or the time ran out. The default is far
// above a start-up's second, for a busy machine.
inline QString waitForWindow(QProcess &game, const QString &name, QString &failure, int ms = 60000)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const QString window = xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"}).section('\n', 0, 0);
        if (!window.isEmpty())
            return window;
        if (game.state() == QProcess::NotRunning || game.waitForFinished(100)) {
            failure = QStringLiteral("no window \"%1\": %2").arg(name, howItEnded(game));
            return {};
        }
        if (deadline.hasExpired()) {
            failure = QStringLiteral("no window \"%1\" within %2 s").arg(name).arg(ms / 1000);
            return {};
        }
    }
}

// Gives the window a key as the host does (alt+F4 on the board, Return on a
// report box) and waits for the game to end: its exit code, or -1 when it
// went on or crashed.
inline int exitCodeAfterKey(QProcess &game, const QString &window, const QString &key)
{
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", key});
    if (!game.waitForFinished(15000) || game.exitStatus() != QProcess::NormalExit)
        return -1;
    return game.exitCode();
}
