/*
 * Builds small windows from forms, panels and labels and checks what becomes of them: who is found
 * and freed, where aligned controls end up, which pixels are painted and what a click does.
 * Controls are created with new and handed to an owner, which deletes them; the parent set
 * afterwards decides where they are shown. The forms live on the stack, so each test ends by
 * freeing its whole window. Positions are worked out by hand from the client size, so changing one
 * size means recalculating those after it.
 */
#include "Exception.h"
#include "TForm.h"
#include "TLabel.h"
#include "TPanel.h"
#include "VclTestMain.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

class TestControls : public QObject {
    Q_OBJECT

private slots:
    void findComponent_data();
    void findComponent();
    void ownerFreesWhatItOwns();
    void alignedControlsTakeTheirRoom();
    void hiddenControlTakesNoRoom();
    void panelCaptionCentredAndClipped_data();
    void panelCaptionCentredAndClipped();
    void handlerErrorIsReported();
    void designIsScaledByTextHeight_data();
    void designIsScaledByTextHeight();
};

// A window made from a design file, as the game's windows are.
class DesignedForm : public TForm {
public:
    explicit DesignedForm(const QString &design)
        : TForm(nullptr)
    {
        // Comes before LoadDesign so that the name is known when the design's OnClick entry refers
        // to it.
        Publish("PanelClick", [this](TComponent *) { ++clicks; });
        LoadDesign(design);
    }
    int clicks = 0;
};

void TestControls::findComponent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << "Label1" << true;
    QTest::newRow("lower case") << "label1" << true;
    QTest::newRow("upper case") << "LABEL1" << true;
    // Differs from the existing name only in the case of its first letter, so ignoring case must
    // stop at ASCII.
    QTest::newRow("non-ASCII letters keep their case") << "ёлка" << false;
    QTest::newRow("non-ASCII exact") << "Ёлка" << true;
    // Its owner is Label1, not the component searched, so the search must not go down a level.
    QTest::newRow("owned by a component of the owner") << "Inner" << false;
    QTest::newRow("unknown") << "Label4" << false;
}

void TestControls::findComponent()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    TComponent owner(nullptr);
    auto *label = new TComponent(&owner);
    label->SetName("Label1");
    (new TComponent(&owner))->SetName("Ёлка");
    (new TComponent(label))->SetName("Inner");
    TComponent *result = owner.FindComponent(name);
    QCOMPARE(result != nullptr, found);
    // Compared in lower case because the component keeps its own spelling: "LABEL1" finds
    // "Label1".
    if (found)
        QCOMPARE(result->Name().toLower(), name.toLower());
}

void TestControls::ownerFreesWhatItOwns()
{
    // Becomes null by itself when the widget is destroyed, so it can be read after the form is
    // gone.
    QPointer<QWidget> widget;
    {
        TForm form(nullptr);
        auto *panel = new TPanel(&form);
        panel->SetParent(&form);
        auto *label = new TLabel(&form);
        label->SetParent(panel);
        widget = label->Widget();
        // The form owns both, although the label's parent is the panel. Ownership and parentage
        // are counted separately, as the next line shows.
        QCOMPARE(form.ComponentCount(), 2);
        QCOMPARE(panel->ControlCount(), 1);
    }
    QVERIFY(widget.isNull());
}

