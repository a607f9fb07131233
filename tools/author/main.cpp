// trimbola-author SOURCE.txt OUTDIR
// Writes the content folder of a game from its source text: tema.txt, the 25
// question pages t1v1.mht .. t5v5.mht and fon.mp3, and for the host
// answers.json (the host window's notes) and host.pdf (a sheet to print).

#include "authoredgame.h"
#include "ContentFiles.h"
#include "contentfolder.h"
#include "Diagnostics.h"
#include "errorlist.h"
#include "gamesource.h"
#include "hostsheet.h"
#include "inputfile.h"
#include "pagechecker.h"
#include "questionpage.h"
#include "Rules.h"
#include "TApplication.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

constexpr char HostSheetFile[] = "host.pdf";

void say(FILE *stream, const QString &message)
{
    // Written as UTF-8 whatever the locale, with the line end added here, so messages are passed
    // without one.
    std::fputs((message + u'\n').toUtf8().constData(), stream);
}

void say(FILE *stream, const ErrorList &errors)
{
    for (const QString &line : errors.lines())
        say(stream, line);
}

QString at(const QString &sourcePath, int line)
{
    return sourcePath + u':' + QString::number(line) + QStringLiteral(": ");
}

// A file the run would write over one of its inputs would take the author's
// work with it, whatever either is called.
ErrorList inputsReplaced(const QString &sourcePath, const AuthoredGame &game, const ContentFolder &folder)
{
    struct Input
    {
        QString what;
        QString path;
        int line;
    };
    QList<Input> inputs{{QStringLiteral("source"), QFileInfo(sourcePath).absoluteFilePath(), 1},
                        {QStringLiteral("music"), game.music, qMax(game.musicLine, 1)}};
    for (const Theme &theme : game.themes) {
        for (const Question &question : theme.questions) {
            if (question.hasPicture())
                inputs.append({QStringLiteral("picture"), question.picture.path, question.picture.line});
        }
    }
    ErrorList errors;
    for (const Input &input : std::as_const(inputs)) {
        const InputFile file(input.path);
        // Compared by device and inode, so a link or a second path to an output is caught as well.
        // An input that is not a regular file at this moment has no id to compare and is passed
        // over.
        const QString output = file.kind() == InputFile::Kind::Regular ? folder.replacing(file.id()) : QString();
        if (output.isEmpty())
            continue;
        // One arg() call with all three strings fills the places in a single pass, so a "%2"
        // inside a path is left as it is. The first string, such as "music", goes into both places
        // marked %1.
        errors.add(at(sourcePath, input.line)
                   + QStringLiteral("the %1 %2 would be replaced by %3, which this command writes; "
                                    "rename the %1 or write into another folder")
                             .arg(input.what, QDir::toNativeSeparators(input.path),
                                  QDir::toNativeSeparators(folder.filePath(output))));
    }
    return errors;
}

QByteArray themesFile(const AuthoredGame &game)
{
    // The game reads tema.txt as UTF-8 only when it starts with the byte order mark.
    QByteArray bytes = "\xef\xbb\xbf";
    // One theme a line in board order, each ended by CRLF, the last one too.
    for (const Theme &theme : game.themes)
        bytes += theme.name.toUtf8() + "\r\n";
    return bytes;
}

// The host's notes: each question's text and answer, which the game's host
// window shows; docs/authoring.md gives the format.
QByteArray answersFile(const AuthoredGame &game)
{
    QJsonArray themes;
    for (const Theme &theme : game.themes) {
        QJsonArray questions;
        for (const Question &question : theme.questions) {
            QStringList paragraphs;
            // Two levels of joining keep the layout: lines "a" and "b" of one paragraph followed
            // by a paragraph "c" become "a\nb\n\nc".
            for (const QStringList &paragraph : question.paragraphs)
                paragraphs.append(paragraph.join(u'\n'));
            questions.append(QJsonObject{{QStringLiteral("price"), question.price},
                                         {QStringLiteral("text"), paragraphs.join(QStringLiteral("\n\n"))},
                                         {QStringLiteral("answer"), question.answer.join(u'\n')}});
        }
        themes.append(QJsonObject{{QStringLiteral("theme"), theme.name}, {QStringLiteral("questions"), questions}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("trimbola-answers"), 1}, {QStringLiteral("themes"), themes}})
            .toJson(QJsonDocument::Indented);
}

} // namespace

