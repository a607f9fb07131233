/*
 * Takes the board window from title screen to a grid of cells. The start button loads the themes,
 * hides the title controls and creates one panel per cell, whose Tag is the cell number that the
 * question window and cellOf read. A click on a price records the panel in id and shows the
 * question window, which hides the cell and changes the scores. Form2 must exist by the time this
 * window is shown.
 */
#include "Unit1.h"
#include "Unit2.h"

#include "ContentFiles.h"
#include "Rules.h"
#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TMediaPlayer.h"
#include "TPanel.h"
#include "TStringList.h"

TForm1 *Form1 = nullptr;

namespace {
constexpr int CellGap = 10;
constexpr int ThemeFontSize = 12;
constexpr int PriceFontSize = 60;
constexpr int ScreenSixths = 6;
} // namespace

TForm1::TForm1(TComponent *AOwner)
    : TForm(AOwner)
{
    // Handlers are published before the design loads, as its events name them; Bind comes after,
    // when the components exist.
    Publish(QStringLiteral("FormShow"), [this](TComponent *sender) { FormShow(sender); });
    Publish(QStringLiteral("Button1Click"), [this](TComponent *sender) { Button1Click(sender); });
    LoadDesign(QStringLiteral(":/ui/Unit1.json"));
    Bind(Button1, QStringLiteral("Button1"));
    Bind(Panel1, QStringLiteral("Panel1"));
    Bind(Label1, QStringLiteral("Label1"));
    Bind(Label2, QStringLiteral("Label2"));
    Bind(Label3, QStringLiteral("Label3"));
    Bind(Image1, QStringLiteral("Image1"));
}

TForm1::~TForm1() = default;

void TForm1::FormShow(TComponent *)
{
    Form2->MediaPlayer1->Play();
    Form2->keepPages();
}

void TForm1::Button1Click(TComponent *)
{
    Form2->MediaPlayer1->Stop();
    Form2->MediaPlayer1->Close();
    Form2->MediaPlayer1->Open();

    // The theme list is read and checked before anything of the title screen
    // goes, so a missing or short file leaves the title screen to try again.
    auto themes = std::make_unique<TStringList>();
    themes->LoadFromFile(QString::fromLatin1(game::ThemeFileName));
    // Strings is called only to fail on a line the file does not have.
    for (int row = 0; row < game::Rows; ++row)
        themes->Strings(row);
    // Set before the button hides, since that makes a host window read the theme names from bases.
    bases = std::move(themes);

    Button1->SetVisible(false);
    Image1->SetVisible(false);

    for (int row = 0; row < game::Rows; ++row) {
        for (int column = 0; column < game::Columns; ++column) {
            const int cell = game::cellNumber(row, column);
            auto *pnl = new TPanel(this);
            pnl->SetParent(this);
            // Five rows take five sixths of the height and leave the last for the score bar. In an
            // 800 by 600 client area, row 2 column 3 lands at left 3 * 133 = 399 and top 200, and
            // measures 123 by 90.
            pnl->SetTop(row * (ClientHeight() / ScreenSixths));
            pnl->SetLeft(column * (ClientWidth() / ScreenSixths));
            pnl->SetHeight(ClientHeight() / ScreenSixths - CellGap);
            pnl->SetWidth(ClientWidth() / ScreenSixths - CellGap);
            if (game::isThemeCell(cell)) {
                pnl->Font().SetSize(ThemeFontSize);
                pnl->Font().SetColor(clYellow);
                pnl->SetCaption(bases->Strings(row));
            } else {
                pnl->Font().SetSize(PriceFontSize);
                pnl->Font().SetColor(clBlue);
                pnl->SetCaption(QString::fromStdString(game::priceCaption(cell)));
                pnl->OnClick = [this](TComponent *sender) { pnlClick(sender); };
            }
            pnl->SetTag(cell);
        }
    }

    Panel1->SetHeight(ClientHeight() / ScreenSixths);
    Label1->SetWidth(ClientWidth() / 3);
    Label3->SetWidth(ClientWidth() / 3);
}

void TForm1::pnlClick(TComponent *Sender)
{
    // While a question is up, its cell stays the current one: the verdict
    // scores the question that was really asked.
    if (!Form2->Visible())
        id = &dynamic_cast<TPanel &>(*Sender);
    // id is set first because the question window's FormShow reads it.
    Form2->Show();
}

// Searches the components the form owns by Tag. The score bar is a TPanel too, but its Tag is no
// cell number, so it is left out.
TPanel *cellOf(int number)
{
    for (int i = 0; i < Form1->ComponentCount(); ++i) {
        auto *panel = dynamic_cast<TPanel *>(Form1->Components(i));
        if (panel && panel != Form1->Panel1 && panel->Tag() == number)
            return panel;
    }
    return nullptr;
}
