/*
 * Judges the command line in two passes, then opens the game's windows. answerWithoutScreen runs
 * readCommandLine while no screens are known; startGame runs it again once Qt's screens exist,
 * enters the content folder and creates the forms. In both passes an empty optional means carry on
 * and a value is the exit code to end with, so 0 ends the program too. Nothing is kept between the
 * passes: the second starts from a new CommandLine.
 */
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

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// For bad arguments and for a folder that cannot be played; a missing display has its own code
// below, so a script can tell the two apart.
constexpr int UsageError = 2;
constexpr int NoScreenError = 1;

constexpr char Keys[] = R"(
Keys, while a question is up:
  1 ... 6     the verdict buttons from left to right: 1 and 2 are player 1's
              right (+ price) and wrong (- price), 3 and 4 player 2's,
              5 and 6 player 3's
  Escape      closes the question without scoring, as a double click on the
              white strip does
Alt+F4 on the board ends the game.
)";

// Filled by readCommandLine. An empty folder leaves the working directory as it is, a null screen
// means --screen was not given, and a null hostScreen means no host's window. The screens belong
// to Qt.
struct CommandLine {
    QString folder;
    QScreen *screen = nullptr;
    QScreen *hostScreen = nullptr;
};

void say(FILE *stream, const QString &text)
{
    // fputs adds no line end, so the texts passed in bring their own.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Qt's parser names the program in its usage line only once Qt's application
// object is made, and the answers that need no screen come before it.
QString helpText(const QCommandLineParser &parser, const QStringList &arguments)
{
    // constFirst needs a list that is not empty, so the program's own name must still lead the
    // arguments.
    return parser.helpText().replace(QStringLiteral("<executable_name>"), arguments.constFirst());
}

// Qt's application object takes Qt's own options (-platform, -style,
// -reverse ...) from the command line, so until it is made an option the
// parser does not know may be one of them. It can be made only with a display
// or a platform chosen for Qt; without either Qt stops the program there.
bool qtCanStart(const QStringList &arguments)
{
    // A variable that is set but empty counts as no display.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return std::ranges::any_of(arguments, [](const QString &argument) {
        return argument == u"-platform" || argument == u"--platform" || argument == u"-display" || argument == u"--display";
    });
}

QString screenList()
{
    QStringList lines;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect area = screens.at(i)->geometry();
        // The second of two screens side by side might read: 2 "HDMI-1" 1920 x 1080 at 1920,0. The
        // last place is filled only for the primary screen.
        lines << QStringLiteral("%1 \"%2\" %3 x %4 at %5,%6%7")
                         .arg(i + 1)
                         .arg(screens.at(i)->name())
                         .arg(area.width())
                         .arg(area.height())
                         .arg(area.x())
                         .arg(area.y())
                         .arg(screens.at(i) == QGuiApplication::primaryScreen() ? QStringLiteral(", primary") : QString());
    }
    // No line end after the last screen: --list-screens adds one, and the unknown screen message
    // turns the breaks between screens into semicolons.
    return lines.join(u'\n');
}

// A screen by its number in the list, counted from 1, or by its name.
QScreen *findScreen(const QString &wanted)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    // The number wins over a name, but one out of range falls through to the names: with two
    // screens, "2" is the second in the list, while "3" can only match a screen called 3.
    if (isNumber && number >= 1 && number <= screens.size())
        return screens.at(number - 1);
    for (QScreen *screen : screens) {
        if (screen->name() == wanted)
            return screen;
    }
    return nullptr;
}

// Judges the command line in the order the program answers it. Without the
// screens (before Qt's application object is made) it leaves to the judgement
// with them what needs the screens, and an option it does not know where Qt
// may yet take it.
std::optional<int> readCommandLine(const QStringList &arguments, CommandLine &commandLine, bool withScreens)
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

    const bool parsed = parser.parse(arguments);
    // An unknown option may be Qt's own or a typing mistake, so the error waits for the second
    // pass, when Qt has taken its options out. If Qt cannot start there is no second pass, and the
    // error is given now.
    if (!parsed && !withScreens && qtCanStart(arguments))
        return std::nullopt;
    if (!parsed || parser.positionalArguments().size() > 1) {
        // A failed parse brings its own text, so an empty one means the parse went well and only
        // the count of folders is wrong.
        const QString error = parser.errorText().isEmpty() ? QStringLiteral("more than one folder given")
                                                           : parser.errorText();
        say(stderr, QStringLiteral("trimbola: %1\n%2").arg(error, helpText(parser, arguments)));
        return UsageError;
    }
    // The first answer ends the matter: --help with --version shows only the help, and neither
    // looks at a folder or screen name given beside it.
    if (parser.isSet(help)) {
        say(stdout, helpText(parser, arguments) + QString::fromLatin1(Keys));
        return 0;
    }
    if (parser.isSet(version)) {
        say(stdout, QStringLiteral("trimbola " TRIMBOLA_VERSION "\n"));
        return 0;
    }
    // Returning here also puts off the folder checks, so of a wrong screen and a wrong folder
    // given together, the screen is the one reported.
    if (!withScreens && (parser.isSet(listScreens) || parser.isSet(screen) || parser.isSet(hostScreen)))
        return std::nullopt;
    if (parser.isSet(listScreens)) {
        say(stdout, screenList() + u'\n');
        return 0;
    }
    // Pairs each option with the field it fills, so both get the same lookup and the same message.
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
    // Reached in the first pass too when no screen option is given, so a mistyped folder is
    // reported even without a display.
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

std::optional<int> answerWithoutScreen(int argc, char *argv[])
{
    QStringList arguments;
    // Decoded by hand, because QCoreApplication::arguments() needs the application object, which
    // does not exist yet.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Only the exit code matters in this pass; what is read into this object is dropped.
    CommandLine commandLine;
    if (const auto exitCode = readCommandLine(arguments, commandLine, false))
        return exitCode;
    // Comes after the command line, so that --help, --version and argument errors are answered
    // without a display as well.
    if (!qtCanStart(arguments)) {
        say(stderr, QStringLiteral("trimbola: no screen to show the game on: neither DISPLAY nor WAYLAND_DISPLAY is set\n"));
        return NoScreenError;
    }
    return std::nullopt;
}

std::optional<int> startGame(const QStringList &arguments)
{
    CommandLine commandLine;
    if (const auto exitCode = readCommandLine(arguments, commandLine, true))
        return exitCode;
    // Done before the windows are created, as it changes both the working directory and the folder
    // the pages are looked up in. A relative path must not be resolved again afterwards: once
    // inside "quiz", the same word would mean quiz/quiz.
    if (!commandLine.folder.isEmpty()) {
        try {
            game::playFolder(QFile::encodeName(commandLine.folder).toStdString());
        } catch (const std::filesystem::filesystem_error &error) {
            // The folder was found to exist and to be a directory, but entering it can still fail,
            // for instance for want of permission.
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
    // The event loop is not started here; an empty result tells the caller to run it.
    return std::nullopt;
}
