/*
 * Runs text loading, code page choice, open failures, index bounds and integer conversion against
 * fixed tables of input and expected result. For the loading rows, bytes go into a file in a
 * temporary folder, LC_ALL names the locale that decides how unmarked bytes are read, and the
 * loaded list is compared line by line; the same bytes then pass through the decoder in small
 * pieces and have to give the same lines. The environment and the current directory belong to the
 * whole process, so tests that change them put them back before a check can return early.
 */
#include "SysUtils.h"
#include "TStringList.h"
#include "TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes each UTF-16 code unit as two bytes and adds no byte order mark, so callers put their own
// in front. "Д" is U+0414: 14 04 in little-endian order, 04 14 in big-endian.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (QChar c : text) {
        // The explicit length of 1 in the next line keeps zero bytes: the high byte of "a" is 00,
        // and without a length it would be read as the end of a string.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

// Goes through Count and Strings as a user of the list would, so a wrong count shows up as missing
// lines or as an index exception.
QStringList linesOf(const TStringList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Strings(i);
    return lines;
}

// A socket file that nothing serves.
bool makeSocket(const QString &path)
{
    // Zeroed first, so that whatever follows the copied name in sun_path is NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Equality is refused too, since the terminating NUL needs a byte of its own: with the 108
    // bytes Linux gives sun_path, the longest name is 107.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    qstrcpy(address.sun_path, name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind is what creates the file. Closing the descriptor afterwards does not remove it, which
    // leaves the socket on disk with no one listening.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

// Qt Test runs the private slots in the order declared, feeding a test from the slot of the same
// name ending in _data. write is kept out of the slots so that it isn't taken for a test.
class TestStringList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reads_data();
    void reads();
    void codePageFromLocale_data();
    void codePageFromLocale();
    void missingFile();
    void notAFile_data();
    void notAFile();
    void indexPastTheEnd();
    void scoreTexts_data();
    void scoreTexts();
    void notAnInteger_data();
    void notAnInteger();

private:
    QString write(const QByteArray &bytes);
    // Shared by all tests and removed with its contents when the test object goes.
    QTemporaryDir dir_;
};

void TestStringList::initTestCase()
{
    // A failure here makes Qt Test skip the tests, which could not write their fixtures.
    QVERIFY(dir_.isValid());
}

void TestStringList::cleanup()
{
    // Runs after every row, also when a check has returned early, so that one row's locale does
    // not decide the code page of a later test.
    qunsetenv("LC_ALL");
}

