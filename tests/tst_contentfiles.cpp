/*
 * Checks that the game looks for its content in the executable's own folder and under fixed file
 * names.
 */
#include "ContentFiles.h"

#include <QCoreApplication>
#include <QTest>

class TestContentFiles : public QObject {
    Q_OBJECT

private slots:
    void pagesLieBesideTheExecutable();
};

void TestContentFiles::pagesLieBesideTheExecutable()
{
    const QString folder = QCoreApplication::applicationDirPath() + '/';
    QCOMPARE(QString::fromStdString(game::executableFolder()), folder);
    // In 13 the last digit is the theme and the first the price, hence t3v1 and not t1v3.
    QCOMPARE(QString::fromStdString(game::pagePath(13)), folder + "t3v1.mht");
    QCOMPARE(QString::fromLatin1(game::ThemeFileName), QString("tema.txt"));
    QCOMPARE(QString::fromLatin1(game::TrackFileName), QString("fon.mp3"));
}

QTEST_GUILESS_MAIN(TestContentFiles)
#include "tst_contentfiles.moc"
