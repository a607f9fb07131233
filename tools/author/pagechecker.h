#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Opens each written page the way the game does, from a file:// URL in the
// web engine, at the size of the game's question area.
class PageChecker
{
public:
    struct Report
    {
        bool loaded = false;
        int brokenPictures = 0;
        bool fits = false;
    };

    QList<Report> check(const QStringList &paths) const;
};
