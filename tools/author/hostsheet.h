#pragma once

#include "authoredgame.h"

#include <QByteArray>
#include <QString>

// host.pdf: a printable sheet for a host with one screen, the five themes
// with each question's price, text and answer, on A4 pages. The web engine
// the command already runs lays it out and prints it.
class HostSheet
{
public:
    explicit HostSheet(const AuthoredGame &game);

    QString html() const;
    // The PDF, or empty bytes when the engine could not make it.
    QByteArray pdf() const;

private:
    const AuthoredGame &game_;
};
