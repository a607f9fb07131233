/*
 * Collects rows and lays them out as a text table with a closing verdict. Row::add() raises a
 * row's status as details come in, and table() sorts those details, counts the statuses and asks
 * gameRunsWell() for the last sentence. All of it leans on the order of the Status values.
 */
#include "Report.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr char FileHeading[] = "FILE";
constexpr char StatusHeading[] = "STATUS";
constexpr char DetailsHeading[] = "DETAILS";
constexpr int ColumnGap = 2;
// Holds only while Missing is the last value of Status; it sizes the counts array that table()
// indexes by status.
constexpr int StatusCount = int(Status::Missing) + 1;

QString statusName(Status status)
{
    switch (status) {
    case Status::Ok:
        return QStringLiteral("OK");
    case Status::Warning:
        return QStringLiteral("WARNING");
    case Status::Error:
        return QStringLiteral("ERROR");
    case Status::Missing:
        return QStringLiteral("MISSING");
    }
    return {};
}

} // namespace

void Report::Row::add(Status level, const QString &text)
{
    status = std::max(status, level);
    details.push_back({level, text});
}

void Report::add(Row row)
{
    rows_.push_back(std::move(row));
}

// Warnings do not count against the folder, and a report without rows passes.
bool Report::gameRunsWell() const
{
    return std::none_of(rows_.begin(), rows_.end(), [](const Row &row) { return row.status >= Status::Error; });
}

QString Report::table() const
{
    qsizetype fileWidth = qstrlen(FileHeading);
    for (const Row &row : rows_)
        fileWidth = std::max(fileWidth, row.file.size());
    fileWidth += ColumnGap;
    // WARNING is as long as any status name, so 7 + 2 gives a column of 9.
    const qsizetype statusWidth = statusName(Status::Warning).size() + ColumnGap;
    // Puts further details under the first: with a longest file name of 10 letters, 12 + 9 = 21
    // spaces.
    const QString indent(fileWidth + statusWidth, u' ');

    QString text = QString::fromLatin1(FileHeading).leftJustified(fileWidth)
            + QString::fromLatin1(StatusHeading).leftJustified(statusWidth) + QString::fromLatin1(DetailsHeading)
            + u'\n';
    int counts[StatusCount] = {};
    for (const Row &row : rows_) {
        ++counts[int(row.status)];
        // Each thing that is wrong gets a line of its own, the worst first;
        // all that is well shares the last line, so a good file takes one.
        std::vector<Detail> details = row.details;
        // Stable, so details of equal level keep the order in which they were added.
        std::stable_sort(details.begin(), details.end(),
                         [](const Detail &a, const Detail &b) { return a.level > b.level; });
        QStringList lines;
        QStringList good;
        for (const Detail &detail : details)
            (detail.level == Status::Ok ? good : lines).append(detail.text);
        if (!good.isEmpty() || lines.isEmpty())
            lines.append(good.join(QStringLiteral("; ")));
        text += row.file.leftJustified(fileWidth) + statusName(row.status).leftJustified(statusWidth)
                + lines.join(u'\n' + indent) + u'\n';
    }

    QStringList summary;
    for (Status status : {Status::Ok, Status::Warning, Status::Error, Status::Missing}) {
        if (counts[int(status)] > 0)
            summary.append(QStringLiteral("%1 %2").arg(counts[int(status)]).arg(statusName(status)));
    }
    // Reads, for example, "3 OK, 1 ERROR: the game would not run well with this folder."
    text += u'\n' + summary.join(QStringLiteral(", ")) + QStringLiteral(": ")
            + (gameRunsWell() ? QStringLiteral("the game will run with this folder.\n")
                              : QStringLiteral("the game would not run well with this folder.\n"));
    return text;
}
