#pragma once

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

inline QString waitForWindow(const QString &name)
{
    return xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + name + "$"}).section('\n', 0, 0);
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
