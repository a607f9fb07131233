#pragma once

#include "Report.h"

#include <chrono>
#include <functional>

// Judges a file on a thread of its own and waits for it only so long: a
// file that would hold the check longer gets an error row, and the check
// goes on with the next one, leaving that thread to finish, or not, alone.
class TimeLimit {
public:
    explicit TimeLimit(std::chrono::seconds limit);

    Report::Row judge(const QString &file, std::function<Report::Row()> check);
    // A judgement given up on may still be running, and use what the
    // program would tear down as it ends.
    bool gaveUp() const { return gaveUp_; }

private:
    std::chrono::seconds limit_;
    bool gaveUp_ = false;
};
