// Runs trimbola-author the way an author does and opens what it wrote the way
// the game does.

#include "Fixtures.h"
#include "QuestionPageArea.h"
#include "WebEngine.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <sys/stat.h>

namespace {

// Each test starts the command-line tool as a separate process and judges it by its exit code, its
// messages and the files it leaves. Most tests about good output share a single run: initTestCase
// makes the source and runs the tool once, and the later tests read the resulting folder without
// changing it. The failure tests work differently, building a fresh temporary folder for each data
// row so that rows cannot affect one another. Line numbers expected in messages follow from the
// fixed 30-line source that gameSource builds, so a change to its layout shifts them. The folder
// tests compare snapshots taken before and after the run, and the last test rebuilds the demo and
// compares it with the stored copy.
constexpr char AuthorTool[] = TRIMBOLA_AUTHOR;
constexpr char DemoFolder[] = TRIMBOLA_DEMO_DIR;
// The picture fixtures are made in this colour and countColour looks for it in the rendered page,
// so it should stay far from the colours a question page uses itself.
constexpr QRgb PictureColour = 0xff10d020;
// In milliseconds, for one whole run of the tool; runAuthor divides it by 1000 for its message,
// giving 60 s.
constexpr int RunTimeout = 60000;
// As many errors as the command prints in full.
constexpr int ErrorShown = 20;

// runAuthor fills this by position, so the order of the fields matters: both texts are QString and
// swapping them would still compile. An exit code of -1 means that no normal exit was seen.
struct Run
{
    int exitCode = -1;
    QString errors;
    QString output;
};

// Blocks until the tool ends or the time is up. A crash, a timeout and a program that cannot start
// all come back as -1 with one and the same message, which keeps them apart from an error the tool
// reports itself: badSourceIsReported asks for a code above 0, and foldersStayWhole for an exact
// one.
Run runAuthor(const QString &source, const QString &outDir)
{
    QProcess process;
    process.start(QString::fromLatin1(AuthorTool), {source, outDir});
    if (!process.waitForFinished(RunTimeout) || process.exitStatus() != QProcess::NormalExit) {
        // The second wait lets the killed process end before the QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("trimbola-author did not finish within %1 s").arg(RunTimeout / 1000), {}};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
            QString::fromUtf8(process.readAllStandardOutput())};
}

// What the command says to the author, without the notices the web engine and
// the media system add on their own: its lines name the source, itself or the result.
QStringList messageLines(const Run &run, const QString &folder)
{
    // Errors are joined before output, so the first line returned is an error line if there is
    // one, whatever order the tool wrote the two streams in.
    QStringList lines;
    for (const QString &line : (run.errors + run.output).split(u'\n')) {
        if (line.startsWith(folder) || line.startsWith(QStringLiteral("trimbola-author: "))
            || line.startsWith(QStringLiteral("Wrote ")) || line.startsWith(QStringLiteral("... and "))) {
            lines.append(line);
        }
    }
    return lines;
}

// Five themes of five questions: theme k starts on line 6k-5 and its
// question p is on the line after the theme plus p - 1.
QByteArray gameSource()
{
    QByteArray source;
    for (int theme = 1; theme <= 5; ++theme) {
        source += "theme: Тема " + QByteArray::number(theme) + '\n';
        for (int price = 1; price <= 5; ++price) {
            source += QByteArray::number(price * 100) + ": Вопрос " + QByteArray::number(theme) + '.'
                    + QByteArray::number(price) + '\n';
        }
    }
    return source;
}

// Replaces what the file held. A short write counts as failure, but the folder must already exist,
// since none is made here.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty file, so a caller that has
// to tell them apart needs a check of its own.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString demoMusic()
{
    return QDir(QString::fromLatin1(DemoFolder)).filePath(QStringLiteral("fon.mp3"));
}

// A folder holding what every source needs besides itself: a picture and the music.
bool prepareFolder(const QString &path)
{
    return writeFile(path + QStringLiteral("/pic.png"), pngOf(PictureColour, QSize(64, 48)))
            && QFile::copy(demoMusic(), path + QStringLiteral("/fon.mp3"));
}

// Paths in a folder and what each holds. A path ending in "/" is a folder;
// "@fifo" makes a named pipe, "@link TARGET" a symbolic link, "@music" a copy
// of the demo's track and "@picture" a small PNG; anything else is the
// file's bytes.
using Entries = QMap<QString, QByteArray>;

// Stops at the first entry that fails. QMap hands the entries over sorted by path, so a link may
// be made before its target: "game.txt" comes before "out/tema.txt". That works because a symbolic
// link may point to something that does not exist yet. A relative target is resolved from the
// link's own folder.
bool makeEntries(const QString &folder, const Entries &entries)
{
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // The parent folders are made first, so an entry such as "out/tema.txt/keep.txt" turns
        // out/tema.txt into a folder without an entry for it.
        const QString path = QDir(folder).filePath(entry.key());
        const QByteArray &content = entry.value();
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        bool made = false;
        if (entry.key().endsWith(u'/'))
            made = QDir().mkpath(path);
        else if (content == "@fifo")
            made = ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
        else if (content.startsWith("@link "))
            made = QFile::link(QString::fromUtf8(content.mid(6)), path);
        else if (content == "@music")
            made = QFile::copy(demoMusic(), path);
        else if (content == "@picture")
            made = writeFile(path, pngOf(PictureColour, QSize(64, 48)));
        else
            made = writeFile(path, content);
        if (!made)
            return false;
    }
    return true;
}

