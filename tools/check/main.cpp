// trimbola-check [--time-limit SECONDS] [FOLDER]
// Tells a game's author, before the game night, whether the game will run
// well with a content folder: one row for each of its 27 files, judged by the
// same reader, web engine and player the game uses, and one for the host's
// answers.json when the folder has one. Exits 1 when any file is missing or
// would fail during a game; warnings alone exit 0. Nothing but a regular file
// is opened, and each file is judged within a time limit.

#include "AnswersCheck.h"
#include "ContentFiles.h"
#include "Diagnostics.h"
#include "EngineCheck.h"
#include "PageCheck.h"
#include "RegularFile.h"
#include "Report.h"
#include "Rules.h"
#include "TApplication.h"
#include "ThemeCheck.h"
#include "TimeLimit.h"
#include "TrackCheck.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int UsageError = 2;
// Far beyond what reading and taking apart even a huge page needs.
constexpr int DefaultTimeLimitSeconds = 60;

// A page that is no file is neither opened here nor by the game.
Report::Row notAFilePage(const QString &page, QString kind)
{
    kind[0] = kind[0].toLower();
    Report::Row row{page};
    row.add(Status::Error, QStringLiteral("%1, not a file: the check does not open it, and the game cannot show the "
                                          "question behind its price").arg(kind));
    return row;
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareProgramWithoutScreen();
    QuietDiagnostics();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trimbola-check"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Checks a content folder: %1, %2 .. %3 and %4.")
                    .arg(QString::fromLatin1(game::ThemeFileName),
                         QString::fromStdString(game::pageName(game::cellNumber(0, 1))),
                         QString::fromStdString(game::pageName(game::cellNumber(game::Rows - 1, game::Columns - 1))),
                         QString::fromLatin1(game::TrackFileName)));
    parser.addHelpOption();
    const QCommandLineOption timeLimitOption(
            QStringLiteral("time-limit"),
            QStringLiteral("How long one file may take to judge before the check gives up on it (default %1).")
                    .arg(DefaultTimeLimitSeconds),
            QStringLiteral("SECONDS"), QString::number(DefaultTimeLimitSeconds));
    parser.addOption(timeLimitOption);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The content folder (default: this one)."),
                                 QStringLiteral("[FOLDER]"));
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() > 1) {
        std::fputs("usage: trimbola-check [--time-limit SECONDS] [FOLDER]\n", stderr);
        return UsageError;
    }
    const QDir folder(arguments.value(0, QStringLiteral(".")));
    if (!folder.exists()) {
        std::fprintf(stderr, "trimbola-check: there is no folder %s\n", qPrintable(folder.path()));
        return UsageError;
    }

    bool validLimit = false;
    const int seconds = parser.value(timeLimitOption).toInt(&validLimit);
    if (!validLimit || seconds <= 0) {
        std::fputs("trimbola-check: the time limit is a whole number of seconds above 0\n", stderr);
        return UsageError;
    }

    // The theme file and the pages are read and taken apart on threads of
    // their own; the engine and the player are bound to this one, and each
    // has a deadline of its own.
    TimeLimit limit{std::chrono::seconds(seconds)};
    Report report;
    report.add(limit.judge(QString::fromLatin1(game::ThemeFileName),
                           [check = ThemeCheck(folder)] { return check.check(); }));
    EngineCheck engine;
    for (int row = 0; row < game::Rows; ++row) {
        for (int column = 1; column < game::Columns; ++column) {
            const QString page = QString::fromStdString(game::pageName(game::cellNumber(row, column)));
            const QString notAFile = NotARegularFile(folder.absoluteFilePath(page));
            if (!notAFile.isEmpty()) {
                report.add(notAFilePage(page, notAFile));
                continue;
            }
            Report::Row result = limit.judge(page, [check = PageCheck(folder, page)] { return check.check(); });
            if (result.status != Status::Missing)
                engine.check(folder.absoluteFilePath(page), result);
            report.add(std::move(result));
        }
    }
    report.add(TrackCheck(folder).check());
    if (const AnswersCheck answers(folder); answers.applies())
        report.add(limit.judge(QString::fromLatin1(game::AnswersFileName), [answers] { return answers.check(); }));

    std::fputs(report.table().toUtf8().constData(), stdout);
    const int status = report.gameRunsWell() ? 0 : 1;
    if (limit.gaveUp()) {
        std::fflush(stdout);
        std::_Exit(status);
    }
    return status;
}
