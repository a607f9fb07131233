/*
 * Checks the host's notes of one game folder and gathers the findings in a single report row. Ask
 * applies() first, as check() turns notes it cannot read into an error. Readable notes are counted
 * for answers, then their themes are compared with those of the theme file.
 */
#include "AnswersCheck.h"

#include "ContentFiles.h"
#include "HostNotes.h"
#include "Rules.h"
#include "TStringList.h"

#include <QFileInfo>

AnswersCheck::AnswersCheck(const QDir &folder)
    : folder_(folder)
{
}

bool AnswersCheck::applies() const
{
    return QFileInfo::exists(folder_.filePath(QString::fromLatin1(game::AnswersFileName)));
}

Report::Row AnswersCheck::check() const
{
    Report::Row row{QString::fromLatin1(game::AnswersFileName)};
    QString error;
    const std::optional<HostNotes> notes = HostNotes::read(folder_.filePath(row.file), error);
    if (!notes) {
        row.add(Status::Error, QStringLiteral("the host window cannot read it, so it shows theme and price only: %1")
                                       .arg(error));
        return row;
    }
    int answered = 0;
    // Column 0 is left out of the count; an empty answer adds nothing.
    for (int theme = 0; theme < game::Rows; ++theme) {
        for (int column = 1; column < game::Columns; ++column)
            answered += notes->at(game::cellNumber(theme, column)).answer.isEmpty() ? 0 : 1;
    }
    // This is added even when answers are missing: with two empty, the row holds both this count
    // and a warning for 2.
    row.add(Status::Ok, QStringLiteral("%1 of %2 questions have an answer for the host").arg(answered).arg(game::Questions));
    if (answered < game::Questions)
        row.add(Status::Warning,
                QStringLiteral("%1 questions have no answer for the host").arg(game::Questions - answered));

    // Notes of another game would show the host the wrong answers.
    TStringList themes;
    // An unreadable theme file ends the check quietly, keeping the findings so far.
    try {
        themes.LoadFromFile(folder_.filePath(QString::fromLatin1(game::ThemeFileName)));
    } catch (const std::exception &) {
        return row;
    }
    // Stops at the shorter of the two, so themes missing from the file are not reported here.
    for (int theme = 0; theme < game::Rows && theme < themes.Count(); ++theme) {
        if (themes.Strings(theme) != notes->theme(theme)) {
            row.add(Status::Error, QStringLiteral("theme %1 is \"%2\" here but \"%3\" in %4: the notes are of another game")
                                           .arg(theme + 1)
                                           .arg(notes->theme(theme), themes.Strings(theme),
                                                QString::fromLatin1(game::ThemeFileName)));
        }
    }
    return row;
}
