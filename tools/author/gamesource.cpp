#include "gamesource.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

enum class Keyword { None, Theme, Picture, Music, Answer, Price };

struct KeywordLine
{
    Keyword keyword = Keyword::None;
    int price = 0;
    QString value;
};

// Keywords come in English and Russian so an author can write the whole file
// in one language; case and the spaces around the colon do not matter.
KeywordLine parseKeyword(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("^([^\\s:]+)\\s*:\\s*(.*)$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return {};
    const QString key = match.captured(1).toLower();
    const QString value = match.captured(2).trimmed();
    // Only a round hundred starts a question, so a line such as "12:30 ..." stays text.
    bool isNumber = false;
    const int price = key.toInt(&isNumber);
    if (isNumber)
        return price > 0 && price % PriceStep == 0 ? KeywordLine{Keyword::Price, price, value} : KeywordLine{};
    if (key == u"theme" || key == u"тема")
        return {Keyword::Theme, 0, value};
    if (key == u"picture" || key == u"картинка")
        return {Keyword::Picture, 0, value};
    if (key == u"music" || key == u"музыка")
        return {Keyword::Music, 0, value};
    if (key == u"answer" || key == u"ответ")
        return {Keyword::Answer, 0, value};
    return {};
}

// The game shows pages in a web engine, so any picture a browser shows will do;
// the type is told by the file's first bytes, not by its name.
bool identifyPicture(Picture &picture)
{
    const QByteArray &bytes = picture.bytes;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        picture.mimeType = "image/png";
        picture.extension = QStringLiteral("png");
    } else if (bytes.startsWith("\xff\xd8\xff")) {
        picture.mimeType = "image/jpeg";
        picture.extension = QStringLiteral("jpg");
    } else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        picture.mimeType = "image/gif";
        picture.extension = QStringLiteral("gif");
    } else if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        picture.mimeType = "image/webp";
        picture.extension = QStringLiteral("webp");
    } else if (picture.path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)
               && bytes.left(4096).contains("<svg")) {
        picture.mimeType = "image/svg+xml";
        picture.extension = QStringLiteral("svg");
    } else {
        return false;
    }
    return true;
}

QString quoted(const QString &name)
{
    return u'\u00ab' + name + u'\u00bb';
}

} // namespace

GameSource::GameSource(const QString &path)
    : m_path(path)
    , m_folder(QFileInfo(path).absoluteDir())
{
}

bool GameSource::read()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        error(1, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);

    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i) + 1;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder(lines.at(i));
        if (decoder.hasError()) {
            error(number, QStringLiteral("this line is not UTF-8 text; save the file as UTF-8"));
            continue;
        }
        readLine(number, line);
    }
    // A file ending with a line break has an empty last piece; it is not a line.
    const int lastLine = int(lines.size()) - (bytes.endsWith('\n') ? 1 : 0);
    finish(qMax(lastLine, 1));
    return m_errors.isEmpty();
}

void GameSource::readLine(int number, const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty()) {
        endParagraph();
        m_strayTextReported = false;
        return;
    }
    if (text.startsWith(u'#'))
        return;
    // A leading backslash lets a question line start with "#", a price or a keyword.
    if (text.startsWith(u'\\')) {
        addText(number, text.mid(1));
        return;
    }

    const KeywordLine keyword = parseKeyword(text);
    if (keyword.keyword != Keyword::None)
        m_strayTextReported = false;
    switch (keyword.keyword) {
    case Keyword::Theme:
        startTheme(number, keyword.value);
        break;
    case Keyword::Price:
        startQuestion(number, keyword.price, keyword.value);
        break;
    case Keyword::Picture:
        addPicture(number, keyword.value);
        break;
    case Keyword::Music:
        setMusic(number, keyword.value);
        break;
    case Keyword::Answer:
        // Answers are notes for the host; they never reach the screen.
        endParagraph();
        break;
    case Keyword::None:
        addText(number, text);
        break;
    }
}

void GameSource::startTheme(int number, const QString &name)
{
    finishTheme();
    if (m_game.themes.size() == ThemeCount) {
        error(number, QStringLiteral("a sixth theme %1; a game has five themes").arg(quoted(name)));
        return;
    }
    if (name.isEmpty())
        error(number, QStringLiteral("the theme has no name; write it after \"theme:\""));
    m_game.themes.append(Theme{name, number, {}});
    m_theme = &m_game.themes.last();
}

