#pragma once

#include "TForm.h"

class TImage;
class TMediaPlayer;
class TPanel;
class TWebBrowser;

// The question window: the current cell's page above a white strip with a
// green and a red button for each player. It owns the game's music track,
// which both windows drive: every question plays it from its start, and every
// verdict or dismissal stops it and rewinds it.
class TForm2 : public TForm {
public:
    explicit TForm2(TComponent *AOwner);

    TMediaPlayer *MediaPlayer1 = nullptr;
    TWebBrowser *WebBrowser1 = nullptr;
    TPanel *Panel1 = nullptr;
    TImage *Image1 = nullptr;
    TImage *Image2 = nullptr;
    TImage *Image3 = nullptr;
    TImage *Image4 = nullptr;
    TImage *Image5 = nullptr;
    TImage *Image6 = nullptr;

    // Has the web view draw every question's page ahead.
    void keepPages();

    void FormShow(TComponent *Sender);
    void FormClose(TComponent *Sender);
    void FormKeyDown(TComponent *Sender, int &Key);
    void ImageMyClick(TComponent *Sender);
    void Panel1DblClick(TComponent *Sender);
};

extern TForm2 *Form2;