// Every entry under a folder with its inode and what it holds; a pipe or a
// device is never opened.
Entries snapshot(const QString &folder)
{
    Entries entries;
    // System is needed for pipes, devices and broken links to be listed, and Hidden for dot files;
    // without them a leftover of that kind would go unnoticed. Links to folders are not followed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // lstat describes a link itself where stat would describe its target, so a link replaced
        // by a regular file with the same content shows up as a change.
        struct stat info {};
        ::lstat(QFile::encodeName(entry.filePath()).constData(), &info);
        // The inode makes a file that was replaced by an identical one count as changed. The row
        // that rewrites an earlier game relies on it: its fon.mp3 has the same bytes before and
        // after, and just the inode shows that it was put in place anew.
        QByteArray held = QByteArray::number(qulonglong(info.st_ino)) + ' ';
        if (S_ISLNK(info.st_mode))
            held += "link to " + QFile::encodeName(entry.symLinkTarget());
        else if (S_ISDIR(info.st_mode))
            held += "folder";
        else if (S_ISREG(info.st_mode))
            held += readFile(entry.filePath());
        else
            held += "special file";
        // Keys are relative to the folder, in the same form as the keys of makeEntries and the
        // paths in the "changed" column, so the three can be compared directly.
        entries.insert(QDir(folder).relativeFilePath(entry.filePath()), held);
    }
    return entries;
}

// The source as an editor set to the Cyrillic Windows code page saves it.
QByteArray windows1251(const QByteArray &utf8)
{
    // The letters from U+0410 to U+044F lie in the same order at 0xC0 to 0xFF in that code page.
    // "Т" is U+0422, so it becomes 0x422 - 0x410 + 0xC0 = 0xD2. Other characters keep their low
    // byte, which is right for ASCII but not for letters outside the range, such as "ё".
    QByteArray bytes;
    for (const QChar c : QString::fromUtf8(utf8))
        bytes += c.unicode() >= 0x410 && c.unicode() <= 0x44f ? char(c.unicode() - 0x410 + 0xc0) : char(c.unicode());
    return bytes;
}

