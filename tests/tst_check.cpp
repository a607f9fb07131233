// Runs trimbola-check the way an author does, on small content folders with
// one fault each, and reads the row it prints for the faulty file.

#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>

// Spoils one file of a good folder; false when it could not.
using Fault = std::function<bool(const QDir &)>;
// Lets a Fault be stored in a QVariant, which addColumn and QFETCH need. It stands at global scope
// because the macro specialises a Qt template and cannot be used inside the unnamed namespace
// below.
Q_DECLARE_METATYPE(Fault)

using namespace Qt::StringLiterals;

namespace {

// This path and the next come from macros that the build must define as string literals.
constexpr char CheckTool[] = TRIMBOLA_CHECK;
constexpr char DemoFolder[] = TRIMBOLA_DEMO_DIR;
// Milliseconds for one run of the tool, so 120 s. The --time-limit option used further down counts
// in seconds.
constexpr int RunTimeout = 120000;
const QString ThemeFile = u"tema.txt"_s;
const QString TrackFile = u"fon.mp3"_s;
// Three bytes long. The byte offset expected for the broken sequence in faults_data counts them
// too.
const QByteArray Utf8Mark = "\xEF\xBB\xBF"_ba;
// Five lines ending in CRLF, without the mark, so that a test can write them with or without it.
// The expected texts below repeat these names, so change both together.
const QByteArray Themes = "Космос\r\nМузыка\r\nКино\r\nСпорт\r\nИстория\r\n"_ba;

// The tests rely on equal bytes from each call: faults_data finds a line number in one copy and
// spoils another.
QByteArray page()
{
    return mhtmlPage(QColor(0x14, 0x24, 0x5c), Qt::yellow);
}

// Gives 27 names: the themes, 25 pages and the track. The pages run theme by theme, so t1v5.mht is
// followed by t2v1.mht. answers.json is left out because a folder passes without it.
QStringList contentFiles()
{
    QStringList files{ThemeFile};
    for (int theme = 1; theme <= 5; ++theme) {
        for (int price = 1; price <= 5; ++price)
            files.append(QStringLiteral("t%1v%2.mht").arg(theme).arg(price));
    }
    files.append(TrackFile);
    return files;
}

// WriteOnly empties an existing file first, so a page of the good folder is replaced whole. A
// short write counts as failure, and the file is closed on return, before the tool is started.
bool writeFile(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Expects a folder that exists and has no track yet, since QFile::copy does not overwrite and
// would return false. The track is copied from the demo folder because the tool needs real audio,
// while the pages are generated.
bool makeGoodFolder(const QDir &folder)
{
    bool good = writeFile(folder, ThemeFile, Utf8Mark + Themes)
            && QFile::copy(QDir(QLatin1String(DemoFolder)).filePath(TrackFile), folder.filePath(TrackFile));
    for (const QString &name : contentFiles()) {
        // Skips the themes and the track, which are already in place. After a first failure the &&
        // stops further writes and the result stays false.
        if (name.endsWith(u".mht"))
            good = good && writeFile(folder, name, page());
    }
    return good;
}

// The defaults stand for a run that gave no result. No test expects -1, so such a run fails on its
// exit code.
struct Run {
    int exitCode = -1;
    QString table;
};

// Puts the options before the folder and collects standard output only; what the tool writes to
// standard error does not reach the table.
Run runCheck(const QString &folder, const QStringList &options = {})
{
    QProcess process;
    process.start(QString::fromLatin1(CheckTool), options + QStringList{folder});
    // False from waitForFinished covers both a tool that could not be started and one still
    // running at the limit. In the second case the QProcess destructor kills it on return, so no
    // process outlives the test.
    if (!process.waitForFinished(RunTimeout) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// A file's row: its own line and the indented detail lines under it.
QString rowOf(const QString &table, const QString &file)
{
    // Stays empty until the file's line is found, so it also serves as the flag for being inside
    // the row. A file without a row gives an empty string.
    QString row;
    // The space after the name keeps a longer name with the same beginning from matching. Once
    // inside, lines starting with a space are appended and the first other line, even an empty
    // one, ends the row.
    for (const QString &line : table.split(u'\n')) {
        if (row.isEmpty() && line.startsWith(file + u' '))
            row = line;
        else if (!row.isEmpty() && line.startsWith(u' '))
            row += u'\n' + line;
        else if (!row.isEmpty())
            break;
    }
    return row;
}

// Takes the second word of the row. SectionSkipEmpty makes a run of padding spaces count as one
// separator, so "fon.mp3    OK" gives "OK". An empty row gives an empty status, which equals none
// of the expected ones.
QString statusOf(const QString &row)
{
    return row.section(u' ', 1, 1, QString::SectionSkipEmpty);
}

// Builds a Fault that swaps a text in a fresh page and writes it under the given name. If the text
// is not in the page it returns false, so a changed fixture stops the test instead of leaving a
// good page there.
Fault replaceIn(const QString &name, const QByteArray &from, const QByteArray &to)
{
    // Captures copies, since the lambda runs later in faults(), when the arguments of this call
    // are gone.
    return [=](const QDir &folder) {
        QByteArray bytes = page();
        return bytes.contains(from) && writeFile(folder, name, bytes.replace(from, to));
    };
}

// Replaces the whole content, or creates a file the good folder does not have, as for
// answers.json.
Fault write(const QString &name, const QByteArray &bytes)
{
    return [=](const QDir &folder) { return writeFile(folder, name, bytes); };
}

// The host's notes for the good folder's themes, each answer as given.
QByteArray answers(const QByteArray &firstTheme, const QByteArray &answer)
{
    // Still empty in the first round only, which is how the loop tells the first theme from the
    // others.
    QByteArray themes;
    for (const QByteArray &theme : Themes.split('\n')) {
        // The text ends in a line break, so split gives an empty last piece. It must be skipped,
        // or the notes would have a sixth theme.
        if (theme.trimmed().isEmpty())
            continue;
        // Five questions priced 100 to 500, with a comma before each but the first. The answer
        // goes in unescaped, so it must not contain a quote or a backslash.
        QByteArray questions;
        for (int price = 100; price <= 500; price += 100)
            questions += (price > 100 ? ","_ba : ""_ba) + "{\"price\": " + QByteArray::number(price)
                         + ", \"text\": \"?\", \"answer\": \"" + answer + "\"}";
        // Only the first theme's name can be replaced by the caller; the others come from Themes,
        // with trimmed() taking off the carriage return that split leaves.
        themes += (themes.isEmpty() ? ""_ba : ","_ba) + "{\"theme\": \""
                  + (themes.isEmpty() ? firstTheme : theme.trimmed()) + "\", \"questions\": [" + questions + "]}";
    }
    return "{\"trimbola-answers\": 1, \"themes\": [" + themes + "]}";
}

// Returns false when there was nothing to remove, so a mistyped name does not pass for a fault.
Fault remove(const QString &name)
{
    return [=](const QDir &folder) { return QFile::remove(folder.filePath(name)); };
}

} // namespace

// The tests share no state: each one fills its own temporary folder and starts the tool anew. A
// slot ending in _data supplies the rows for the slot of the same name.
class TestCheck : public QObject {
    Q_OBJECT

private slots:
    void goodFolder();
    void faults_data();
    void faults();
    void notFiles_data();
    void notFiles();
    void slowPageGivenUp();
    void pagesSavedFromDisk();
};

// The baseline for the other tests: because an untouched folder gives 27 times OK and exit code 0,
// a different result there comes from what they changed.
void TestCheck::goodFolder()
{
    QTemporaryDir folder;
    QVERIFY2(makeGoodFolder(QDir(folder.path())), "could not write the content folder");

    const Run run = runCheck(folder.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.table));
    for (const QString &file : contentFiles())
        QVERIFY2(statusOf(rowOf(run.table, file)) == u"OK", qPrintable(file + u'\n' + run.table));
    // The themes as the board shows them, quoted.
    const QString themes = rowOf(run.table, ThemeFile);
    // One fragment checks several things: the mark was recognised, the order was kept and no
    // carriage return stayed in a name.
    QVERIFY2(themes.contains(u"mark: UTF-8; themes: \"Космос\", \"Музыка\", \"Кино\", \"Спорт\", \"История\""),
             qPrintable(themes));
    // The length of the demo track, so replacing that file with one of another length needs a new
    // value here.
    QVERIFY2(rowOf(run.table, TrackFile).contains(u"0:30"), qPrintable(run.table));
}

// Each row spoils one file and names the file whose row is read, its status, texts that must all
// appear in that row, and the exit code. In these rows MISSING and ERROR go with 1, WARNING and OK
// with 0.
void TestCheck::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<int>("exitCode");

    // The engine refuses an archive whose own headers end in a bare LF; the
    // one in the HTML that follows is not the first.
    const QByteArray rootTypeEnd = "type=\"text/html\"\r\n";
    const qsizetype bareLfLine = page().first(page().indexOf(rootTypeEnd)).count('\n') + 1;
    const Fault bareLf = [rootTypeEnd](const QDir &folder) {
        QByteArray bytes = page();
        // chopped(2) takes off CR and LF, then LF alone is put back. The closing html line gets
        // the same fault, so the test also shows that the earlier line is the one reported.
        bytes.replace(rootTypeEnd, rootTypeEnd.chopped(2) + '\n').replace("</html>\r\n", "</html>\n");
        return writeFile(folder, u"t2v2.mht"_s, bytes);
    };
    // Writes two seconds of a 440 Hz tone over the good track. It needs sox on the PATH; if sox
    // cannot be started, execute returns a negative number and the row fails as a file that could
    // not be spoiled.
    const Fault shortTrack = [](const QDir &folder) {
        return QProcess::execute(u"sox"_s, {u"-n"_s, u"-r"_s, u"44100"_s, u"-c"_s, u"1"_s, folder.filePath(TrackFile),
                                           u"synth"_s, u"2"_s, u"sine"_s, u"440"_s}) == 0;
    };

    // The message has the temporary folder's path in its middle, which is not known here, so the
    // texts before and after it are checked separately.
    QTest::newRow("no tema.txt")
            << remove(ThemeFile) << ThemeFile << u"MISSING"_s
            << QStringList{u"Cannot open file \""_s, u"/tema.txt\". "_s} << 1;
    QTest::newRow("tema.txt with 3 lines")
            << write(ThemeFile, Utf8Mark + "Один\r\nДва\r\nТри\r\n"_ba) << ThemeFile << u"ERROR"_s
            << QStringList{u"has 3 lines, the board needs 5"_s, u"themes: \"Один\", \"Два\", \"Три\""_s} << 1;
    // The mark takes bytes 0 to 2, "One" with its line end 3 to 7 and T is byte 8, so 0xC3 is byte
    // 9. It opens a two-byte sequence, but the bracket after it cannot continue one. The bracket
    // also ends the hex escape, which would swallow a following hex digit.
    QTest::newRow("UTF-8 mark, broken sequence")
            << write(ThemeFile, Utf8Mark + "One\r\nT\xC3(wo\r\n3\r\n4\r\n5\r\n"_ba) << ThemeFile << u"ERROR"_s
            << QStringList{u"broken UTF-8 sequence at byte offset 9 (line 2, byte 0xc3)"_s, u"reads it as empty"_s}
            << 1;
    // The same five names, only without the mark, so the guess at the encoding is the one thing
    // reported. The folder still counts as playable, hence exit code 0.
    QTest::newRow("UTF-8 without the mark")
            << write(ThemeFile, Themes) << ThemeFile << u"WARNING"_s
            << QStringList{u"no mark: Windows-"_s, u"save it as UTF-8 with the mark"_s} << 0;
    QTest::newRow("missing page")
            << remove(u"t3v4.mht"_s) << u"t3v4.mht"_s << u"MISSING"_s << QStringList{u"not in the folder"_s} << 1;
    QTest::newRow("bare LF")
            << bareLf << u"t2v2.mht"_s << u"ERROR"_s
            << QStringList{u"line %1 ends in a bare LF"_s.arg(bareLfLine),
                           u"the web engine says: Malformed multipart archive"_s}
            << 1;
    QTest::newRow("not multipart")
            << write(u"t5v1.mht"_s, "Not a saved page at all.\r\n\x01\x02\xff"_ba) << u"t5v1.mht"_s << u"ERROR"_s
            << QStringList{u"is not an MHTML archive"_s, u"the web engine says: Malformed multipart archive"_s} << 1;
    // The archive's own header has the type in quotes, which this search does not match. The
    // archive thus still announces HTML while its first part is plain text.
    QTest::newRow("no HTML part")
            << replaceIn(u"t1v5.mht"_s, "Content-Type: text/html;", "Content-Type: text/plain;") << u"t1v5.mht"_s
            << u"ERROR"_s << QStringList{u"has no HTML part (its parts: 1 text/plain, 2 image/png)"_s} << 1;
    // The picture stays in the archive under another address, so the tool has to compare
    // addresses; counting the parts would not find this.
    QTest::newRow("picture not in the archive")
            << replaceIn(u"t4v3.mht"_s, "Content-Location: http://fixture.invalid/picture.png",
                         "Content-Location: http://fixture.invalid/other.png")
            << u"t4v3.mht"_s << u"ERROR"_s
            << QStringList{u"the picture \"http://fixture.invalid/picture.png\" asked for by part 1 "
                           "(text/html, http://fixture.invalid/page.html) is not in the archive"_s}
            << 1;
    // Neither address is in the archive. One is named by an import and the other by a font face,
    // and each must get its own line with the right kind.
    QTest::newRow("a style sheet and a font not in the archive")
            << replaceIn(u"t1v2.mht"_s, "<body ",
                         "<head><style>@import url(\"http://fixture.invalid/more.css\");"
                         "@font-face { font-family: Q; src: url(http://fixture.invalid/q.woff); }</style></head><body ")
            << u"t1v2.mht"_s << u"ERROR"_s
            << QStringList{u"the style sheet \"http://fixture.invalid/more.css\" asked for by part 1"_s,
                           u"the font \"http://fixture.invalid/q.woff\" asked for by part 1"_s,
                           u"the game fetches nothing from outside it"_s}
            << 1;
    // The game's view neither follows, sends nor runs any of these.
    QTest::newRow("links, a form, scripts and a refresh")
            << replaceIn(u"t3v3.mht"_s, "</body>",
                         "<a href=\"http://example.com/\">more</a><a href=\"#top\">top</a>"
                         "<form action=\"/send\"><input name=\"a\"></form>"
                         "<script>alert(1)</script><p onclick=\"go()\">!</p>"
                         "<meta http-equiv=\"refresh\" content=\"5;url=http://example.com/\"></body>")
            << u"t3v3.mht"_s << u"WARNING"_s
            << QStringList{u"has 3 links, such as \"http://example.com/\": the game follows no link"_s,
                           u"has 1 form: the game sends no form"_s,
                           u"has 2 scripts, such as \"<script>\": the game runs no script"_s,
                           u"the web engine shows it"_s}
            << 0;
    // Not one of contentFiles(), so for these rows faults() expects all 27 regular files to be OK.
    const QString notes = u"answers.json"_s;
    QTest::newRow("answers.json")
            << write(notes, answers("Космос", "Да")) << notes << u"OK"_s
            << QStringList{u"25 of 25 questions have an answer for the host"_s} << 0;
    QTest::newRow("answers.json without answers")
            << write(notes, answers("Космос", "")) << notes << u"WARNING"_s
            << QStringList{u"25 questions have no answer for the host"_s} << 0;
    // Only theme 1 differs, so the message must give its number and both names.
    QTest::newRow("answers.json of another game")
            << write(notes, answers("Химия", "Да")) << notes << u"ERROR"_s
            << QStringList{u"theme 1 is \"Химия\" here but \"Космос\" in tema.txt"_s} << 1;
    // Cut off after the first comma, so parsing fails before any theme can be compared.
    QTest::newRow("answers.json not JSON")
            << write(notes, "{\"trimbola-answers\": 1, "_ba) << notes << u"ERROR"_s
            << QStringList{u"the host window cannot read it, so it shows theme and price only: not JSON"_s} << 1;
    QTest::newRow("no fon.mp3")
            << remove(TrackFile) << TrackFile << u"MISSING"_s << QStringList{u"not in the folder"_s} << 1;
    QTest::newRow("fon.mp3 not audio")
            << write(TrackFile, "These are the rules of the game, not a sound.\n"_ba) << TrackFile << u"ERROR"_s
            << QStringList{u"the game's player cannot open it"_s} << 1;
    // Still a playable track, hence a warning and exit code 0, unlike the text file above.
    QTest::newRow("short fon.mp3")
            << shortTrack << TrackFile << u"WARNING"_s
            << QStringList{u"0:02"_s, u"lasts only 2.0 s: the music under a question will stop early"_s} << 0;
}

// Builds a good folder, spoils one file, runs the tool once and then checks the exit code, the
// file's row and the rows of the others, in that order.
void TestCheck::faults()
{
    QFETCH(Fault, fault);
    QFETCH(QString, file);
    QFETCH(QString, status);
    QFETCH(QStringList, details);
    QFETCH(int, exitCode);

    QTemporaryDir folder;
    QVERIFY2(makeGoodFolder(QDir(folder.path())), "could not write the content folder");
    // Fails here when the fault could not be made, which keeps a broken fixture apart from a wrong
    // answer of the tool.
    QVERIFY2(fault(QDir(folder.path())), "could not spoil the file");

    const Run run = runCheck(folder.path());
    QCOMPARE(run.exitCode, exitCode);
    const QString row = rowOf(run.table, file);
    QCOMPARE(statusOf(row), status);
    for (const QString &detail : details)
        QVERIFY2(row.contains(detail), qPrintable(QStringLiteral("no \"%1\" in\n%2").arg(detail, row)));
    // The fault stays with its own file.
    for (const QString &other : contentFiles()) {
        if (other != file)
            QVERIFY2(statusOf(rowOf(run.table, other)) == u"OK", qPrintable(other + u'\n' + run.table));
    }
}

// Not one of them is opened for reading: a pipe without a writer would hold
// the check, a device would never end.
void TestCheck::notFiles_data()
{
    // The reason starts with a capital, as it does after "Cannot open file"; notFiles() lowers it
    // for the page's message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipes") << u"pipe"_s << u"Is a named pipe"_s;
    QTest::newRow("links to /dev/zero") << u"device"_s << u"Is a device"_s;
    QTest::newRow("folders") << u"folder"_s << u"Is a directory"_s;
}

// Replaces the themes, one page and the track in the same folder by one kind of non-file, so a
// single run has to get past all three.
void TestCheck::notFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QVERIFY2(makeGoodFolder(dir), "could not write the content folder");
    // Hides the function page() for the rest of this method.
    const QString page = u"t2v4.mht"_s;
    for (const QString &file : {ThemeFile, page, TrackFile}) {
        const QString path = dir.filePath(file);
        // The name must be free first: mkfifo, link and mkdir all fail on an existing one.
        QVERIFY(QFile::remove(path));
        if (kind == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"device")
            QVERIFY(QFile::link(u"/dev/zero"_s, path));
        else
            QVERIFY(dir.mkdir(file));
    }

