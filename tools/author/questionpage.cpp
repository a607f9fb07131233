#include "questionpage.h"

#include "mhtmlarchive.h"
#include "QuestionPageArea.h"
#include "Rules.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>

namespace {

// Parts are addressed by http URLs on a reserved host: a page opened from a
// file takes its pictures from the archive only, and refuses file:// ones.
constexpr char ArchiveHost[] = "http://trimbola.invalid/";

// Sizes are laid out for the game's question page area and scale with it.
constexpr double DesignWidth = game::QuestionPageArea.width;
constexpr double DesignHeight = game::QuestionPageArea.height;
constexpr int HeaderPixels = 22;

struct TextSize
{
    int upToCharacters;
    int pixels;
};

// Shorter questions get bigger letters. The limits are what fits the area in
// DejaVu Sans with some room to spare; the page check warns about the rest.
constexpr std::array<TextSize, 6> TextSizes{{
    {70, 64}, {90, 58}, {110, 52}, {140, 46}, {185, 40}, {260, 34},
}};
constexpr int SmallestTextPixels = 28;
constexpr double PictureShare = 2.2; // a picture beside the text leaves it less than half the width

// The widest a line of text can be, with the page's padding and gap taken off,
// and the width of a broad letter in ems: the longest word must fit a line.
constexpr double TextWidth = DesignWidth * 0.92;
constexpr double TextWidthBesidePicture = TextWidth * 0.6 - DesignWidth * 0.03;
constexpr double BroadLetter = 0.62;

QString scaled(int pixels)
{
    return QStringLiteral("min(%1vw, %2vh)")
            .arg(pixels * 100.0 / DesignWidth, 0, 'f', 2)
            .arg(pixels * 100.0 / DesignHeight, 0, 'f', 2);
}

int textPixels(const Question &question)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    qsizetype characters = 0;
    qsizetype longestWord = 0;
    for (const QStringList &paragraph : question.paragraphs) {
        for (const QString &line : paragraph) {
            characters += line.size() + 1;
            for (const QString &word : line.split(space, Qt::SkipEmptyParts))
                longestWord = qMax(longestWord, word.size());
        }
    }
    const double weight = question.hasPicture() ? characters * PictureShare : double(characters);
    int pixels = SmallestTextPixels;
    for (const TextSize &size : TextSizes) {
        if (weight <= size.upToCharacters) {
            pixels = size.pixels;
            break;
        }
    }
    const double width = question.hasPicture() ? TextWidthBesidePicture : TextWidth;
    if (longestWord > 0)
        pixels = qMin(pixels, int(width / (BroadLetter * double(longestWord))));
    return qMax(pixels, SmallestTextPixels);
}

constexpr char Style[] = R"(html, body { margin: 0; height: 100%; }
body {
  display: flex; flex-direction: column; overflow: hidden;
  background: #14245c; color: #ffffff;
  font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif;
}
header {
  display: flex; justify-content: space-between; gap: 1em;
  padding: 1.6vh 3vw; color: #f5c84c;
  border-bottom: 2px solid rgba(245, 200, 76, 0.4);
}
main { flex: 1; min-height: 0; display: flex; gap: 3vw; padding: 3vh 4vw; overflow: hidden; }
.question { flex: 1 1 auto; min-width: 0; margin: auto 0; text-align: center; line-height: 1.2; overflow-wrap: break-word; }
.question p { margin: 0; }
.question p + p { margin-top: 0.5em; }
.picture { flex: 0 0 40%; min-width: 0; height: 100%; object-fit: contain; }
.picture.alone { flex-basis: 100%; }
)";

} // namespace

QuestionPage::QuestionPage(int cell, const Theme &theme)
    : cell_(cell)
    , theme_(theme)
    , question_(theme.questions.at(game::columnOf(cell) - 1))
{
}

QString QuestionPage::fileName() const
{
    return QString::fromStdString(game::pageName(cell_));
}

QString QuestionPage::baseName() const
{
    return QFileInfo(fileName()).completeBaseName();
}

QByteArray QuestionPage::pictureUrl() const
{
    return ArchiveHost + baseName().toLatin1() + '.' + question_.picture.extension.toLatin1();
}

QByteArray QuestionPage::html() const
{
    const QString theme = theme_.name.toHtmlEscaped();
    QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    page += QStringLiteral("<title>%1 \u2014 %2</title>\n").arg(theme).arg(question_.price);
    page += QStringLiteral("<style>\n") + QString::fromLatin1(Style) + QStringLiteral("</style>\n</head>\n<body>\n");
    page += QStringLiteral("<header style=\"font-size: %1\"><span>%2</span><span>%3</span></header>\n")
                    .arg(scaled(HeaderPixels), theme).arg(question_.price);
    page += QStringLiteral("<main>\n");
    if (!question_.paragraphs.isEmpty()) {
        page += QStringLiteral("<div class=\"question\" style=\"font-size: %1\">\n").arg(scaled(textPixels(question_)));
        for (const QStringList &paragraph : question_.paragraphs) {
            QStringList lines;
            for (const QString &line : paragraph)
                lines.append(line.toHtmlEscaped());
            page += QStringLiteral("<p>") + lines.join(QStringLiteral("<br>\n")) + QStringLiteral("</p>\n");
        }
        page += QStringLiteral("</div>\n");
    }
    if (question_.hasPicture()) {
        const QString alone = question_.paragraphs.isEmpty() ? QStringLiteral(" alone") : QString();
        page += QStringLiteral("<img class=\"picture%1\" src=\"%2\" alt=\"\">\n")
                        .arg(alone, QString::fromLatin1(pictureUrl()));
    }
    page += QStringLiteral("</main>\n</body>\n</html>\n");
    return page.toUtf8();
}

QByteArray QuestionPage::archive() const
{
    MhtmlArchive archive(ArchiveHost + baseName().toLatin1() + ".html", html());
    if (question_.hasPicture())
        archive.addPart(pictureUrl(), question_.picture.mimeType, question_.picture.bytes);
    return archive.bytes();
}