// A folder that does not exist gives an empty list, just as an empty one does. badSourceIsReported
// accepts both after a failed run.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The complete result of a good run: 4 fixed names and 25 pages, 29 in all. It is sorted because
// writesContentFolder compares it as a list with folderEntries, which sorts by name too.
QStringList contentFileNames()
{
    QStringList names{QStringLiteral("answers.json"), QStringLiteral("fon.mp3"), QStringLiteral("host.pdf"),
                      QStringLiteral("tema.txt")};
    for (int theme = 1; theme <= 5; ++theme) {
        for (int question = 1; question <= 5; ++question)
            names.append(QStringLiteral("t%1v%2.mht").arg(theme).arg(question));
    }
    names.sort();
    return names;
}

// The music can be left out for runs in which OUTDIR's own fon.mp3 has to stay as it is, and for
// an earlier game whose music is made separately.
QStringList contentPaths(const QString &folder, bool withMusic = true)
{
    QStringList paths;
    for (const QString &name : contentFileNames()) {
        if (withMusic || name != u"fon.mp3")
            paths.append(folder + u'/' + name);
    }
    return paths;
}

// Counts the pixels whose red, green and blue each differ from the colour by at most 11, so that
// slight shifts from scaling or colour handling in the web engine do not matter.
int countColour(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qRed(pixel) - qRed(colour)) < 12 && qAbs(qGreen(pixel) - qGreen(colour)) < 12
                && qAbs(qBlue(pixel) - qBlue(colour)) < 12) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase before the
// others, and takes the rows for a test from the slot with the same name and "_data" added.
class TestAuthor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesContentFolder();
    void writesTheHostsNotesAndSheet();
    void archiveIsMultipartRelated();
    void pageShowsQuestionAndPicture();
    void badSourceIsReported_data();
    void badSourceIsReported();
    void foldersStayWhole_data();
    void foldersStayWhole();
    void demoIsCurrent();

private:
    // A member and not a local of initTestCase, because the folder is deleted with its object and
    // the later tests still read the source's files and the result in it.
    QTemporaryDir folder_;
    QString out_;
    Run run_;
};

// If a check fails here, Qt Test skips the other tests. The tool's exit code is not checked here
// but at the start of each test that uses the run, so a failed run is reported with the tool's own
// errors.
void TestAuthor::initTestCase()
{
    QVERIFY2(QFile::exists(QString::fromLatin1(AuthorTool)), AuthorTool);
    QVERIFY(folder_.isValid());
    QVERIFY(prepareFolder(folder_.path()));
    // Question 1.1 gets everything a question can have in these tests: text over several lines
    // with an empty one between, a picture, and two answer lines, one with a Russian keyword and
    // one with markup that must come through as plain text. The other 24 questions stay bare, for
    // contrast.
    const QByteArray source = QByteArray(gameSource())
            .replace("100: Вопрос 1.1\n", "100: Вопрос 1.1\nВторая строка\n\nВторой абзац\npicture: pic.png\n"
                                           "ответ: Италия\nanswer: <b>or</b> Italy\n")
            .prepend("# An author's note\nmusic: fon.mp3\n");
    const QString sourcePath = folder_.filePath(QStringLiteral("game.txt"));
    QVERIFY(writeFile(sourcePath, source));
    // A folder in a folder that does not exist yet: both are made.
    out_ = folder_.filePath(QStringLiteral("made/out"));
    run_ = runAuthor(sourcePath, out_);
}

void TestAuthor::writesContentFolder()
{
    QVERIFY2(run_.exitCode == 0, qPrintable(run_.errors));
    QCOMPARE(folderEntries(out_), contentFileNames());
    // The source has bare line feeds and no byte order mark, while tema.txt must have the mark and
    // CRLF line ends, so a plain copy of the theme names would fail.
    QCOMPARE(readFile(out_ + QStringLiteral("/tema.txt")),
             QByteArray("\xef\xbb\xbf"
                        "Тема 1\r\nТема 2\r\nТема 3\r\nТема 4\r\nТема 5\r\n"));
    QCOMPARE(readFile(out_ + QStringLiteral("/fon.mp3")), readFile(folder_.filePath(QStringLiteral("fon.mp3"))));
}

