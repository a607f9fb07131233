#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "VclTestMain.h"

#include "TButton.h"
#include "TPanel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// A laptop beside a projector, as Qt's offscreen platform shows them.
constexpr char Screens[] = R"({"screens": [
  {"name": "LAPTOP", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "PROJECTOR", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

const QRect Projector(1280, 0, 1920, 1080);

} // namespace

// The game started as the entry point starts it, on two screens.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void boardAndQuestionOnTheChosenScreen();
};

void TestStartup::boardAndQuestionOnTheChosenScreen()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QTemporaryDir content;
    for (const QString &name : QDir(TRIMBOLA_DEMO_DIR).entryList({"*.mht", "tema.txt", "fon.mp3"}, QDir::Files))
        QVERIFY(QFile::copy(TRIMBOLA_DEMO_DIR "/" + name, content.filePath(name)));
    const QString saved = QDir::currentPath();

    QCOMPARE(StartGame({"trimbola", "--screen", "2", content.path()}), std::nullopt);
    QCOMPARE(QDir::currentPath(), QDir(content.path()).canonicalPath());
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
    QCOMPARE(Form1->Widget()->geometry(), Projector);
    QCOMPARE(Form1->Widget()->screen()->name(), QString("PROJECTOR"));

    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    TPanel *price = nullptr;
    for (int i = 0; i < Form1->ComponentCount() && !price; ++i) {
        auto *panel = dynamic_cast<TPanel *>(Form1->Components(i));
        if (panel && panel->Tag() == 1)
            price = panel;
    }
    QVERIFY(price);
    QTest::mouseClick(price->Widget(), Qt::LeftButton);
    QVERIFY(Form2->Visible());
    QCOMPARE(Form2->Widget()->geometry(), QRect(QPoint(0, 0), QSize(796, 553)).translated(
                                                  Projector.center() - QRect(0, 0, 796, 553).center()));
    QDir::setCurrent(saved);
}

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    QFile file(dir.filePath("screens.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(Screens) < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
    return runVclTests<TestStartup>(argc, argv);
}

#include "tst_startup.moc"
