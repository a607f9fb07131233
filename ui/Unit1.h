#pragma once

#include "TForm.h"

#include <memory>

class TButton;
class TImage;
class TLabel;
class TPanel;
class TStringList;

// The board window, the screen the room watches. It starts as the title
// screen; the start button turns it into five theme rows of five prices, and
// the score bar along the bottom holds the three players' scores in its
// labels' captions, the only record of them.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent *AOwner);
    ~TForm1() override;

    TButton *Button1 = nullptr;
    TPanel *Panel1 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TImage *Image1 = nullptr;

    // The price cell whose question is up, or was last.
    TPanel *id = nullptr;
    std::unique_ptr<TStringList> bases;

    void FormShow(TComponent *Sender);
    void Button1Click(TComponent *Sender);
    void pnlClick(TComponent *Sender);
};

extern TForm1 *Form1;

// The board's cell of that number, or null before the board is built.
TPanel *cellOf(int number);