void TestAuthor::writesTheHostsNotesAndSheet()
{
    QVERIFY2(run_.exitCode == 0, qPrintable(run_.errors));
    const QJsonObject notes = QJsonDocument::fromJson(readFile(out_ + QStringLiteral("/answers.json"))).object();
    // Broken JSON or a missing key would give 0 here, so this also shows that the file was parsed.
    QCOMPARE(notes.value(QStringLiteral("trimbola-answers")).toInt(), 1);
    const QJsonArray themes = notes.value(QStringLiteral("themes")).toArray();
    QCOMPARE(themes.size(), 5);
    QCOMPARE(themes.at(4).toObject().value(QStringLiteral("theme")).toString(), QStringLiteral("Тема 5"));
    const QJsonArray first = themes.at(0).toObject().value(QStringLiteral("questions")).toArray();
    QCOMPARE(first.size(), 5);
    // Whole objects are compared, so an extra key fails as well. The picture line must not leak
    // into the text, the empty line between paragraphs must stay, and the two answer lines are
    // joined by a line feed.
    QCOMPARE(first.at(0).toObject(), (QJsonObject{{QStringLiteral("price"), 100},
                                                  {QStringLiteral("text"), QStringLiteral("Вопрос 1.1\nВторая строка\n\nВторой абзац")},
                                                  {QStringLiteral("answer"), QStringLiteral("Италия\n<b>or</b> Italy")}}));
    // A question without an answer line still has the key, with an empty string.
    QCOMPARE(first.at(4).toObject(), (QJsonObject{{QStringLiteral("price"), 500},
                                                  {QStringLiteral("text"), QStringLiteral("Вопрос 1.5")},
                                                  {QStringLiteral("answer"), QString()}}));

    // A PDF of A4 pages (595 x 842 points), printed by the web engine.
    const QByteArray sheet = readFile(out_ + QStringLiteral("/host.pdf"));
    QVERIFY2(sheet.startsWith("%PDF-"), sheet.left(20).constData());
    // The page size may be written in either of two forms, exact or rounded. The search works on
    // the raw bytes, so it depends on the page entry being stored uncompressed.
    QVERIFY2(sheet.contains("/MediaBox [0 0 594.95996 841.91998]") || sheet.contains("/MediaBox [0 0 595 842]"),
             qPrintable(QString::fromLatin1(sheet.mid(sheet.indexOf("/MediaBox"), 40))));
}

void TestAuthor::archiveIsMultipartRelated()
{
    QVERIFY2(run_.exitCode == 0, qPrintable(run_.errors));
    const QByteArray archive = readFile(out_ + QStringLiteral("/t1v1.mht"));
    QVERIFY(!archive.isEmpty());
    // Together the two comparisons prove that there is no lone line feed and no lone carriage
    // return: each count can equal that of the pairs only if every such character belongs to a
    // pair.
    QCOMPARE(archive.count('\n'), archive.count("\r\n"));
    QCOMPARE(archive.count('\r'), archive.count("\r\n"));

    const qsizetype headerEnd = archive.indexOf("\r\n\r\n");
    QVERIFY(headerEnd > 0);
    const QByteArray header = archive.left(headerEnd);
    QVERIFY2(header.contains("Content-Type: multipart/related;"), header.constData());
    QVERIFY2(header.contains("type=\"text/html\""), header.constData());
    const QRegularExpressionMatch boundary =
            QRegularExpression(QStringLiteral("boundary=\"([^\"]+)\"")).match(QString::fromLatin1(header));
    QVERIFY(boundary.hasMatch());

    // In MIME the line break before a boundary line belongs to the delimiter and not to the part
    // above it, so it is included here and stays out of the parts.
    const QByteArray delimiter = "\r\n--" + boundary.captured(1).toLatin1();
    QVERIFY2(archive.contains(delimiter + "--\r\n"), "the archive is not closed");
    QList<QByteArray> parts;
    // A part runs from after one delimiter and its line break (the + 2) to the start of the next.
    // With a 10-byte delimiter at 100 and the next at 150, the part starts at 112 and has 38
    // bytes. The closing delimiter has no successor and ends the loop, so two parts need three
    // delimiters.
    for (qsizetype at = archive.indexOf(delimiter); at >= 0;) {
        const qsizetype next = archive.indexOf(delimiter, at + delimiter.size());
        if (next < 0)
            break;
        parts.append(archive.mid(at + delimiter.size() + 2, next - at - delimiter.size() - 2));
        at = next;
    }
    QCOMPARE(parts.size(), 2);
    QVERIFY2(parts.at(0).startsWith("Content-Type: text/html"), parts.at(0).left(200).constData());

    const QByteArray &picture = parts.at(1);
    const qsizetype bodyAt = picture.indexOf("\r\n\r\n");
    const QByteArray pictureHeader = picture.left(bodyAt);
    QVERIFY2(pictureHeader.contains("Content-Type: image/png"), pictureHeader.constData());
    QVERIFY2(pictureHeader.contains("Content-Transfer-Encoding: base64"), pictureHeader.constData());
    QVERIFY2(QRegularExpression(QStringLiteral("Content-Location: \\w+://\\S+"))
                     .match(QString::fromLatin1(pictureHeader)).hasMatch(),
             pictureHeader.constData());
    // The 4 skips the empty line after the headers. fromBase64 ignores characters outside its
    // alphabet, so the line breaks within the encoded body do no harm.
    QCOMPARE(QByteArray::fromBase64(picture.mid(bodyAt + 4)), readFile(folder_.filePath(QStringLiteral("pic.png"))));
}

