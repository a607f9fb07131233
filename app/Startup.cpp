#include "Startup.h"
#include "HostWindow.h"
#include "Unit1.h"
#include "Unit2.h"

#include "ContentFiles.h"
#include "TApplication.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int UsageError = 2;

constexpr char Keys[] = R"(
Keys, while a question is up:
  1 ... 6     the verdict buttons from left to right: 1 and 2 are player 1's
              right (+ price) and wrong (- price), 3 and 4 player 2's,
              5 and 6 player 3's
  Escape      closes the question without scoring, as a double click on the
              white strip does
Alt+F4 on the board ends the game.
)";

struct CommandLine {
    QString folder;
    QScreen *screen = nullptr;
    QScreen *hostScreen = nullptr;
};

void say(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

QString screenList()
{
    QStringList lines;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect area = screens.at(i)->geometry();
        lines << QStringLiteral("%1 \"%2\" %3 x %4 at %5,%6%7")
                         .arg(i + 1)
                         .arg(screens.at(i)->name())
                         .arg(area.width())
                         .arg(area.height())
                         .arg(area.x())
                         .arg(area.y())
                         .arg(screens.at(i) == QGuiApplication::primaryScreen() ? QStringLiteral(", primary") : QString());
    }
    return lines.join(u'\n');
}

// A screen by its number in the list, counted from 1, or by its name.
QScreen *findScreen(const QString &wanted)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    if (isNumber && number >= 1 && number <= screens.size())
        return screens.at(number - 1);
    for (QScreen *screen : screens) {
        if (screen->name() == wanted)
            return screen;
    }
    return nullptr;
}

std::optional<int> readCommandLine(const QStringList &arguments, CommandLine &commandLine)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Plays the quiz game in FOLDER: its tema.txt, t1v1.mht .. t5v5.mht and fon.mp3.\n"
            "Without FOLDER, the theme file and the music come from the working directory\n"
            "and the pages from the program's own folder."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the game's version."));
    const QCommandLineOption screen(QStringLiteral("screen"),
                                    QStringLiteral("Shows the board full screen on that screen, by its name or its "
                                                   "number in --list-screens (default: the primary screen)."),
                                    QStringLiteral("NAME|N"));
    const QCommandLineOption hostScreen(QStringLiteral("host-screen"),
                                        QStringLiteral("Opens the host's window on that screen: the scores, the prices "
                                                       "left, and the question up with its answer (from the "
                                                       "folder's answers.json)."),
                                        QStringLiteral("NAME|N"));
    const QCommandLineOption listScreens(QStringLiteral("list-screens"),
                                         QStringLiteral("Lists the screens: number, name and size."));
    parser.addOptions({help, version, screen, hostScreen, listScreens});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The game's content folder."),
                                 QStringLiteral("[FOLDER]"));

    if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
        const QString error = parser.errorText().isEmpty() ? QStringLiteral("more than one folder given")
                                                           : parser.errorText();
        say(stderr, QStringLiteral("trimbola: %1\n%2").arg(error, parser.helpText()));
        return UsageError;
    }
    if (parser.isSet(help)) {
        say(stdout, parser.helpText() + QString::fromLatin1(Keys));
        return 0;
    }
    if (parser.isSet(version)) {
        say(stdout, QStringLiteral("trimbola " TRIMBOLA_VERSION "\n"));
        return 0;
    }
    if (parser.isSet(listScreens)) {
        say(stdout, screenList() + u'\n');
        return 0;
    }
    for (const auto &[option, chosen] : {std::pair{&screen, &commandLine.screen}, std::pair{&hostScreen, &commandLine.hostScreen}}) {
        if (!parser.isSet(*option))
            continue;
        *chosen = findScreen(parser.value(*option));
        if (!*chosen) {
            say(stderr, QStringLiteral("trimbola: no screen \"%1\"; the screens are: %2\n")
                                .arg(parser.value(*option), screenList().replace(u'\n', QStringLiteral("; "))));
            return UsageError;
        }
    }
    if (!parser.positionalArguments().isEmpty()) {
        commandLine.folder = parser.positionalArguments().constFirst();
        const QFileInfo folder(commandLine.folder);
        if (!folder.exists()) {
            say(stderr, QStringLiteral("trimbola: there is no folder %1\n").arg(commandLine.folder));
            return UsageError;
        }
        if (!folder.isDir()) {
            say(stderr, QStringLiteral("trimbola: %1 is not a folder\n").arg(commandLine.folder));
            return UsageError;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<int> startGame(const QStringList &arguments)
{
    CommandLine commandLine;
    if (const auto exitCode = readCommandLine(arguments, commandLine))
        return exitCode;
    if (!commandLine.folder.isEmpty()) {
        try {
            game::playFolder(QFile::encodeName(commandLine.folder).toStdString());
        } catch (const std::filesystem::filesystem_error &error) {
            say(stderr, QStringLiteral("trimbola: cannot play the folder %1: %2\n")
                                .arg(commandLine.folder, QString::fromLocal8Bit(error.code().message())));
            return UsageError;
        }
    }

    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Form1->SetMonitor(commandLine.screen);
    Application->CreateForm(Form2);
    // Shown before the board, so that the board, shown last, takes the focus.
    if (commandLine.hostScreen)
        (new HostWindow(Application, commandLine.hostScreen))->showForHost();
    return std::nullopt;
}
