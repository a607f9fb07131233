/*
 * Keeps messages up to a limit and counts the rest: 23 errors print as 20 messages and "... and 3
 * more errors".
 */
#include "errorlist.h"

void ErrorList::add(const QString &message)
{
    if (shown_.size() < Shown)
        shown_.append(message);
    ++count_;
}

QStringList ErrorList::lines() const
{
    QStringList lines = shown_;
    const qsizetype more = count_ - shown_.size();
    if (more > 0)
        lines.append(QStringLiteral("... and %1 more %2").arg(more).arg(more == 1 ? QStringLiteral("error") : QStringLiteral("errors")));
    return lines;
}