void TestAuthor::pageShowsQuestionAndPicture()
{
    QVERIFY2(run_.exitCode == 0, qPrintable(run_.errors));
    // The page must carry its own picture: the game's folder has no other copy.
    QTemporaryDir elsewhere;
    const QString page = elsewhere.filePath(QStringLiteral("t1v1.mht"));
    QVERIFY(QFile::copy(out_ + QStringLiteral("/t1v1.mht"), page));

    QWebEngineView view;
    view.resize(game::QuestionPageArea.width, game::QuestionPageArea.height);
    view.show();
    // The spy is set up before the load starts, so the signal cannot be missed.
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(page));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());

    QString text;
    // The result arrives later through the callback, so the text is still empty when this call
    // returns; QTRY_VERIFY below runs the event loop until it is there.
    view.page()->runJavaScript(QStringLiteral("document.body.innerText"), QWebEngineScript::ApplicationWorld,
                               [&text](const QVariant &result) { text = result.toString(); });
    QTRY_VERIFY(!text.isEmpty());
    for (const QString &shown : {QStringLiteral("Тема 1"), QStringLiteral("Вопрос 1.1\nВторая строка"),
                                 QStringLiteral("Второй абзац")}) {
        QVERIFY2(text.contains(shown), qPrintable(text));
    }
    // A finished load does not mean a finished paint, so the view is grabbed again until the
    // picture appears or 10 s pass. The PNG has 64 * 48 = 3072 pixels, so at one device pixel per
    // page pixel more than 10000 means that the page shows it enlarged.
    QTRY_VERIFY_WITH_TIMEOUT(countColour(view.grab().toImage(), PictureColour) > 10000, 10000);
}

