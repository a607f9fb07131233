#pragma once

#include "Report.h"

#include <QDir>

// The music under the questions, opened by the game's own player.
class TrackCheck {
public:
    explicit TrackCheck(const QDir &folder);

    Report::Row check() const;

private:
    QDir folder_;
};
