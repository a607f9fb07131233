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
    explicit QuestionPage(int themeNumber, const Theme &theme, int questionNumber);

    QString fileName() const;
    QByteArray html() const;
    QByteArray archive() const;

private:
    QString baseName() const;
    QByteArray pictureUrl() const;

    int m_themeNumber;
    int m_questionNumber;
    const Theme &m_theme;
    const Question &m_question;
};

#endif // QUESTIONPAGE_H
