#pragma once

#include "Report.h"

#include <QDir>

// The host's notes, answers.json, read as the game's host window reads them.
// The folder plays without them, so a folder without the file gets no row.
class AnswersCheck {
public:
    explicit AnswersCheck(const QDir &folder);

    bool applies() const;
    Report::Row check() const;

private:
    QDir folder_;
};
