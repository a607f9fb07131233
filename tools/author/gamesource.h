#pragma once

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
    const AuthoredGame &game() const { return game_; }
    const ErrorList &errors() const { return errors_; }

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

    QString path_;
    QDir folder_;
    AuthoredGame game_;
    ErrorList errors_;
    Theme *theme_ = nullptr;       // the theme being read, null before the first and after a sixth
    Question *question_ = nullptr; // the question being read in it
    bool paragraphOpen_ = false;
    bool strayTextReported_ = false;
};
