#include "TWebBrowser.h"
#include "ControlWidget.h"

#include <QUrl>
#include <QWebEngineView>

TWebBrowser::TWebBrowser(TComponent *AOwner)
    : TControl(AOwner, new ControlWidget<QWebEngineView>(*this))
{
    SetBounds(0, 0, 300, 150);
}

QWebEngineView *TWebBrowser::view() const
{
    return static_cast<QWebEngineView *>(Widget());
}

void TWebBrowser::Navigate(const QString &path)
{
    view()->load(QUrl::fromLocalFile(path));
}

QString TWebBrowser::LocationURL() const
{
    return view()->url().toString();
}