void GameSource::startQuestion(int number, int price, const QString &text)
{
    finishQuestion();
    if (!m_theme) {
        if (m_game.themes.size() < ThemeCount)
            error(number, QStringLiteral("a question before the first theme; start with \"theme: NAME\""));
        return;
    }
    if (m_theme->questions.size() == QuestionsPerTheme) {
        error(number, QStringLiteral("a sixth question in theme %1; a theme has five, priced 100 to 500")
                              .arg(quoted(m_theme->name)));
        return;
    }
    const int expected = int(m_theme->questions.size() + 1) * PriceStep;
    if (price != expected) {
        error(number, QStringLiteral("price %1 where %2 was expected; write the questions in the order "
                                     "100, 200, 300, 400, 500").arg(price).arg(expected));
    }
    m_theme->questions.append(Question{expected, number, {}, {}});
    m_question = &m_theme->questions.last();
    if (!text.isEmpty())
        addText(number, text);
}

void GameSource::addPicture(int number, const QString &fileName)
{
    endParagraph();
    if (!m_question) {
        if (m_theme || m_game.themes.isEmpty())
            error(number, QStringLiteral("a picture outside a question; put it after the question's price"));
        return;
    }
    if (fileName.isEmpty()) {
        error(number, QStringLiteral("no picture file named after \"picture:\""));
        return;
    }
    if (m_question->hasPicture()) {
        error(number, QStringLiteral("a second picture; a question shows one (the first is on line %1)")
                              .arg(m_question->picture.line));
        return;
    }
    Picture picture;
    picture.path = m_folder.absoluteFilePath(fileName);
    picture.line = number;
    QFile file(picture.path);
    if (!QFileInfo(picture.path).isFile()) {
        error(number, QStringLiteral("no picture file %1").arg(QDir::toNativeSeparators(picture.path)));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error(number, QStringLiteral("cannot read the picture %1: %2").arg(picture.path, file.errorString()));
        return;
    }
    picture.bytes = file.readAll();
    if (!identifyPicture(picture)) {
        error(number, QStringLiteral("%1 is not a PNG, JPEG, GIF, WebP or SVG picture").arg(fileName));
        return;
    }
    m_question->picture = picture;
}

void GameSource::setMusic(int number, const QString &fileName)
{
    if (m_game.musicLine != 0) {
        error(number, QStringLiteral("a second music line; the first is on line %1").arg(m_game.musicLine));
        return;
    }
    if (fileName.isEmpty()) {
        error(number, QStringLiteral("no music file named after \"music:\""));
        return;
    }
    m_game.music = m_folder.absoluteFilePath(fileName);
    m_game.musicLine = number;
}

void GameSource::addText(int number, const QString &text)
{
    if (!m_question) {
        if (!m_strayTextReported && (m_theme || m_game.themes.isEmpty())) {
            error(number, m_theme ? QStringLiteral("text outside a question; start a question with its price, "
                                                   "for example \"100: ...\"")
                                  : QStringLiteral("text before the first theme; start a theme with \"theme: NAME\""));
        }
        m_strayTextReported = true;
        return;
    }
    if (!m_paragraphOpen)
        m_question->paragraphs.append(QStringList());
    m_question->paragraphs.last().append(text);
    m_paragraphOpen = true;
}

void GameSource::endParagraph()
{
    m_paragraphOpen = false;
}

void GameSource::finishQuestion()
{
    endParagraph();
    if (m_question && m_question->paragraphs.isEmpty() && !m_question->hasPicture()) {
        error(m_question->line, QStringLiteral("question %1 of theme %2 has neither text nor picture")
                                        .arg(m_question->price).arg(quoted(m_theme->name)));
    }
    m_question = nullptr;
}

void GameSource::finishTheme()
{
    finishQuestion();
    if (m_theme && m_theme->questions.size() < QuestionsPerTheme) {
        error(m_theme->line, QStringLiteral("theme %1 has %2 of its five questions (100 to 500)")
                                     .arg(quoted(m_theme->name)).arg(m_theme->questions.size()));
    }
    m_theme = nullptr;
}

void GameSource::finish(int lastLine)
{
    finishTheme();
    if (m_game.themes.size() < ThemeCount) {
        error(lastLine, QStringLiteral("the game has %1 of its five themes").arg(m_game.themes.size()));
    }
    if (m_game.musicLine == 0)
        m_game.music = m_folder.absoluteFilePath(QStringLiteral("fon.mp3"));
    if (!QFileInfo(m_game.music).isFile()) {
        const QString hint = m_game.musicLine == 0
                ? QStringLiteral(" (put fon.mp3 beside the source or name the file with \"music:\")")
                : QString();
        error(qMax(m_game.musicLine, 1),
              QStringLiteral("no music file %1%2").arg(QDir::toNativeSeparators(m_game.music), hint));
    }
}

void GameSource::error(int line, const QString &message)
{
    m_errors.append(QStringLiteral("%1:%2: %3").arg(m_path).arg(line).arg(message));
}
