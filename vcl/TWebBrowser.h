#pragma once

#include "TControl.h"

class QWebEngineView;

// The question pages' view, over Qt WebEngine.
class TWebBrowser : public TControl {
public:
    explicit TWebBrowser(TComponent *AOwner);

    // Shows the page at a file path in the control's area.
    void Navigate(const QString &path);
    QString LocationURL() const;

private:
    QWebEngineView *view() const;
};
