// Runs trimbola-author the way an author does and opens what it wrote the way
// the game does.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <unistd.h>

namespace {

constexpr char AuthorTool[] = TRIMBOLA_AUTHOR;
constexpr char DemoFolder[] = TRIMBOLA_DEMO_DIR;
constexpr QRgb PictureColour = 0xff10d020;
constexpr int RunTimeout = 60000;

struct Run
{
    int exitCode = -1;
    QString errors;
};

Run runAuthor(const QString &source, const QString &outDir)
{
    QProcess process;
    process.start(QString::fromLatin1(AuthorTool), {source, outDir});
    if (!process.waitForFinished(RunTimeout) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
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

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder holding what every source needs besides itself: a picture and the music.
bool prepareFolder(const QString &path)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(PictureColour);
    return picture.save(path + QStringLiteral("/pic.png"))
            && writeFile(path + QStringLiteral("/fon.mp3"), QByteArray("ID3 not really music", 20));
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList contentFileNames()
{
    QStringList names{QStringLiteral("fon.mp3"), QStringLiteral("tema.txt")};
    for (int theme = 1; theme <= 5; ++theme) {
        for (int question = 1; question <= 5; ++question)
            names.append(QStringLiteral("t%1v%2.mht").arg(theme).arg(question));
    }
    names.sort();
    return names;
}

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

class TestAuthor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesContentFolder();
    void archiveIsMultipartRelated();
    void pageShowsQuestionAndPicture();
    void badSourceIsReported_data();
    void badSourceIsReported();
    void demoIsCurrent();

private:
    QTemporaryDir m_folder;
    QString m_out;
    Run m_run;
};

void TestAuthor::initTestCase()
{
    QVERIFY2(QFile::exists(QString::fromLatin1(AuthorTool)), AuthorTool);
    QVERIFY(m_folder.isValid());
    QVERIFY(prepareFolder(m_folder.path()));
    const QByteArray source = QByteArray(gameSource())
            .replace("100: Вопрос 1.1\n", "100: Вопрос 1.1\nВторая строка\n\nВторой абзац\npicture: pic.png\n")
            .prepend("# An author's note\nmusic: fon.mp3\n");
    const QString sourcePath = m_folder.filePath(QStringLiteral("game.txt"));
    QVERIFY(writeFile(sourcePath, source));
    m_out = m_folder.filePath(QStringLiteral("out"));
    m_run = runAuthor(sourcePath, m_out);
}

void TestAuthor::writesContentFolder()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.errors));
    QCOMPARE(folderEntries(m_out), contentFileNames());
    QCOMPARE(readFile(m_out + QStringLiteral("/tema.txt")),
             QByteArray("\xef\xbb\xbf"
                        "Тема 1\r\nТема 2\r\nТема 3\r\nТема 4\r\nТема 5\r\n"));
    QCOMPARE(readFile(m_out + QStringLiteral("/fon.mp3")), readFile(m_folder.filePath(QStringLiteral("fon.mp3"))));
}

void TestAuthor::archiveIsMultipartRelated()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.errors));
    const QByteArray archive = readFile(m_out + QStringLiteral("/t1v1.mht"));
    QVERIFY(!archive.isEmpty());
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

    const QByteArray delimiter = "\r\n--" + boundary.captured(1).toLatin1();
    QVERIFY2(archive.contains(delimiter + "--\r\n"), "the archive is not closed");
    QList<QByteArray> parts;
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
    QCOMPARE(QByteArray::fromBase64(picture.mid(bodyAt + 4)), readFile(m_folder.filePath(QStringLiteral("pic.png"))));
}

void TestAuthor::pageShowsQuestionAndPicture()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.errors));
    // The page must carry its own picture: the game's folder has no other copy.
    QTemporaryDir elsewhere;
    const QString page = elsewhere.filePath(QStringLiteral("t1v1.mht"));
    QVERIFY(QFile::copy(m_out + QStringLiteral("/t1v1.mht"), page));

    QWebEngineView view;
    view.resize(796, 503);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(page));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());

    QString text;
    view.page()->runJavaScript(QStringLiteral("document.body.innerText"), QWebEngineScript::ApplicationWorld,
                               [&text](const QVariant &result) { text = result.toString(); });
    QTRY_VERIFY(!text.isEmpty());
    for (const QString &shown : {QStringLiteral("Тема 1"), QStringLiteral("Вопрос 1.1\nВторая строка"),
                                 QStringLiteral("Второй абзац")}) {
        QVERIFY2(text.contains(shown), qPrintable(text));
    }
    QTRY_VERIFY_WITH_TIMEOUT(countColour(view.grab().toImage(), PictureColour) > 10000, 10000);
}

void TestAuthor::badSourceIsReported_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("line");

    const QByteArray game = gameSource();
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
    QTest::newRow("not a picture")
            << QByteArray(game).replace("100: Вопрос 3.1\n", "100: Вопрос 3.1\nкартинка: fon.mp3\n") << 15;
    QTest::newRow("second picture")
            << QByteArray(game).replace("100: Вопрос 3.1\n", "100: Вопрос 3.1\npicture: pic.png\npicture: pic.png\n")
            << 16;
    QTest::newRow("missing music") << game + "music: nowhere.mp3\n" << 31;
    QTest::newRow("not UTF-8") << QByteArray(game).replace("Вопрос 5.5", "\xc0\xff") << 30;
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

void TestAuthor::demoIsCurrent()
{
    // The pages are a pure function of the source and its pictures, so the
    // committed ones must come out byte for byte; scripts/author-demo refreshes them.
    const QDir demo(QString::fromLatin1(DemoFolder));
    QTemporaryDir out;
    const Run run = runAuthor(demo.filePath(QStringLiteral("source/game.txt")), out.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    for (const QString &name : contentFileNames()) {
        QVERIFY2(readFile(out.filePath(name)) == readFile(demo.filePath(name)),
                 qPrintable(name + QStringLiteral(" differs from what demo/source/game.txt makes; "
                                                  "run scripts/author-demo")));
    }
}

int main(int argc, char *argv[])
{
    // The web engine will not start its sandbox as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestAuthor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_author.moc"