    // A run that hangs comes back as -1, so this one check covers both a timeout and a wrong exit
    // code, and its message names both.
    const Run run = runCheck(folder.path());
    QVERIFY2(run.exitCode == 1, qPrintable(u"the check did not end within %1 s, or not with 1:\n"_s.arg(RunTimeout / 1000)
                                           + run.table));
    // Filled by arg with two values at once, which replaces both markers in one pass, so a percent
    // sign in the path cannot be taken for a marker.
    const QString cannotOpen = u"Cannot open file \"%1\". %2"_s;
    const std::pair<QString, QString> rows[] = {
            {ThemeFile, cannotOpen.arg(dir.filePath(ThemeFile), reason)},
            {page, reason.toLower() + u", not a file: the check does not open it, and the game cannot show the question"_s},
            {TrackFile, u"the game's player cannot open it, so the game stops at its start: "_s
                                + cannotOpen.arg(dir.filePath(TrackFile), reason)}};
    for (const auto &[file, detail] : rows) {
        const QString row = rowOf(run.table, file);
        QCOMPARE(statusOf(row), u"ERROR"_s);
        QVERIFY2(row.contains(detail), qPrintable(QStringLiteral("no \"%1\" in\n%2").arg(detail, row)));
    }
}

// Taking its unclosed scripts apart costs the check minutes; the game's view
// does not care.
void TestCheck::slowPageGivenUp()
{
    QTemporaryDir folder;
    QVERIFY2(makeGoodFolder(QDir(folder.path())), "could not write the content folder");
    QByteArray slow = page();
    QVERIFY(slow.contains("</body>"));
    // Eight bytes repeated 300000 times, about 2.4 MB of script tags that never close. Without the
    // check before it, a page lacking the closing body tag would stay small and fast.
    slow.replace("</body>", "<script "_ba.repeated(300000) + "</body>");
    QVERIFY(writeFile(QDir(folder.path()), u"t4v4.mht"_s, slow));

    // Three seconds keep the test short and lie far below RunTimeout, so the tool has to give up
    // by itself before runCheck does.
    const Run run = runCheck(folder.path(), {u"--time-limit"_s, u"3"_s});
    QVERIFY2(run.exitCode == 1, qPrintable(run.table));
    const QString row = rowOf(run.table, u"t4v4.mht"_s);
    QCOMPARE(statusOf(row), u"ERROR"_s);
    QVERIFY2(row.contains(u"the check gave up on it after 3 s"_s), qPrintable(row));
    // Giving up on one page must not cost the others their result.
    for (const QString &other : contentFiles()) {
        if (other != u"t4v4.mht")
            QVERIFY2(statusOf(rowOf(run.table, other)) == u"OK", qPrintable(other + u'\n' + run.table));
    }
}

