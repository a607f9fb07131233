// trimbola-author SOURCE.txt OUTDIR
// Writes the content folder of a game from its source text: tema.txt, the 25
// question pages t1v1.mht .. t5v5.mht and fon.mp3.

#include "authoredgame.h"
#include "contentfolder.h"
#include "gamesource.h"
#include "pagechecker.h"
#include "questionpage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLoggingCategory>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr char ThemesFile[] = "tema.txt";
constexpr char MusicFile[] = "fon.mp3";

void say(FILE *stream, const QString &message)
{
    std::fputs((message + u'\n').toUtf8().constData(), stream);
}

void prepareEnvironment()
{
    // The web engine will not start its sandbox as root; a normal account keeps it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Nothing is shown, so a machine without a screen works as well.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

QByteArray themesFile(const AuthoredGame &game)
{
    // The game reads tema.txt as UTF-8 only when it starts with the byte order mark.
    QByteArray bytes = "\xef\xbb\xbf";
    for (const Theme &theme : game.themes)
        bytes += theme.name.toUtf8() + "\r\n";
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareEnvironment();
    // The engine's report of its graphics set-up would bury the author's messages.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext*=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trimbola-author"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a game's content folder from its source text."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("SOURCE"), QStringLiteral("The game's source text file."));
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("The content folder to write."));
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2) {
        say(stderr, QStringLiteral("usage: trimbola-author SOURCE.txt OUTDIR"));
        return 2;
    }
    const QString sourcePath = arguments.at(0);
    const QString outPath = arguments.at(1);

    GameSource source(sourcePath);
    if (!source.read()) {
        for (const QString &error : source.errors())
            say(stderr, error);
        return 1;
    }
    const AuthoredGame &game = source.game();

    ContentFolder folder(outPath);
    if (!folder.open()) {
        say(stderr, QStringLiteral("trimbola-author: ") + folder.error());
        return 1;
    }
    QStringList pagePaths;
    QList<const Question *> questions;
    for (int t = 0; t < ThemeCount; ++t) {
        for (int q = 0; q < QuestionsPerTheme; ++q) {
            const QuestionPage page(t + 1, game.themes.at(t), q + 1);
            if (!folder.write(page.fileName(), page.archive())) {
                say(stderr, QStringLiteral("trimbola-author: ") + folder.error());
                return 1;
            }
            pagePaths.append(folder.stagedPath(page.fileName()));
            questions.append(&game.themes.at(t).questions.at(q));
        }
    }
    // tema.txt goes last, so a folder whose themes are in place has its pages too.
    if (!folder.copy(QLatin1String(MusicFile), game.music)
        || !folder.write(QLatin1String(ThemesFile), themesFile(game))) {
        say(stderr, QStringLiteral("trimbola-author: ") + folder.error());
        return 1;
    }

    const QList<PageChecker::Report> reports = PageChecker().check(pagePaths);
    const auto at = [&sourcePath](int line) { return sourcePath + u':' + QString::number(line) + QStringLiteral(": "); };
    bool good = true;
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const PageChecker::Report &report = reports.at(i);
        const Question &question = *questions.at(i);
        const QString page = QDir(pagePaths.at(i)).dirName();
        if (!report.loaded) {
            say(stderr, at(question.line) + QStringLiteral("the page %1 did not open").arg(page));
            good = false;
        } else if (report.brokenPictures > 0) {
            say(stderr, at(question.picture.line) + QStringLiteral("the picture of %1 cannot be shown").arg(page));
            good = false;
        } else if (!report.fits) {
            say(stderr, at(question.line)
                        + QStringLiteral("warning: question %1 does not fit on the screen of %2; "
                                         "shorten its text").arg(question.price).arg(page));
        }
    }
    if (!good)
        return 1;

    if (!folder.install()) {
        say(stderr, QStringLiteral("trimbola-author: ") + folder.error());
        return 1;
    }
    say(stdout, QStringLiteral("Wrote %1: %2, %3 pages, %4")
                        .arg(QDir::toNativeSeparators(outPath), QLatin1String(ThemesFile))
                        .arg(pagePaths.size()).arg(QLatin1String(MusicFile)));
    return 0;
}
