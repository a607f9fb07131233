#pragma once

#include <QString>

#include <vector>

// How a content file stands, from good to worst.
enum class Status { Ok, Warning, Error, Missing };

// The check's answer for a folder: one row per content file, printed as a
// table for the author.
class Report {
public:
    struct Detail {
        Status level;
        QString text;
    };

    struct Row {
        QString file;
        Status status = Status::Ok;
        std::vector<Detail> details;

        // A detail never makes the row better than it already is.
        void add(Status level, const QString &text);
    };

    void add(Row row);
    // False when any file is missing or would fail in the middle of a game.
    bool gameRunsWell() const;
    QString table() const;

private:
    std::vector<Row> rows_;
};
