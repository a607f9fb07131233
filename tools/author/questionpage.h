#pragma once

#include "authoredgame.h"

#include <QByteArray>
#include <QString>

// The page the game shows for one question: theme and price small at the top,
// the question large enough to read on a projector from the back of a room.
class QuestionPage
{
public:
    // The page of the board's price cell, a question of that row's theme.
    explicit QuestionPage(int cell, const Theme &theme);

    const Question &question() const { return question_; }
    QString fileName() const;
    QByteArray html() const;
    QByteArray archive() const;

private:
    QString baseName() const;
    QByteArray pictureUrl() const;

    int cell_;
    const Theme &theme_;
    const Question &question_;
};
