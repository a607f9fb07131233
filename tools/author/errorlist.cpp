#include "errorlist.h"

void ErrorList::add(const QString &message)
{
    if (m_shown.size() < Shown)
        m_shown.append(message);
    ++m_count;
}

QStringList ErrorList::lines() const
{
    QStringList lines = m_shown;
    const qsizetype more = m_count - m_shown.size();
    if (more > 0)
        lines.append(QStringLiteral("... and %1 more %2").arg(more).arg(more == 1 ? QStringLiteral("error") : QStringLiteral("errors")));
    return lines;
}
