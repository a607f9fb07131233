#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A game as its author wrote it, read from one source file.

struct Picture
{
    QString path;
    int line = 0;
    QByteArray bytes;
    QByteArray mimeType;
    QString extension;
};

struct Question
{
    int price = 0;
    int line = 0;
    QList<QStringList> paragraphs; // each paragraph keeps the author's line breaks
    Picture picture;               // empty path when the question has none
    QStringList answer;            // the host's note, one item per answer line

    bool hasPicture() const { return !picture.path.isEmpty(); }
};

struct Theme
{
    QString name;
    int line = 0;
    QList<Question> questions;
};

struct AuthoredGame
{
    QList<Theme> themes;
    QString music;
    int musicLine = 0;
};
