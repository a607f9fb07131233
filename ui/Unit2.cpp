#include "Unit2.h"
#include "Unit1.h"

#include "ContentFiles.h"
#include "Rules.h"
#include "SysUtils.h"
#include "TImage.h"
#include "TLabel.h"
#include "TMediaPlayer.h"
#include "TPanel.h"
#include "TWebBrowser.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(TComponent *AOwner)
    : TForm(AOwner)
{
    Publish(QStringLiteral("FormShow"), [this](TComponent *sender) { FormShow(sender); });
    Publish(QStringLiteral("FormClose"), [this](TComponent *sender) { FormClose(sender); });
    Publish(QStringLiteral("FormKeyDown"), [this](TComponent *sender, int &key) { FormKeyDown(sender, key); });
    Publish(QStringLiteral("ImageMyClick"), [this](TComponent *sender) { ImageMyClick(sender); });
    Publish(QStringLiteral("Panel1DblClick"), [this](TComponent *sender) { Panel1DblClick(sender); });
    LoadDesign(QStringLiteral(":/ui/Unit2.json"));
    Bind(MediaPlayer1, QStringLiteral("MediaPlayer1"));
    Bind(WebBrowser1, QStringLiteral("WebBrowser1"));
    Bind(Panel1, QStringLiteral("Panel1"));
    Bind(Image1, QStringLiteral("Image1"));
    Bind(Image2, QStringLiteral("Image2"));
    Bind(Image3, QStringLiteral("Image3"));
    Bind(Image4, QStringLiteral("Image4"));
    Bind(Image5, QStringLiteral("Image5"));
    Bind(Image6, QStringLiteral("Image6"));
}

// Every question's page is drawn ahead, for it to be on view at once.
void TForm2::keepPages()
{
    QStringList paths;
    for (int cell = 0; cell < game::Rows * game::Columns; ++cell) {
        if (game::isPriceCell(cell))
            paths << QString::fromStdString(game::pagePath(cell));
    }
    WebBrowser1->KeepPages(paths);
}

void TForm2::FormShow(TComponent *)
{
    Form1->id->SetVisible(false);
    const int n = Form1->id->Tag();
    WebBrowser1->Navigate(QString::fromStdString(game::pagePath(n)));
    MediaPlayer1->Play();
}

// However the question window goes (a verdict, a dismissal, Alt+F4), the
// music stops and is back at its start for the next question.
void TForm2::FormClose(TComponent *)
{
    MediaPlayer1->Stop();
    MediaPlayer1->SetPosition(0);
}

// For a host whose mouse is imprecise under pressure: keys 1 to 6 are the six
// verdict buttons from left to right, Escape dismisses as a double click on
// the strip does.
void TForm2::FormKeyDown(TComponent *, int &Key)
{
    if (Key >= '1' && Key <= '6')
        ImageMyClick(FindComponent(QStringLiteral("Image") + QChar(Key)));
    else if (Key == VK_ESCAPE)
        Panel1DblClick(Panel1);
}

void TForm2::ImageMyClick(TComponent *Sender)
{
    const int t = dynamic_cast<TImage &>(*Sender).Tag();
    const int p = game::verdictPlayer(t);
    // The design guarantees Label1 to Label3; the board binds them at creation.
    auto &score = dynamic_cast<TLabel &>(*Form1->FindComponent(QStringLiteral("Label") + IntToStr(p)));
    score.SetCaption(IntToStr(game::scoreAfter(StrToInt(score.Caption()), t, Form1->id->Tag())));
    MediaPlayer1->Stop();
    MediaPlayer1->SetPosition(0);
    Close();
}

void TForm2::Panel1DblClick(TComponent *)
{
    MediaPlayer1->Stop();
    MediaPlayer1->SetPosition(0);
    Close();
}
