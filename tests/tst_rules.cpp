/*
 * Checks the rules of the game as plain functions, with no window and no running game: how cells
 * are numbered, what each is worth, whom a verdict concerns and how it changes a score. Tables fix
 * chosen cells and tags by hand, and one loop goes over the whole board. The last case reads the
 * question window's design as JSON and holds it against the constants in game, so a change to
 * either alone fails here.
 */
#include "QuestionPageArea.h"
#include "Rules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestRules : public QObject {
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void rowColumnRoundTrip();
    void verdicts_data();
    void verdicts();
    void scores_data();
    void scores();
    void pageAreaIsTheQuestionWindowsPage();
};

// Cells count from 0 along the rows, six to a row. Cell 15 is 2 * 6 + 3, so row 2, column 3: price
// 300. Its page is t3v3.mht because page names count themes from 1 while rows count from 0.
void TestRules::cells_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("theme");
    QTest::addColumn<int>("price");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");

    QTest::newRow("top-left question") << 1 << false << 100 << "100" << "t1v1.mht";
    QTest::newRow("second row, first price") << 7 << false << 100 << "100" << "t2v1.mht";
    QTest::newRow("row 2, 300") << 15 << false << 300 << "300" << "t3v3.mht";
    QTest::newRow("bottom-right question") << 29 << false << 500 << "500" << "t5v5.mht";
    // The last three values only fill the row: cells() returns for a theme cell before it fetches
    // them.
    QTest::newRow("theme cell of row 2") << 12 << true << 0 << "" << "";
}

void TestRules::cells()
{
    QFETCH(int, cell);
    QFETCH(bool, theme);
    QCOMPARE(game::isThemeCell(cell), theme);
    QCOMPARE(game::isPriceCell(cell), !theme);
    if (theme)
        return;
    QFETCH(int, price);
    QFETCH(QString, caption);
    QFETCH(QString, page);
    QCOMPARE(game::price(cell), price);
    QCOMPARE(QString::fromStdString(game::priceCaption(cell)), caption);
    QCOMPARE(QString::fromStdString(game::pageName(cell)), page);
}

void TestRules::rowColumnRoundTrip()
{
    // Going from row and column to a number and back also proves that no two places share a
    // number, since rowOf and columnOf could not give both places for it.
    QList<int> themeCells;
    for (int row = 0; row < game::Rows; ++row) {
        for (int column = 0; column < game::Columns; ++column) {
            const int cell = game::cellNumber(row, column);
            QCOMPARE(game::rowOf(cell), row);
            QCOMPARE(game::columnOf(cell), column);
            if (game::isThemeCell(cell))
                themeCells << cell;
        }
    }
    QCOMPARE(themeCells, QList<int>({0, 6, 12, 18, 24}));
    // The last place is 4 * 6 + 5 = 29, so the 30 cells have no gap at the end.
    QCOMPARE(game::cellNumber(game::Rows - 1, game::Columns - 1), 29);
}

// Tags come in pairs, one pair to a player, and the even one adds. Tag 5 gives player 5 / 2 + 1 =
// 3 and, being odd, takes points away.
void TestRules::verdicts_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("player");
    QTest::addColumn<bool>("adds");
    QTest::newRow("0: player 1 right") << 0 << 1 << true;
    QTest::newRow("1: player 1 wrong") << 1 << 1 << false;
    QTest::newRow("2: player 2 right") << 2 << 2 << true;
    QTest::newRow("3: player 2 wrong") << 3 << 2 << false;
    QTest::newRow("4: player 3 right") << 4 << 3 << true;
    QTest::newRow("5: player 3 wrong") << 5 << 3 << false;
}

void TestRules::verdicts()
{
    QFETCH(int, tag);
    QFETCH(int, player);
    QFETCH(bool, adds);
    QCOMPARE(game::verdictPlayer(tag), player);
    QCOMPARE(game::verdictAdds(tag), adds);
}

// Scores may fall below zero and cross it both ways. Cell 8 is row 1, column 2, so worth 200: tag
// 2 turns -100 into 100. Cell 26 is also worth 200, and tag 5 turns 100 into -100.
void TestRules::scores_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("after");
    QTest::newRow("wrong 500 from 0") << 0 << 1 << 29 << -500;
    QTest::newRow("right 300 from -500") << -500 << 0 << 3 << -200;
    QTest::newRow("up through zero") << -100 << 2 << 8 << 100;
    QTest::newRow("down through zero") << 100 << 5 << 26 << -100;
    QTest::newRow("right 400 in row 4") << 0 << 4 << 28 << 400;
}

void TestRules::scores()
{
    QFETCH(int, before);
    QFETCH(int, tag);
    QFETCH(int, cell);
    QFETCH(int, after);
    QCOMPARE(game::scoreAfter(before, tag, cell), after);
}

// The tools and scripts lay out, judge and look at pages in the page area, so
// the question window's design must give its page that size.
void TestRules::pageAreaIsTheQuestionWindowsPage()
{
    QFile design(QStringLiteral(TRIMBOLA_QUESTION_DESIGN));
    QVERIFY2(design.open(QIODevice::ReadOnly), qPrintable(design.fileName()));
    // Text that is not JSON gives an empty object here, not a crash, and the case then fails at
    // the check for the two components.
    const QJsonObject form = QJsonDocument::fromJson(design.readAll()).object();
    QJsonObject browser;
    QJsonObject strip;
    for (const QJsonValue &component : form.value(QStringLiteral("components")).toArray()) {
        const QJsonObject object = component.toObject();
        if (object.value(QStringLiteral("name")) == QStringLiteral("WebBrowser1"))
            browser = object.value(QStringLiteral("properties")).toObject();
        if (object.value(QStringLiteral("name")) == QStringLiteral("Panel1"))
            strip = object.value(QStringLiteral("properties")).toObject();
    }
    // toInt() gives 0 for a value that is not there, so without this check an absent component
    // would show up only as a wrong size.
    QVERIFY2(!browser.isEmpty() && !strip.isEmpty(), "the design has no WebBrowser1 or no Panel1");
    QCOMPARE(browser.value(QStringLiteral("Width")).toInt(), game::QuestionPageArea.width);
    QCOMPARE(browser.value(QStringLiteral("Height")).toInt(), game::QuestionPageArea.height);
    // The page fills the client above the strip, whatever its own Width and Height say.
    const QJsonObject window = form.value(QStringLiteral("properties")).toObject();
    QCOMPARE(window.value(QStringLiteral("ClientWidth")).toInt(), game::QuestionPageArea.width);
    QCOMPARE(window.value(QStringLiteral("ClientHeight")).toInt() - strip.value(QStringLiteral("Height")).toInt(),
             game::QuestionPageArea.height);
    // The strip begins where the page ends: its Top equals the page's height, and together they
    // fill the client.
    QCOMPARE(strip.value(QStringLiteral("Top")).toInt(), game::QuestionPageArea.height);
    QCOMPARE(strip.value(QStringLiteral("Height")).toInt(), game::VerdictStripHeight);
}

// Nothing here needs an event loop or a screen, so no application object is made.
QTEST_APPLESS_MAIN(TestRules)
#include "tst_rules.moc"
