#pragma once

#include "Rules.h"

#include <QString>

#include <array>
#include <optional>

// The host's notes of a game: each question's text and answer, from the
// content folder's answers.json, which trimbola-author writes (an author may
// write it by hand too):
//   {"trimbola-answers": 1,
//    "themes": [{"theme": "NAME",
//                "questions": [{"price": 100, "text": "...", "answer": "..."}, ... 500]},
//               ... five themes, top row first]}
// The file is content, so it is read with care: anything else is refused
// with the reason.
class HostNotes {
public:
    static constexpr int Version = 1;

    struct Question {
        QString text;
        QString answer;
    };

    // The notes in a file, or the reason they cannot be read.
    static std::optional<HostNotes> read(const QString &path, QString &error);

    const QString &theme(int row) const { return themes_.at(row); }
    // The question of a price cell.
    const Question &at(int cell) const;

private:
    std::array<QString, game::Rows> themes_;
    std::array<Question, game::Questions> questions_;
};
