/*
 * Turns a JSON file into a filled set of themes and questions, or into nothing and a reason, which
 * the host window shows in place of the answers. Each check in read sets the reason and stops at
 * the first failure, so a caller gets either complete notes or none. Lookup then uses the same
 * mapping from row and column to index that filling used.
 */
#include "HostNotes.h"

#include "Rules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Far above what a game's questions take; a larger file is not read into memory.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

// Column 0 of the board holds the theme, so questions count from column 1: with five a row, row 2
// column 3 gives 2 * 5 + 3 - 1 = 12.
int questionIndex(int row, int column)
{
    return row * game::QuestionsPerRow + column - 1;
}
} // namespace

std::optional<HostNotes> HostNotes::read(const QString &path, QString &error)
{
    // A pipe or a device of that name would never end.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > MaxFileSize) {
        error = QStringLiteral("larger than %1 MB").arg(MaxFileSize / 1024 / 1024);
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("not JSON: %1 at byte %2").arg(parse.errorString()).arg(parse.offset);
        return std::nullopt;
    }
    const QJsonObject top = document.object();
    // A missing key, a value that is no number and a top level that is no object all read as 0
    // here, so this one test refuses them too.
    if (top.value(QStringLiteral("trimbola-answers")).toInt() != Version) {
        error = QStringLiteral("no \"trimbola-answers\": %1 at its top").arg(Version);
        return std::nullopt;
    }
    const QJsonArray themes = top.value(QStringLiteral("themes")).toArray();
    if (themes.size() != game::Rows) {
        error = QStringLiteral("\"themes\" has %1 themes, not %2").arg(themes.size()).arg(game::Rows);
        return std::nullopt;
    }
    HostNotes notes;
    for (int row = 0; row < game::Rows; ++row) {
        const QJsonObject theme = themes.at(row).toObject();
        const QJsonValue name = theme.value(QStringLiteral("theme"));
        const QJsonArray questions = theme.value(QStringLiteral("questions")).toArray();
        if (!name.isString() || questions.size() != game::QuestionsPerRow) {
            error = QStringLiteral("theme %1 needs a \"theme\" name and five \"questions\"").arg(row + 1);
            return std::nullopt;
        }
        notes.themes_.at(row) = name.toString();
        for (int column = 1; column < game::Columns; ++column) {
            const QJsonObject question = questions.at(column - 1).toObject();
            const QJsonValue text = question.value(QStringLiteral("text"));
            const QJsonValue answer = question.value(QStringLiteral("answer"));
            // Questions are matched by position, so the price must agree with the cell: this
            // catches a list out of order. Empty text and answer strings pass.
            if (question.value(QStringLiteral("price")).toInt() != game::price(game::cellNumber(row, column)) || !text.isString()
                || !answer.isString()) {
                error = QStringLiteral("question %1 of theme %2 needs \"price\": %3, a \"text\" and an \"answer\"")
                                .arg(column).arg(row + 1).arg(game::price(game::cellNumber(row, column)));
                return std::nullopt;
            }
            notes.questions_.at(questionIndex(row, column)) = {text.toString(), answer.toString()};
        }
    }
    return notes;
}

// The cell must be a price cell: column 0 of row 1 would give index 4, the last question of row 0.
const HostNotes::Question &HostNotes::at(int cell) const
{
    return questions_.at(questionIndex(game::rowOf(cell), game::columnOf(cell)));
}
