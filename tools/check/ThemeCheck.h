#pragma once

#include "Report.h"

#include <QDir>

// The theme list, read by the game's own reader: which encoding the game will
// take, the five names as the board will show them, and why a file would
// leave the board without its themes.
class ThemeCheck {
public:
    explicit ThemeCheck(const QDir &folder);

    Report::Row check() const;

private:
    QDir folder_;
};
