/*
 * Parses the author's text line by line into themes and questions, checks the picture and music
 * files it names, and collects errors as it goes. read() decodes all lines, hands each to
 * readLine(), which sorts it by keyword, and closes with finish(), where missing themes and the
 * music are judged. theme_ and question_ point at the entries being filled; a null one means there
 * is nowhere to put the line. Starting a theme or question first finishes the one before, so
 * completeness is checked at that moment and not while lines arrive.
 */
#include "gamesource.h"

#include "ContentFiles.h"
#include "inputfile.h"
#include "Rules.h"
#include "TMediaPlayer.h"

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
    // The key may hold no space, so "see also: this" does not match and stays text. "300 : Who?"
    // gives the key "300" and the value "Who?".
    static const QRegularExpression pattern(QStringLiteral("^([^\\s:]+)\\s*:\\s*(.*)$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return {};
    const QString key = match.captured(1).toLower();
    const QString value = match.captured(2).trimmed();
    // Only a round hundred starts a question, so a line such as "12:30 ..." stays text.
    bool isNumber = false;
    const int price = key.toInt(&isNumber);
    // A number that is no positive multiple of the step, such as 250, gives Keyword::None and so
    // becomes text. A multiple that is too high, such as 700, still counts as a price here and is
    // left to startQuestion().
    if (isNumber)
        return price > 0 && price % game::PriceStep == 0 ? KeywordLine{Keyword::Price, price, value} : KeywordLine{};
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
    // A WebP needs two checks because RIFF holds other formats too: its name stands at offset 8,
    // after the four size bytes. SVG is text with no fixed first bytes, so it takes both the file
    // name and "<svg" within the first 4096 bytes.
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
    : path_(path)
    , folder_(QFileInfo(path).absoluteDir())
{
}

bool GameSource::read()
{
    const InputFile file(path_);
    if (file.kind() == InputFile::Kind::Folder || file.kind() == InputFile::Kind::Other) {
        error(1, QStringLiteral("the source %1").arg(file.problem()));
        return false;
    }
    QByteArray bytes;
    QString why;
    if (!file.read(bytes, why)) {
        error(1, QStringLiteral("cannot read the file: %1").arg(why));
        return false;
    }
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);

    // A file in another encoding would make an error of nearly every line
    // after its first letter outside ASCII, so the first such line is the one reported.
    const QList<QByteArray> rawLines = bytes.split('\n');
    QStringList lines;
    lines.reserve(rawLines.size());
    for (const QByteArray &rawLine : rawLines) {
        // Stateless makes each line stand alone: a character cut short at its end is an error on
        // that line instead of being kept for more input. Splitting before decoding works because
        // the line feed byte does not occur inside a longer UTF-8 character.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        lines.append(decoder(rawLine));
        if (decoder.hasError()) {
            error(int(lines.size()), QStringLiteral("this is the first line that is not UTF-8 text; "
                                                    "save the file as UTF-8"));
            return false;
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        readLine(int(i) + 1, lines.at(i));
    // A file ending with a line break has an empty last piece; it is not a line.
    const int lastLine = int(lines.size()) - (bytes.endsWith('\n') ? 1 : 0);
    finish(qMax(lastLine, 1));
    return errors_.isEmpty();
}

void GameSource::readLine(int number, const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty()) {
        endParagraph();
        strayTextReported_ = false;
        return;
    }
    // A comment line leaves the paragraph open, so text above and below it stays together.
    if (text.startsWith(u'#'))
        return;
    // A leading backslash lets a question line start with "#", a price or a keyword.
    if (text.startsWith(u'\\')) {
        // Only one backslash goes, and parseKeyword() is passed over: "\100: x" becomes the text
        // "100: x".
        addText(number, text.mid(1));
        return;
    }

    const KeywordLine keyword = parseKeyword(text);
    // The flag mutes stray text after its first line; a keyword or a blank line ends that run, so
    // the next stray line can be reported again.
    if (keyword.keyword != Keyword::None)
        strayTextReported_ = false;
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
        // Answers are notes for the host; they never reach the room's screen.
        endParagraph();
        if (question_ && !keyword.value.isEmpty())
            question_->answer.append(keyword.value);
        break;
    case Keyword::None:
        addText(number, text);
        break;
    }
}

void GameSource::startTheme(int number, const QString &name)
{
    // finishTheme() also nulls theme_ and question_, which must happen before append(): the list
    // may move its items and leave old pointers dangling. When a sixth theme is refused, theme_
    // stays null while themes is not empty; by that its questions, pictures and text are
    // recognised and skipped without further errors.
    finishTheme();
    if (game_.themes.size() == game::Rows) {
        error(number, QStringLiteral("a sixth theme %1; a game has five themes").arg(quoted(name)));
        return;
    }
    if (name.isEmpty())
        error(number, QStringLiteral("the theme has no name; write it after \"theme:\""));
    // Added even without a name, so that its questions are still read and checked.
    game_.themes.append(Theme{name, number, {}});
    theme_ = &game_.themes.last();
}

void GameSource::startQuestion(int number, int price, const QString &text)
{
    finishQuestion();
    if (!theme_) {
        if (game_.themes.size() < game::Rows)
            error(number, QStringLiteral("a question before the first theme; start with \"theme: NAME\""));
        return;
    }
    if (theme_->questions.size() == game::QuestionsPerRow) {
        error(number, QStringLiteral("a sixth question in theme %1; a theme has five, priced 100 to 500")
                              .arg(quoted(theme_->name)));
        return;
    }
    // The place in the theme sets the price: after two questions, 300 is expected.
    const int expected = int(theme_->questions.size() + 1) * game::PriceStep;
    if (price != expected) {
        error(number, QStringLiteral("price %1 where %2 was expected; write the questions in the order "
                                     "100, 200, 300, 400, 500").arg(price).arg(expected));
    }
    // Stored at the expected price rather than the written one, so the prices in game_ stay in
    // order. In 100, 300, 300 the second is reported and kept as 200, and the third fits.
    theme_->questions.append(Question{expected, number, {}, {}, {}});
    question_ = &theme_->questions.last();
    if (!text.isEmpty())
        addText(number, text);
}

void GameSource::addPicture(int number, const QString &fileName)
{
    endParagraph();
    if (!question_) {
        if (theme_ || game_.themes.isEmpty())
            error(number, QStringLiteral("a picture outside a question; put it after the question's price"));
        return;
    }
    if (fileName.isEmpty()) {
        error(number, QStringLiteral("no picture file named after \"picture:\""));
        return;
    }
    // The question gets its picture only at the end, once the file has been read and identified,
    // so a picture that failed does not count as the first.
    if (question_->hasPicture()) {
        error(number, QStringLiteral("a second picture; a question shows one (the first is on line %1)")
                              .arg(question_->picture.line));
        return;
    }
    Picture picture;
    // A relative name is taken from the source's folder, not from the working directory; an
    // absolute one is kept.
    picture.path = folder_.absoluteFilePath(fileName);
    picture.line = number;
    const InputFile file(picture.path);
    const QString shownPath = QDir::toNativeSeparators(picture.path);
    switch (file.kind()) {
    case InputFile::Kind::Missing:
        error(number, QStringLiteral("no picture file %1").arg(shownPath));
        return;
    case InputFile::Kind::Folder:
    case InputFile::Kind::Other:
        error(number, QStringLiteral("the picture %1 %2").arg(shownPath, file.problem()));
        return;
    case InputFile::Kind::Regular:
    // An unreachable file goes on to read(), so that the message can give the reason found there.
    case InputFile::Kind::Unreachable:
        break;
    }
    QString why;
    if (!file.read(picture.bytes, why)) {
        error(number, QStringLiteral("cannot read the picture %1: %2").arg(shownPath, why));
        return;
    }
    if (!identifyPicture(picture)) {
        error(number, QStringLiteral("%1 is not a PNG, JPEG, GIF, WebP or SVG picture").arg(fileName));
        return;
    }
    question_->picture = picture;
}

void GameSource::setMusic(int number, const QString &fileName)
{
    // Lines count from 1, so musicLine 0 means no music yet. A line without a file name leaves it
    // at 0, and finish() then falls back on the default track. Whether the file exists and opens
    // is judged by checkMusic() after the last line.
    if (game_.musicLine != 0) {
        error(number, QStringLiteral("a second music line; the first is on line %1").arg(game_.musicLine));
        return;
    }
    if (fileName.isEmpty()) {
        error(number, QStringLiteral("no music file named after \"music:\""));
        return;
    }
    game_.music = folder_.absoluteFilePath(fileName);
    game_.musicLine = number;
}

void GameSource::addText(int number, const QString &text)
{
    if (!question_) {
        if (!strayTextReported_ && (theme_ || game_.themes.isEmpty())) {
            error(number, theme_ ? QStringLiteral("text outside a question; start a question with its price, "
                                                   "for example \"100: ...\"")
                                  : QStringLiteral("text before the first theme; start a theme with \"theme: NAME\""));
        }
        strayTextReported_ = true;
        return;
    }
    // The first text after a blank line, a picture or an answer opens a new paragraph; further
    // lines join it, each as an item of its own.
    if (!paragraphOpen_)
        question_->paragraphs.append(QStringList());
    question_->paragraphs.last().append(text);
    paragraphOpen_ = true;
}

void GameSource::endParagraph()
{
    paragraphOpen_ = false;
}

void GameSource::finishQuestion()
{
    endParagraph();
    // An answer alone does not make a question. theme_ is still set here, since finishTheme()
    // clears it only after this call.
    if (question_ && question_->paragraphs.isEmpty() && !question_->hasPicture()) {
        error(question_->line, QStringLiteral("question %1 of theme %2 has neither text nor picture")
                                        .arg(question_->price).arg(quoted(theme_->name)));
    }
    question_ = nullptr;
}

void GameSource::finishTheme()
{
    finishQuestion();
    // At the first theme line theme_ is null, so nothing is checked.
    if (theme_ && theme_->questions.size() < game::QuestionsPerRow) {
        error(theme_->line, QStringLiteral("theme %1 has %2 of its five questions (100 to 500)")
                                     .arg(quoted(theme_->name)).arg(theme_->questions.size()));
    }
    theme_ = nullptr;
}

void GameSource::finish(int lastLine)
{
    // No further line closes the last theme, so it is done here.
    finishTheme();
    if (game_.themes.size() < game::Rows) {
        error(lastLine, QStringLiteral("the game has %1 of its five themes").arg(game_.themes.size()));
    }
    if (game_.musicLine == 0)
        game_.music = folder_.absoluteFilePath(QString::fromLatin1(game::TrackFileName));
    checkMusic();
}

// The game stops at its start when its player cannot open the music, so the
// same player judges it here.
void GameSource::checkMusic()
{
    const int line = qMax(game_.musicLine, 1);
    const InputFile file(game_.music);
    const QString shownPath = QDir::toNativeSeparators(game_.music);
    switch (file.kind()) {
    case InputFile::Kind::Missing: {
        const QString hint = game_.musicLine == 0
                ? QStringLiteral(" (put %1 beside the source or name the file with \"music:\")")
                          .arg(QString::fromLatin1(game::TrackFileName))
                : QString();
        error(line, QStringLiteral("no music file %1%2").arg(shownPath, hint));
        return;
    }
    case InputFile::Kind::Folder:
    case InputFile::Kind::Other:
        error(line, QStringLiteral("the music %1 %2").arg(shownPath, file.problem()));
        return;
    case InputFile::Kind::Unreachable:
        error(line, QStringLiteral("cannot read the music %1: %2").arg(shownPath, file.problem()));
        return;
    case InputFile::Kind::Regular:
        break;
    }
    TMediaPlayer player(nullptr);
    player.SetFileName(game_.music);
    // Open() reports failure by an exception; caught here, it becomes one more entry in the list
    // and read() still returns normally.
    try {
        player.Open();
    } catch (const EMCIDeviceError &failure) {
        error(line, QStringLiteral("the game's player cannot open the music %1: %2").arg(shownPath, failure.Message()));
    }
}

void GameSource::error(int line, const QString &message)
{
    errors_.add(QStringLiteral("%1:%2: %3").arg(path_).arg(line).arg(message));
}