// The board's title screen: a picture filling the top, a score bar above a
// start button, the bar split into three labels.
void TestControls::alignedControlsTakeTheirRoom()
{
    TForm form(nullptr);
    form.SetClientSize(687, 458);
    auto *picture = new TPanel(&form);
    picture->SetParent(&form);
    picture->SetAlign(TAlign::alClient);
    auto *button = new TPanel(&form);
    button->SetParent(&form);
    // Already where the alignment will put it: 458 - 58 = 400. The bar follows above it at 400 -
    // 80 = 320.
    button->SetBounds(0, 400, 687, 58);
    button->SetAlign(TAlign::alBottom);
    auto *bar = new TPanel(&form);
    bar->SetParent(&form);
    bar->SetBounds(0, 320, 687, 80);
    bar->SetAlign(TAlign::alBottom);
    auto *left = new TPanel(&form);
    left->SetParent(bar);
    left->SetWidth(232);
    left->SetAlign(TAlign::alLeft);
    auto *middle = new TPanel(&form);
    middle->SetParent(bar);
    // Aligned while the right label does not exist yet, so it must give up room again when that
    // one is added.
    middle->SetAlign(TAlign::alClient);
    auto *right = new TPanel(&form);
    right->SetParent(bar);
    right->SetWidth(214);
    right->SetAlign(TAlign::alRight);

    const auto bounds = [](const TControl *c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); };
    QCOMPARE(bounds(button), QRect(0, 400, 687, 58));
    QCOMPARE(bounds(bar), QRect(0, 320, 687, 80));
    QCOMPARE(bounds(picture), QRect(0, 0, 687, 320));
    // Inside the bar's one-pixel bevel.
    QCOMPARE(bounds(left), QRect(1, 1, 232, 78));
    // The bevel leaves 685 pixels inside, and 687 - 1 - 214 = 472. The middle then gets what lies
    // between 233 and 472, which is 239.
    QCOMPARE(bounds(right), QRect(472, 1, 214, 78));
    QCOMPARE(bounds(middle), QRect(233, 1, 239, 78));

    // Only the client-aligned controls grow: the button's top is 1080 - 58 = 1022, the bar's 1022
    // - 80 = 942, and the middle is 1705 - 233 = 1472 wide.
    form.SetClientSize(1920, 1080);
    QCOMPARE(bounds(button), QRect(0, 1022, 1920, 58));
    QCOMPARE(bounds(bar), QRect(0, 942, 1920, 80));
    QCOMPARE(bounds(picture), QRect(0, 0, 1920, 942));
    QCOMPARE(bounds(right), QRect(1705, 1, 214, 78));
    QCOMPARE(bounds(middle), QRect(233, 1, 1472, 78));

    // The board's start: the button goes, the bar grows to a sixth.
    button->SetVisible(false);
    bar->SetHeight(180);
    // A third of 1920 for each side. The two bevel pixels come off the middle, which gets 1918 -
    // 1280 = 638.
    left->SetWidth(640);
    right->SetWidth(640);
    QCOMPARE(bounds(bar), QRect(0, 900, 1920, 180));
    QCOMPARE(bounds(left), QRect(1, 1, 640, 178));
    QCOMPARE(bounds(middle), QRect(641, 1, 638, 178));
    QCOMPARE(bounds(right), QRect(1279, 1, 640, 178));
}

void TestControls::hiddenControlTakesNoRoom()
{
    TForm form(nullptr);
    form.SetClientSize(600, 600);
    auto *button = new TPanel(&form);
    button->SetParent(&form);
    button->SetBounds(0, 550, 600, 50);
    button->SetAlign(TAlign::alBottom);
    auto *bar = new TPanel(&form);
    bar->SetParent(&form);
    bar->SetBounds(0, 450, 600, 100);
    bar->SetAlign(TAlign::alBottom);
    QCOMPARE(bar->Top(), 450);
    button->SetVisible(false);
    // With the button gone the bar moves down by its 50 pixels: 600 - 100 = 500.
    QCOMPARE(bar->Top(), 500);
    // isVisibleTo asks whether it would show if the form did. The form is never shown here, so
    // isVisible would be false in either case.
    QVERIFY(!button->Widget()->isVisibleTo(form.Widget()));
}

void TestControls::panelCaptionCentredAndClipped_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("fits") << "100" << false;
    QTest::newRow("wider than the cell") << "ШШШШШШШШШШШШШШШШШШШШ" << true;
}