void TestAuthor::badSourceIsReported_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("line");

    const QByteArray game = gameSource();
    // With the fifth theme cut off, 24 lines remain, and the error is expected on the last of them
    // because no line of its own is at fault.
    QTest::newRow("four themes") << game.left(game.indexOf("theme: Тема 5")) << 24;
    QTest::newRow("sixth theme") << game + "theme: Лишняя\n" << 31;
    QTest::newRow("sixth question") << QByteArray(game).replace("500: Вопрос 2.5\n", "500: Вопрос 2.5\n600: Лишний\n")
                                    << 13;
    QTest::newRow("price out of order") << QByteArray(game).replace("300: Вопрос 1.3", "400: Вопрос 1.3") << 4;
    QTest::newRow("question before any theme") << "100: Вопрос\n" + game << 1;
    QTest::newRow("text outside a question") << QByteArray(game).replace("theme: Тема 2\n", "theme: Тема 2\nТекст\n")
                                             << 8;
    QTest::newRow("empty question") << QByteArray(game).replace("200: Вопрос 4.2", "200:") << 21;
    QTest::newRow("missing picture")
            << QByteArray(game).replace("100: Вопрос 3.1\n", "100: Вопрос 3.1\npicture: nowhere.png\n") << 15;
    // The file exists but holds music, so this tests the content and not the name. It also uses
    // the Russian keyword for a picture.
    QTest::newRow("not a picture")
            << QByteArray(game).replace("100: Вопрос 3.1\n", "100: Вопрос 3.1\nкартинка: fon.mp3\n") << 15;
    QTest::newRow("second picture")
            << QByteArray(game).replace("100: Вопрос 3.1\n", "100: Вопрос 3.1\npicture: pic.png\npicture: pic.png\n")
            << 16;
    QTest::newRow("missing music") << game + "music: nowhere.mp3\n" << 31;
    QTest::newRow("not UTF-8") << QByteArray(game).replace("Вопрос 5.5", "\xc0\xff") << 30;
    // The test writes no file at all for an empty source, so the tool is given a path that does
    // not exist.
    QTest::newRow("unreadable file") << QByteArray() << 1;
}

void TestAuthor::badSourceIsReported()
{
    QFETCH(QByteArray, source);
    QFETCH(int, line);

    QTemporaryDir folder;
    QVERIFY(prepareFolder(folder.path()));
    const QString sourcePath = folder.filePath(QStringLiteral("game.txt"));
    if (!source.isEmpty())
        QVERIFY(writeFile(sourcePath, source));
    const QString out = folder.filePath(QStringLiteral("out"));

    const Run run = runAuthor(sourcePath, out);
    QVERIFY2(run.exitCode > 0, qPrintable(run.errors));
    const QString where = sourcePath + u':' + QString::number(line) + QStringLiteral(": ");
    QVERIFY2(run.errors.contains(where), qPrintable(QStringLiteral("expected %1 in:\n%2").arg(where, run.errors)));
    QVERIFY2(folderEntries(out).isEmpty(), qPrintable(folderEntries(out).join(u' ')));
}