// Reuses one file name, and opening for writing empties it: a second call replaces the first
// fixture. The bytes are flushed when the QFile is destroyed on return, before the caller reads
// them. Failure aborts the run, as the Qt Test checks can't return from a function that gives a
// value.
QString TestStringList::write(const QByteArray &bytes)
{
    QFile file(dir_.filePath("tema.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return file.fileName();
}

void TestStringList::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("lines");

    const QString ru = "ru_RU.UTF-8";
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray cyrillicUtf8 = QString("Да\r\nНет").toUtf8();
    const QStringList cyrillic{"Да", "Нет"};

    QTest::newRow("UTF-8 mark") << mark + cyrillicUtf8 << "C" << cyrillic;
    QTest::newRow("UTF-16 LE mark") << "\xFF\xFE" + utf16("Да\r\nНет", false) << "C" << cyrillic;
    QTest::newRow("UTF-16 BE mark") << "\xFE\xFF" + utf16("Да\r\nНет", true) << "C" << cyrillic;
    // "ab" is 61 00 62 00; the lone 63 after it is half a code unit and gives no character.
    QTest::newRow("odd UTF-16 byte dropped") << "\xFF\xFE" + utf16("ab", false) + "c" << "C" << QStringList{"ab"};
    QTest::newRow("Windows-1251 under Russian") << QByteArray("\xC4\xE0\r\n\xCD\xE5\xF2") << ru << cyrillic;
    // Without a mark, UTF-8 is not guessed at. "Д" is D0 94, which code page 1251 reads as "Р" and
    // a closing quote.
    QTest::newRow("unmarked UTF-8 under Russian") << cyrillicUtf8 << ru << QStringList{"Р”Р°", "РќРµС‚"};
    // The same bytes under 1252. "Н" is D0 9D, and 9D has no character there, so it comes through
    // as U+009D.
    QTest::newRow("unmarked UTF-8 under C") << cyrillicUtf8 << "C" << QStringList{"Ð”Ð°", "Ð\u009DÐµÑ‚"};
    QTest::newRow("undefined 1252 byte passes") << QByteArray("a\x81z") << "C" << QStringList{"a\u0081z"};
    // In 1258 the byte CC is a combining grave accent, so "a" followed by it has to come out as
    // the single character U+00E0. The final "i" has no byte after it that could be an accent, and
    // still has to be given out.
    QTest::newRow("1258 accent joins, last letter kept") << QByteArray("Ha\xCC\r\nNoi") << "vi_VN.UTF-8" << QStringList{"H\u00E0", "Noi"};
    QTest::newRow("undefined 1258 byte in its place") << QByteArray("a\x81z") << "vi_VN.UTF-8" << QStringList{"a\u0081z"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "C" << QStringList{"a", "b"};
    QTest::newRow("LF") << QByteArray("a\nb\n") << "C" << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << "C" << QStringList{"a", "b"};
    // CR LF counts as one line end, but in the reverse order each character ends a line, with an
    // empty line between them.
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << "C" << QStringList{"a", "", "b"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << "C" << QStringList{"a", "b"};
    // A line end closes a line and does not open another: four line ends give four lines, the last
    // of them empty.
    QTest::newRow("empty lines inside kept") << QByteArray("a\r\n\r\nb\r\n\r\n") << "C" << QStringList{"a", "", "b", ""};
    QTest::newRow("spaces kept") << QByteArray("  a \r\n\tb\t") << "C" << QStringList{"  a ", "\tb\t"};
    // The NUL is joined on as an array with a length, because a plain literal would be cut there.
    QTest::newRow("NUL ends the text") << QByteArray("a\r\nb", 4) + QByteArray(1, '\0') + "c\r\nd" << "C" << QStringList{"a", "b"};
    // C3 needs a continuation byte and 28 is "(". One bad sequence empties the whole result, the
    // valid "ok" lines included.
    QTest::newRow("invalid UTF-8 after mark") << mark + "ok\r\n\xC3\x28\r\nok" << "C" << QStringList{};
    QTest::newRow("UTF-8 cut inside a letter") << mark + QByteArray("ok\xD0") << "C" << QStringList{};
    // ED A0 80 would encode U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("surrogate in UTF-8") << mark + QByteArray("\xED\xA0\x80") << "C" << QStringList{};
    QTest::newRow("seven lines") << QByteArray("1\n2\n3\n4\n5\n6\n7\n") << "C" << QStringList{"1", "2", "3", "4", "5", "6", "7"};
    QStringList many;
    QByteArray manyBytes;
    for (int line = 0; line < 300; ++line) {
        many << (line % 7 == 0 ? QString() : QString::number(line));
        manyBytes += many.back().toLatin1() + (line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r");
    }
    QTest::newRow("300 lines, empty ones among them") << manyBytes << "C" << many;
    // One, two, three and four bytes to a character, so the piecewise pass cuts inside each
    // length.
    QTest::newRow("UTF-8 of every length") << mark + "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" << "C" << QStringList{"aé€😀"};
    QTest::newRow("UTF-8 continuations without a lead") << mark + "ok\x80\x80\x80\x80\x80" << "C" << QStringList{};
    QTest::newRow("UTF-8 cut inside a long letter") << mark + "ok\xF0\x9F\x98" << "C" << QStringList{};
    // No bytes means no lines, not one empty line; the same holds for a mark with nothing after
    // it.
    QTest::newRow("empty file") << QByteArray() << "C" << QStringList{};
    QTest::newRow("mark alone") << mark << "C" << QStringList{};
    // One mark is taken off the start; the next is kept as the character U+FEFF.
    QTest::newRow("second UTF-8 mark is text") << mark + mark + "a" << "C" << QStringList{QStringLiteral("\uFEFFa")};
}

void TestStringList::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, locale);
    QFETCH(QStringList, lines);

    // Set before loading and left set for the decoders below, which have to arrive at the same
    // code page for unmarked bytes.
    qputenv("LC_ALL", locale.toLatin1());
    const QString path = write(bytes);
    TStringList list;
    list.LoadFromFile(path);
    QCOMPARE(linesOf(list), lines);

    // A file is read a piece at a time: a character cut between two pieces
    // reads as a whole one.
    for (qsizetype pieceBytes = 1; pieceBytes <= 4; ++pieceBytes) {
        // A new decoder for each piece size, as it carries unfinished characters over between
        // calls. Five bytes in pieces of 2 arrive as 2, 2 and 1; an empty file reaches Finish with
        // no Add at all.
        TextDecoder decoder;
        for (qsizetype at = 0; at < bytes.size(); at += pieceBytes)
            decoder.Add(QByteArrayView(bytes).sliced(at, std::min(pieceBytes, bytes.size() - at)));
        TStringList pieces;
        pieces.SetText(decoder.Finish().text);
        QVERIFY2(linesOf(pieces) == lines, qPrintable(QString("in pieces of %1 bytes: %2").arg(pieceBytes).arg(linesOf(pieces).join('|'))));
    }
}

void TestStringList::codePageFromLocale_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcCtype");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("codePage");
    // An empty value is put in the environment as an empty variable, not taken out of it, so these
    // rows also check that an empty LC_ALL or LC_CTYPE gives way to the next variable.
    QTest::newRow("Russian LANG") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << 1251;
    // The three variables point to three different code pages, so the result shows which one was
    // used.
    QTest::newRow("LC_ALL wins") << QByteArray("pl_PL.UTF-8") << QByteArray("ru_RU") << QByteArray("el_GR") << 1250;
    QTest::newRow("LC_CTYPE before LANG") << QByteArray() << QByteArray("tr_TR") << QByteArray("ru_RU") << 1254;
    QTest::newRow("Ukrainian") << QByteArray("uk_UA.UTF-8") << QByteArray() << QByteArray() << 1251;
    // The part after @ has to count: 1250 is a Latin code page, while Cyrillic uses 1251.
    QTest::newRow("Serbian Latin") << QByteArray("sr_RS@latin") << QByteArray() << QByteArray() << 1250;
    QTest::newRow("Greek") << QByteArray("el_GR.UTF-8") << QByteArray() << QByteArray() << 1253;
    QTest::newRow("Hebrew") << QByteArray("he_IL") << QByteArray() << QByteArray() << 1255;
    QTest::newRow("Persian") << QByteArray("fa_IR") << QByteArray() << QByteArray() << 1256;
    QTest::newRow("Lithuanian") << QByteArray("lt_LT") << QByteArray() << QByteArray() << 1257;
    QTest::newRow("Vietnamese") << QByteArray("vi_VN") << QByteArray() << QByteArray() << 1258;
    QTest::newRow("Thai") << QByteArray("th_TH.UTF-8") << QByteArray() << QByteArray() << 874;
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << QByteArray() << QByteArray() << 1252;
    QTest::newRow("POSIX") << QByteArray("POSIX") << QByteArray() << QByteArray() << 1252;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << 1252;
}

void TestStringList::codePageFromLocale()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcCtype);
    QFETCH(QByteArray, lang);
    QFETCH(int, codePage);
    // cleanup sees to LC_ALL alone, so these two are kept here.
    const QByteArray savedCtype = qgetenv("LC_CTYPE"), savedLang = qgetenv("LANG");
    qputenv("LC_ALL", lcAll);
    qputenv("LC_CTYPE", lcCtype);
    qputenv("LANG", lang);
    const int got = AnsiCodePage();
    qputenv("LC_CTYPE", savedCtype);
    qputenv("LANG", savedLang);
    // Compared after the environment is put back, because a failed comparison leaves the function
    // at once.
    QCOMPARE(got, codePage);
}