void TestControls::panelCaptionCentredAndClipped()
{
    QFETCH(QString, caption);
    QFETCH(bool, clipped);
    TForm form(nullptr);
    form.SetColor(clBlack);
    form.SetClientSize(400, 200);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(20, 20, 160, 90);
    panel->Font().SetSize(clipped ? 30 : 20);
    panel->Font().SetColor(clYellow);
    panel->SetCaption(caption);

    // grab() paints the widget into an image without the form being shown.
    const QImage image = panel->Widget()->grab().toImage();
    // Starts with the limits the wrong way round, so the first matching pixel sets all four and
    // last stays -1 if there is none.
    int first = image.width(), last = -1, top = image.height(), bottom = -1;
    // Leaves out the outermost pixel on each side, where the bevel is.
    for (int y = 1; y < image.height() - 1; ++y) {
        for (int x = 1; x < image.width() - 1; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Accepts the softened edges of yellow letters too; the limit on blue keeps white and
            // grey out.
            if (c.red() > 128 && c.green() > 128 && c.blue() < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QVERIFY2(last >= 0, "no caption drawn");
    // The sum is twice the centre, so 8 allows about four pixels off; the horizontal check below
    // allows two.
    QVERIFY2(std::abs((top + bottom) - image.height()) <= 8, "caption not centred vertically");
    if (clipped) {
        // Letters run on past both edges of the bevel, give or take a gap between two.
        QVERIFY2(first <= 3, qPrintable(QString::number(first)));
        QVERIFY2(last >= image.width() - 4, qPrintable(QString::number(last)));
    } else {
        QVERIFY2(std::abs((first + last) - image.width()) <= 4, "caption not centred horizontally");
        QVERIFY(first > 10);
    }
}

void TestControls::handlerErrorIsReported()
{
    QStringList reports;
    // Holds a reference to the local list, so it is reset below before that list goes out of
    // scope.
    Application->OnException = [&](const QString &caption, const QString &text) { reports << caption + " | " + text; };
    TForm form(nullptr);
    form.SetClientSize(200, 200);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 100);
    int clicks = 0;
    panel->OnClick = [&](TComponent *) {
        ++clicks;
        // Carries the number of the click, so the two reports can be told apart and the second
        // proves that the panel still answers after the first error.
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(clicks));
    };
    form.Show();
    QTest::mouseClick(panel->Widget(), Qt::LeftButton);
    QTest::mouseClick(panel->Widget(), Qt::LeftButton);
    Application->OnException = nullptr;

    QCOMPARE(clicks, 2);
    const QString title = Application->Title();
    QCOMPARE(reports, QStringList({title + " | List index out of bounds (1)", title + " | List index out of bounds (2)"}));
}

void TestControls::designIsScaledByTextHeight_data()
{
    QTest::addColumn<int>("designTextHeight");
    QTest::addColumn<double>("scale");
    // The form's font measures 13 pixels here, as on the designer's screen.
    QTest::newRow("same screen") << 13 << 1.0;
    // 13 / 10 = 1.3, the font's height here divided by its height in the design.
    QTest::newRow("designed with a smaller font") << 10 << 1.3;
}

void TestControls::designIsScaledByTextHeight()
{
    QFETCH(int, designTextHeight);
    QFETCH(double, scale);
    const QFont tahoma = [] { QFont f("Tahoma"); f.setPixelSize(11); return f; }();
    // The expected scales hold only if this font really is 13 pixels high, so a machine with other
    // fonts fails here and not in a later comparison.
    QCOMPARE(QFontMetrics(tahoma).height(), 13);

    QTemporaryDir dir;
    QFile file(dir.filePath("form.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"name": "Form9", "properties": {"Font.Name": "Tahoma", "Font.Height": -11, "TextHeight": %1,
        "ClientWidth": 400, "ClientHeight": 300, "Color": "clNavy"},
      "components": [{"name": "Panel1", "class": "TPanel", "properties": {"Left": 20, "Top": 10, "Width": 100, "Height": 50,
        "Tag": 7, "Caption": "x", "Font.Height": -20, "OnClick": "PanelClick"}}]})").arg(designTextHeight).toUtf8());
    // Puts the buffered text on disk before the form reads the file by name.
    file.close();

    DesignedForm form(file.fileName());
    QCOMPARE(form.Name(), QString("Form9"));
    QCOMPARE(form.Color(), clNavy);
    // With 1.3 the panel's 20, 10, 100 and 50 become 26, 13, 130 and 65, and the client width 400
    // becomes 520.
    const auto scaled = [scale](int v) { return int(std::lround(v * scale)); };
    QCOMPARE(form.ClientWidth(), scaled(400));
    auto *panel = dynamic_cast<TPanel *>(form.FindComponent("panel1"));
    QVERIFY(panel);
    QCOMPARE(QRect(panel->Left(), panel->Top(), panel->Width(), panel->Height()), QRect(scaled(20), scaled(10), scaled(100), scaled(50)));
    // The font height is scaled like a length and keeps its minus sign: -20 becomes -26. The tag
    // checked next is a plain number and must stay 7.
    QCOMPARE(panel->Font().Height(), -scaled(20));
    QCOMPARE(panel->Tag(), 7);
    QCOMPARE(panel->Parent(), &form);
    QTest::mouseClick(panel->Widget(), Qt::LeftButton);
    // Proves that the handler named in the design was connected to the one published by the form.
    QCOMPARE(form.clicks, 1);
}

int main(int argc, char *argv[])
{
    // Goes through the shared runner and not a QTEST macro, since these tests also use the global
    // Application.
    return runVclTests<TestControls>(argc, argv);
}
#include "tst_controls.moc"