void TestAuthor::foldersStayWhole_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstLine"); // %1 stands for the test's folder
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("changed");

    const QByteArray game = gameSource();
    const auto withPicture = [&game](const QByteArray &file) {
        return QByteArray(game).replace("100: Вопрос 3.1\n", "100: Вопрос 3.1\npicture: " + file + '\n');
    };
    const QString out = QStringLiteral("out");
    const QString wrote = QStringLiteral("Wrote %1/out: tema.txt, 25 pages, fon.mp3, answers.json, host.pdf");
    // The arg call with two values fills both places in one pass, so a "%1" inside the inserted
    // path is left alone. It is filled with the test's folder later, in foldersStayWhole.
    const QString replaced = QStringLiteral(" would be replaced by %1, which this command writes; "
                                            "rename the %2 or write into another folder");
    Entries earlierGame{{"game.txt", game}, {"out/notes.txt", "the author's own notes"},
                        {"out/tema.txt", "earlier themes"}, {"out/fon.mp3", "@music"}};
    for (const QString &page : contentPaths(out, false))
        earlierGame.insert(page, "earlier page");
    // The same earlier game, but with a folder where the file tema.txt has to go. That makes the
    // run fail late, when other files have already been put in place, and so tests that they are
    // restored.
    Entries folderInTheWay = earlierGame;
    folderInTheWay.remove("out/tema.txt");
    folderInTheWay.insert("out/tema.txt/keep.txt", "kept");

    QTest::newRow("source named like an output")
            << Entries{{"out/tema.txt", game}, {"out/fon.mp3", "@music"}} << "out/tema.txt" << out << 1
            << "%1/out/tema.txt:1: the source %1/out/tema.txt" + replaced.arg("%1/out/tema.txt", "source") << 1
            << QStringList();
    QTest::newRow("source a link to an output")
            << Entries{{"out/tema.txt", game}, {"game.txt", "@link out/tema.txt"}} << "game.txt" << out << 1
            << "%1/game.txt:1: the source %1/game.txt" + replaced.arg("%1/out/tema.txt", "source") << 1
            << QStringList();
    QTest::newRow("picture named like a page in OUTDIR")
            << Entries{{"game.txt", withPicture("out/t1v1.mht")}, {"out/t1v1.mht", "@picture"}} << "game.txt" << out
            << 1 << "%1/game.txt:15: the picture %1/out/t1v1.mht" + replaced.arg("%1/out/t1v1.mht", "picture") << 1
            << QStringList();
    // The source lies in OUTDIR and has no music line, so the fon.mp3 beside it is at once the
    // music and the output. It is missing from the changed paths, which means that even its inode
    // must stay the same.
    QTest::newRow("music OUTDIR's own fon.mp3")
            << Entries{{"out/game.txt", game}, {"out/fon.mp3", "@music"}} << "out/game.txt" << out << 0 << wrote << 1
            << contentPaths(out, false);
    QTest::newRow("earlier game rewritten") << earlierGame << "game.txt" << out << 0 << wrote << 1
                                            << contentPaths(out);
    // tema.txt is put in place last, after the pages and the music.
    QTest::newRow("OUTDIR holding a folder tema.txt")
            << folderInTheWay << "game.txt" << out << 1
            << "trimbola-author: cannot put tema.txt into %1/out: Is a directory; the folder is left as it was" << 1
            << QStringList();
    QTest::newRow("OUTDIR a file")
            << Entries{{"game.txt", game}, {"out", "a file"}} << "game.txt" << out << 1
            << "trimbola-author: cannot create the folder %1/out: File exists" << 1 << QStringList();
    // The file starts with a PNG signature but holds no image, so the failure is reported for the
    // finished page. None of new, new/deep and new/deep/out may remain, since any new path not
    // listed as changed fails the test.
    QTest::newRow("page check failing in folders still to be made")
            << Entries{{"game.txt", withPicture("bad.png")}, {"bad.png", "\x89PNG\r\n\x1a\n but no picture"}}
            << "game.txt" << "new/deep/out" << 1 << "%1/game.txt:15: the picture of t3v1.mht cannot be shown" << 1
            << QStringList();
    // Opening a pipe that nobody writes to would block, so a tool that opened the source before
    // checking its kind would run into the time limit.
    QTest::newRow("source a pipe") << Entries{{"game.txt", "@fifo"}} << "game.txt" << out << 1
                                   << "%1/game.txt:1: the source is not a regular file" << 1 << QStringList();
    QTest::newRow("picture a pipe") << Entries{{"game.txt", withPicture("pipe.png")}, {"pipe.png", "@fifo"}}
                                    << "game.txt" << out << 1
                                    << "%1/game.txt:15: the picture %1/pipe.png is not a regular file" << 1
                                    << QStringList();
    QTest::newRow("picture a device")
            << Entries{{"game.txt", withPicture("null.png")}, {"null.png", "@link /dev/null"}} << "game.txt" << out
            << 1 << "%1/game.txt:15: the picture %1/null.png is not a regular file" << 1 << QStringList();
    QTest::newRow("picture a folder") << Entries{{"game.txt", withPicture("pictures")}, {"pictures/", {}}}
                                      << "game.txt" << out << 1
                                      << "%1/game.txt:15: the picture %1/pictures is a folder" << 1 << QStringList();
    QTest::newRow("text as music")
            << Entries{{"game.txt", game + "music: notes.txt\n"}, {"notes.txt", "not music\n"}} << "game.txt" << out
            << 1
            << "%1/game.txt:31: the game's player cannot open the music %1/notes.txt: Could not determine type of stream."
            << 1 << QStringList();
    // Each added line is an error of its own: 20 are printed, and one closing line counts the
    // other 1000000 - 20 = 999980, which makes 21 lines.
    QTest::newRow("a million bad lines")
            << Entries{{"game.txt", game + QByteArray("theme: Лишняя\n").repeated(1000000)}} << "game.txt" << out
            << 1 << "%1/game.txt:31: a sixth theme «Лишняя»; a game has five themes" << ErrorShown + 1
            << QStringList();
    QTest::newRow("Windows-1251 source")
            << Entries{{"game.txt", windows1251(game)}} << "game.txt" << out << 1
            << "%1/game.txt:1: this is the first line that is not UTF-8 text; save the file as UTF-8" << 1
            << QStringList();
}

