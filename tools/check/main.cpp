// trimbola-check [FOLDER]
// Tells a game's author, before the game night, whether the game will run
// well with a content folder: one row for each of its 27 files, judged by the
// same reader, web engine and player the game uses. Exits 1 when any file is
// missing or would fail during a game; warnings alone exit 0.

#include "ContentFiles.h"
#include "Diagnostics.h"
#include "EngineCheck.h"
#include "PageCheck.h"
#include "Report.h"
#include "Rules.h"
#include "ThemeCheck.h"
#include "TWebBrowser.h"
#include "TrackCheck.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

namespace {

constexpr int UsageError = 2;

void prepareEnvironment()
{
    // The engine set up as the game sets it up.
    PrepareWebEngine();
    // Nothing is shown, so a machine without a screen does as well.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    prepareEnvironment();
    QuietDiagnostics();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trimbola-check"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Checks a content folder: tema.txt, t1v1.mht .. t5v5.mht and fon.mp3."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The content folder (default: this one)."),
                                 QStringLiteral("[FOLDER]"));
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() > 1) {
        std::fputs("usage: trimbola-check [FOLDER]\n", stderr);
        return UsageError;
    }
    const QDir folder(arguments.value(0, QStringLiteral(".")));
    if (!folder.exists()) {
        std::fprintf(stderr, "trimbola-check: there is no folder %s\n", qPrintable(folder.path()));
        return UsageError;
    }

    Report report;
    report.add(ThemeCheck(folder).check());
    EngineCheck engine;
    for (int row = 0; row < game::Rows; ++row) {
        for (int column = 1; column < game::Columns; ++column) {
            const QString page = QString::fromStdString(game::pageName(game::cellNumber(row, column)));
            Report::Row result = PageCheck(folder, page).check();
            if (result.status != Status::Missing)
                engine.check(folder.absoluteFilePath(page), result);
            report.add(std::move(result));
        }
    }
    report.add(TrackCheck(folder).check());

    std::fputs(report.table().toUtf8().constData(), stdout);
    return report.gameRunsWell() ? 0 : 1;
}