// Each way of naming the parts of a page saved from a file on disk is OK;
// only a part the archive really lacks is an error.
void TestCheck::pagesSavedFromDisk()
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QVERIFY2(makeGoodFolder(dir), "could not write the content folder");
    const QColor background(0x14, 0x24, 0x5c);
    const QByteArray relative = locallySavedPage(LocalSaving::RelativeToUnixPath, background, Qt::yellow);
    // Made from the page that passes as t1v2.mht and changed in one header only, so the missing
    // picture is the sole difference between OK and ERROR.
    QByteArray lacking = relative;
    lacking.replace("Content-Location: file:///home/author/quiz%20night/q_files/image001.png",
                    "Content-Location: file:///home/author/quiz%20night/q_files/image002.png");
    // replace does nothing when the text is not found, and the page would then wrongly count as
    // lacking its picture.
    QVERIFY(lacking != relative);
    QVERIFY(writeFile(dir, u"t1v1.mht"_s, locallySavedPage(LocalSaving::DriveLetters, background, Qt::yellow))
            && writeFile(dir, u"t1v2.mht"_s, relative)
            && writeFile(dir, u"t1v3.mht"_s, locallySavedPage(LocalSaving::ContentIds, background, Qt::yellow))
            && writeFile(dir, u"t1v4.mht"_s, lacking));

    const Run run = runCheck(folder.path());
    for (const QString &file : {u"t1v1.mht"_s, u"t1v2.mht"_s, u"t1v3.mht"_s}) {
        const QString row = rowOf(run.table, file);
        QVERIFY2(statusOf(row) == u"OK" && row.contains(u"3 parts: HTML and 1 picture; the web engine shows it"),
                 qPrintable(row));
    }
    const QString row = rowOf(run.table, u"t1v4.mht"_s);
    QCOMPARE(statusOf(row), u"ERROR"_s);
    // The message must name the picture as the page writes it, relative, and not by the full file
    // address used in the archive.
    for (const QString &detail : {u"the picture \"q_files/image001.png\" asked for by part 1"_s,
                                  u"is not in the archive"_s, u"the web engine cannot show the picture"_s})
        QVERIFY2(row.contains(detail), qPrintable(QStringLiteral("no \"%1\" in\n%2").arg(detail, row)));
    QCOMPARE(run.exitCode, 1);
}

// The test opens no window itself, so an application object without a GUI is enough; QColor works
// without one.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
