#ifndef QUESTIONPAGE_H
#define QUESTIONPAGE_H

#include "authoredgame.h"

#include <QByteArray>
#include <QString>

// The page the game shows for one question: theme and price small at the top,
// the question large enough to read on a projector from the back of a room.
class QuestionPage
{
public:
    // The page of the board's price cell, a question of that row's theme.
    QuestionPage(int cell, const Theme &theme);

    const Question &question() const { return m_question; }
    QString fileName() const;
    QByteArray html() const;
    QByteArray archive() const;

private:
    QString baseName() const;
    QByteArray pictureUrl() const;

    int m_cell;
    const Theme &m_theme;
    const Question &m_question;
};

#endif // QUESTIONPAGE_H
