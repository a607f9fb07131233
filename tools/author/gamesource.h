#ifndef GAMESOURCE_H
#define GAMESOURCE_H

#include "authoredgame.h"
#include "errorlist.h"

#include <QDir>
#include <QString>
#include <QStringList>

// Reads a game's source file. Every fault is kept as "FILE:LINE: message" so
// the author can fix them all in one go; the pictures and the music it names
// are opened as the game will open them.
class GameSource
{
public:
    explicit GameSource(const QString &path);

    bool read();
    const AuthoredGame &game() const { return m_game; }
    const ErrorList &errors() const { return m_errors; }

private:
    void readLine(int number, const QString &line);
    void startTheme(int number, const QString &name);
    void startQuestion(int number, int price, const QString &text);
    void addPicture(int number, const QString &fileName);
    void setMusic(int number, const QString &fileName);
    void addText(int number, const QString &text);
    void endParagraph();
    void finishQuestion();
    void finishTheme();
    void finish(int lastLine);
    void checkMusic();
    void error(int line, const QString &message);

    QString m_path;
    QDir m_folder;
    AuthoredGame m_game;
    ErrorList m_errors;
    Theme *m_theme = nullptr;       // the theme being read, null before the first and after a sixth
    Question *m_question = nullptr; // the question being read in it
    bool m_paragraphOpen = false;
    bool m_strayTextReported = false;
};

#endif // GAMESOURCE_H