void TestStringList::missingFile()
{
    const QString saved = QDir::currentPath();
    // A relative name is opened from here, and the message has to give it as an absolute path
    // under this folder.
    QVERIFY(QDir::setCurrent(dir_.path()));
    TStringList list;
    try {
        list.LoadFromFile("nowhere/tema.txt");
        // Both ways out restore the directory before a check that may return.
        QDir::setCurrent(saved);
        QFAIL("a missing file was read");
    } catch (const EFOpenError &error) {
        QDir::setCurrent(saved);
        QCOMPARE(error.Message(), QString("Cannot open file \"%1/nowhere/tema.txt\". No such file or directory").arg(dir_.path()));
        QCOMPARE(error.ClassName(), QString("EFOpenError"));
    }
}

// Nothing but a regular file is opened for reading: a pipe without a writer
// would hold the game, a device may never end.
void TestStringList::notAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder" << "Is a directory";
    QTest::newRow("named pipe") << "pipe" << "Is a named pipe";
    QTest::newRow("link to a device") << "device" << "Is a device";
    QTest::newRow("socket") << "socket" << "Is a socket";
    QTest::newRow("link to a pipe") << "link to pipe" << "Is a named pipe";
}

void TestStringList::notAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = dir_.filePath(kind + ".txt");
    const QString pipe = dir_.filePath(kind + ".pipe");
    // For "pipe" the FIFO is the opened path itself; for "link to pipe" it lies beside it, under
    // .pipe, and the path is a link to it.
    const QByteArray pipeName = QFile::encodeName(kind == "pipe" ? path : pipe);
    if (kind == "folder")
        QVERIFY(QDir(dir_.path()).mkpath(path));
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/null", path));
    else if (kind == "socket")
        QVERIFY(makeSocket(path));
    if (kind.contains("pipe"))
        QCOMPARE(::mkfifo(pipeName.constData(), 0600), 0);
    if (kind == "link to pipe")
        QVERIFY(QFile::link(pipe, path));

    // A read held on the pipe is let go after the deadline, by a writer that
    // comes and goes at once.
    constexpr auto Deadline = std::chrono::seconds(10);
    std::atomic<bool> done = false, heldOn = false;
    std::thread watchdog;
    if (kind.contains("pipe")) {
        // Sleeps in steps of 10 ms so that a finished read ends the wait early.
        watchdog = std::thread([&] {
            for (auto waited = std::chrono::milliseconds(0); waited < Deadline && !done; waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done)
                return;
            heldOn = true;
            // With O_NONBLOCK this open fails at once if no reader holds the pipe, so the watchdog
            // can't get stuck itself. If one does, opening and closing wakes it with an end of
            // file.
            const int fd = ::open(pipeName.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // Stays empty if nothing is thrown, which then fails the comparison of messages.
    QString message;
    try {
        TStringList list;
        list.LoadFromFile(path);
    } catch (const EFOpenError &error) {
        message = error.Message();
    }
    // The thread is stopped and joined before any check: a check that returned with it still
    // joinable would end the program, and the thread uses this function's locals.
    done = true;
    if (watchdog.joinable())
        watchdog.join();
    QVERIFY2(!heldOn, "the read waited on the pipe for 10 s");
    QCOMPARE(message, QString("Cannot open file \"%1\". %2").arg(path, reason));
}

void TestStringList::indexPastTheEnd()
{
    TStringList list;
    list.LoadFromFile(write("one\r\ntwo\r\n"));
    // The last valid index is one below the count: of two lines, 1 is read and 2 throws.
    QCOMPARE(list.Strings(1), QString("two"));
    try {
        list.Strings(2);
        QFAIL("read past the end");
    } catch (const EStringListError &error) {
        QCOMPARE(error.Message(), QString("List index out of bounds (2)"));
    }
    TStringList empty;
    QVERIFY_THROWS_EXCEPTION(EStringListError, empty.Strings(0));
}

void TestStringList::scoreTexts_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("positive") << 1200 << "1200";
    QTest::newRow("negative") << -500 << "-500";
}

// Checks both directions, so that a value survives being turned into text and back.
void TestStringList::scoreTexts()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(IntToStr(value), text);
    QCOMPARE(StrToInt(text), value);
}

void TestStringList::notAnInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "Panel1";
    QTest::newRow("trailing junk") << "12a";
    QTest::newRow("lone minus") << "-";
    // Digits alone are not enough: the value is beyond 2147483647, the largest 32-bit int.
    QTest::newRow("too big") << "99999999999";
}

void TestStringList::notAnInteger()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
}

// Makes a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestStringList)
#include "tst_stringlist.moc"