// Whatever goes wrong, nothing the author had is lost and OUTDIR holds either
// all of the new game or none of it.
void TestAuthor::foldersStayWhole()
{
    QFETCH(Entries, entries);
    QFETCH(QString, source);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);
    QFETCH(int, lineCount);
    QFETCH(QStringList, changed);

    QTemporaryDir folder;
    QVERIFY(prepareFolder(folder.path()));
    QVERIFY(makeEntries(folder.path(), entries));
    // Taken after all the fixtures are in place and right before the run, so any difference later
    // comes from the tool.
    const Entries before = snapshot(folder.path());

    const Run run = runAuthor(folder.filePath(source), folder.filePath(out));
    const QStringList lines = messageLines(run, folder.path());
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors + run.output));
    QVERIFY2(!lines.isEmpty(), qPrintable(run.errors + run.output));
    QCOMPARE(lines.first(), firstLine.arg(folder.path()));
    QCOMPARE(lines.size(), lineCount);
    // The row with a million errors is the one row that expects more than one line, which is why
    // its count can be fixed here.
    if (lineCount > 1)
        QCOMPARE(lines.last(), QStringLiteral("... and 999980 more errors"));

    const Entries after = snapshot(folder.path());
    // Three passes cover all cases: what was there is unchanged unless listed, what is new is
    // listed, and what is listed really differs. A path missing from a snapshot reads as empty
    // there, so a deleted file fails the first pass, and a listed file that was never made fails
    // the last.
    for (auto entry = before.begin(); entry != before.end(); ++entry) {
        if (!changed.contains(entry.key()))
            QVERIFY2(after.value(entry.key()) == entry.value(), qPrintable(entry.key() + QStringLiteral(" changed")));
    }
    for (auto entry = after.begin(); entry != after.end(); ++entry) {
        if (!before.contains(entry.key()))
            QVERIFY2(changed.contains(entry.key()), qPrintable(entry.key() + QStringLiteral(" was added")));
    }
    for (const QString &path : changed)
        QVERIFY2(after.value(path) != before.value(path), qPrintable(path + QStringLiteral(" was not written")));
}

void TestAuthor::demoIsCurrent()
{
    // The pages are a pure function of the source and its pictures, so the
    // committed ones must come out byte for byte; scripts/author-demo refreshes them.
    const QDir demo(QString::fromLatin1(DemoFolder));
    // This folder exists already and is empty, unlike the OUTDIR of the shared run, which the tool
    // has to make itself.
    QTemporaryDir out;
    const Run run = runAuthor(demo.filePath(QStringLiteral("source/game.txt")), out.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    for (const QString &name : contentFileNames()) {
        // The sheet carries the time it was printed.
        if (name == u"host.pdf")
            continue;
        QVERIFY2(readFile(out.filePath(name)) == readFile(demo.filePath(name)),
                 qPrintable(name + QStringLiteral(" differs from what demo/source/game.txt makes; "
                                                  "run scripts/author-demo")));
    }
}

int main(int argc, char *argv[])
{
    // Called before the QApplication is made, as Qt's web engine needs part of its setup done
    // before the application object exists.
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestAuthor test;
    // The number of failed tests becomes the exit code, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_author.moc"