// Runs in stages, each of which ends the run when it fails: read the source, gather the outputs,
// check that no input is overwritten, write the staged files, open the staged pages, install.
// Returns 0 when the folder is installed, 1 when a stage failed and 2 for a wrong number of
// arguments.
int main(int argc, char *argv[])
{
    PrepareProgramWithoutScreen();
    // The engine's and the sound system's notices would bury the author's messages.
    QuietDiagnostics();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trimbola-author"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a game's content folder from its source text."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("SOURCE"), QStringLiteral("The game's source text file."));
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("The content folder to write."));
    // Ends the program itself after --help or an unknown option, so only the count of the
    // arguments is left to check.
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
        say(stderr, source.errors());
        return 1;
    }
    // A reference into source, which must live to the end of main: the question pointers gathered
    // below lead into the same data.
    const AuthoredGame &game = source.game();

    // Every file of the run, in the order they are put in place.
    ContentFolder folder(outPath);
    QStringList pageNames;
    // Runs in step with pageNames, and later with the checker's reports: entry i of each belongs
    // to the same page. The pointers lead into game, not into the short-lived QuestionPage, so
    // they stay good after the loop.
    QList<const Question *> questions;
    for (int row = 0; row < game::Rows; ++row) {
        // Starts at 1 because QuestionPage takes question columnOf(cell) - 1: column 1 gives
        // question 0, while column 0 would ask for index -1.
        for (int column = 1; column < game::Columns; ++column) {
            const QuestionPage page(game::cellNumber(row, column), game.themes.at(row));
            folder.add(page.fileName(), page.archive());
            pageNames.append(page.fileName());
            questions.append(&page.question());
        }
    }
    folder.addCopy(QString::fromLatin1(game::TrackFileName), game.music);
    folder.add(QString::fromLatin1(game::AnswersFileName), answersFile(game));
    const QByteArray sheet = HostSheet(game).pdf();
    if (sheet.isEmpty()) {
        say(stderr, QStringLiteral("trimbola-author: the web engine could not print the host sheet %1")
                            .arg(QString::fromLatin1(HostSheetFile)));
        return 1;
    }
    folder.add(QString::fromLatin1(HostSheetFile), sheet);
    // tema.txt goes last, so a folder whose themes are in place has its pages too.
    folder.add(QString::fromLatin1(game::ThemeFileName), themesFile(game));

    // Done after the last add and before write(), so that every output name is compared; a file
    // added below this line would escape the check.
    ErrorList errors = inputsReplaced(sourcePath, game, folder);
    if (!errors.isEmpty()) {
        say(stderr, errors);
        return 1;
    }
    if (!folder.write()) {
        say(stderr, QStringLiteral("trimbola-author: ") + folder.error());
        return 1;
    }

    QStringList pagePaths;
    for (const QString &name : std::as_const(pageNames))
        pagePaths.append(folder.stagedPath(name));
    // The pages are opened from their staged paths, before install(), so that a page that fails
    // here stops the run first. The checker returns one report for each path, in the same order.
    const QList<PageChecker::Report> reports = PageChecker().check(pagePaths);
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const PageChecker::Report &report = reports.at(i);
        const Question &question = *questions.at(i);
        const QString &page = pageNames.at(i);
        // This test must come first: a page that did not load also has fits false and no broken
        // pictures, and would otherwise pass with a mere warning about its length.
        if (!report.loaded) {
            errors.add(at(sourcePath, question.line) + QStringLiteral("the page %1 did not open").arg(page));
        } else if (report.brokenPictures > 0) {
            errors.add(at(sourcePath, question.picture.line)
                       + QStringLiteral("the picture of %1 cannot be shown").arg(page));
        } else if (!report.fits) {
            // Printed at once and not added to errors, so a question that is too long does not
            // keep the folder from being installed.
            say(stderr, at(sourcePath, question.line)
                        + QStringLiteral("warning: question %1 does not fit on the screen of %2; "
                                         "shorten its text").arg(question.price).arg(page));
        }
    }
    // The list was empty after the check of the inputs, so what it holds now comes from the pages
    // alone. All of them are looked at before the run stops, so the author sees every bad page at
    // once.
    if (!errors.isEmpty()) {
        say(stderr, errors);
        return 1;
    }

    if (!folder.install()) {
        say(stderr, QStringLiteral("trimbola-author: ") + folder.error());
        return 1;
    }
    say(stdout, QStringLiteral("Wrote %1: %2, %3 pages, %4, %5, %6")
                        .arg(QDir::toNativeSeparators(outPath), QString::fromLatin1(game::ThemeFileName))
                        .arg(pageNames.size())
                        .arg(QString::fromLatin1(game::TrackFileName), QString::fromLatin1(game::AnswersFileName),
                             QString::fromLatin1(HostSheetFile)));
    return 0;
}
