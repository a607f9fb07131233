#include "Unit1.h"
#include "Unit2.h"

#include "ContentFiles.h"
#include "Rules.h"
#include "TApplication.h"
#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TWebBrowser.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

constexpr int DefaultGames = 100;
constexpr int PageDeadlineMs = 10000;
constexpr int Cells = game::Rows * game::Columns;

// The memory of a process and all its descendants (the web engine's helpers
// are children of the program that shows the pages), and how many there are.
// The anonymous part is the processes' own; the rest, mostly libraries, is
// shared with whatever else runs on the machine and so moves with it.
struct TreeMemory {
    qint64 pssKb = 0;
    qint64 anonKb = 0;
    int processes = 0;
};

TreeMemory treeMemory(pid_t root)
{
    std::map<pid_t, pid_t> parents;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents[pid] = fields[1].toInt();
    }
    TreeMemory memory;
    for (const auto &[pid, parent] : parents) {
        pid_t p = pid;
        while (p > 1 && p != root)
            p = parents.count(p) ? parents[p] : 0;
        if (p != root)
            continue;
        QFile rollup(QString("/proc/%1/smaps_rollup").arg(pid));
        // A helper may end between the listing and here; it then holds nothing.
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        ++memory.processes;
        for (const QByteArray &row : rollup.readAll().split('\n')) {
            const qint64 kb = row.simplified().split(' ').value(1).toLongLong();
            if (row.startsWith("Pss:"))
                memory.pssKb += kb;
            else if (row.startsWith("Pss_Anon:"))
                memory.anonKb += kb;
        }
    }
    return memory;
}

bool fail(const char *what, int game)
{
    std::fprintf(stderr, "longnight: game %d: %s\n", game, what);
    return false;
}

// One game as one run of the program has it: its own application object and
// forms, the start button, all 25 questions in a random order, each left
// with a random verdict once its page has loaded, and the scores checked.
// atTheEnd runs with the final scores on the board, before the forms go.
bool playGame(int number, QRandomGenerator &random, const std::function<void()> &atTheEnd)
{
    TApplication application;
    QStringList reports;
    application.OnException = [&reports](const QString &caption, const QString &text) { reports << caption + ": " + text; };
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(Form1->Widget()))
        return fail("the board did not come up", number);
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);

    std::array<int, Cells> order;
    for (int i = 0; i < Cells; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::array<int, game::Players> scores{};
    auto *view = qobject_cast<QWebEngineView *>(Form2->WebBrowser1->Widget());
    for (int n : order) {
        if (!game::isPriceCell(n))
            continue;
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        QTest::mouseClick(cellOf(n)->Widget(), Qt::LeftButton);
        const QUrl page = QUrl::fromLocalFile(QString::fromStdString(game::pagePath(n)));
        const QDeadlineTimer deadline(PageDeadlineMs);
        // The spy's wait runs each event as it comes, where qWaitFor sleeps
        // between its passes, and a page's load takes many of them.
        if (loaded.isEmpty())
            loaded.wait(PageDeadlineMs);
        if (!QTest::qWaitFor([&] { return !loaded.isEmpty() && view->url() == page; }, int(deadline.remainingTime())))
            return fail("a page did not load", number);
        const int button = random.bounded(game::Verdicts);
        scores[game::verdictPlayer(button) - 1] += game::verdictAdds(button) ? game::price(n) : -game::price(n);
        QTest::mouseClick(dynamic_cast<TImage &>(*Form2->FindComponent(QString("Image%1").arg(button + 1))).Widget(), Qt::LeftButton);
    }
    if (!reports.isEmpty())
        return fail(qPrintable(reports.join("; ")), number);
    const std::array<TLabel *, game::Players> labels{Form1->Label1, Form1->Label2, Form1->Label3};
    for (int player = 0; player < game::Players; ++player) {
        if (labels[player]->Caption() != QString::number(scores[player]))
            return fail("a score is wrong", number);
    }
    atTheEnd();
    return true;
}

bool copy(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

// A long game night in one process: game after game, each made anew as a
// fresh run of the program makes it, in the demo's content. Prints the memory
// of the process and its web engine helpers at the end of the 1st, every 10th
// and the last game, the final scores still on the board; the number of games
// is the first argument (100 if none). Needs a 1920 x 1080 screen; the pages
// are copied beside the executable.
int main(int argc, char *argv[])
{
    PrepareProgram();
    QApplication qt(argc, argv);
    // With no sound server each game's player warns that it cannot connect.
    QLoggingCategory::setFilterRules("qt.multimedia.player.warning=false");
    const int games = argc > 1 ? QString(argv[1]).toInt() : DefaultGames;

    QTemporaryDir work;
    bool copied = true;
    for (const char *name : {"tema.txt", "fon.mp3"})
        copied = copied && copy(TRIMBOLA_DEMO_DIR "/" + QString(name), work.filePath(name));
    for (int n = 0; n < Cells; ++n) {
        const QString page = QString::fromStdString(game::pageName(n));
        if (game::isPriceCell(n))
            copied = copied && copy(TRIMBOLA_DEMO_DIR "/" + page, QCoreApplication::applicationDirPath() + '/' + page);
    }
    if (!copied) {
        std::fprintf(stderr, "longnight: cannot copy the demo's content\n");
        return 2;
    }
    QDir::setCurrent(work.path());

    QRandomGenerator random(1);
    std::printf("%6s %16s %16s %10s\n", "game", "PSS of tree, MB", "of it anon, MB", "processes");
    for (int game = 1; game <= games; ++game) {
        const auto report = [game, games] {
            if (game != 1 && game % 10 != 0 && game != games)
                return;
            const TreeMemory memory = treeMemory(getpid());
            std::printf("%6d %16.1f %16.1f %10d\n", game, memory.pssKb / 1024.0, memory.anonKb / 1024.0, memory.processes);
            std::fflush(stdout);
        };
        if (!playGame(game, random, report))
            return 1;
    }
    return 0;
}
