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
