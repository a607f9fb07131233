#pragma once

#include "TControl.h"

#include <QStringList>
#include <QUrl>

#include <memory>

class KeptPages;
class PageCover;
class QQuickWidget;
class QTemporaryFile;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

// Shows a question's saved page in the control's area, over Qt WebEngine, and
// lets nothing in the page reach beyond it.
//
// The room must never glimpse the previous question: from each Navigate a
// PageCover in the control's colour hides the view until it shows the new page.
// The pages given to KeepPages are drawn ahead (KeptPages), and the cover of
// such a page shows its picture: the page is on view at once, while the
// engine loads it live under the cover.
// Under the cover the control loads a saved page of its own as soon as it is
// made, so that the first question finds the engine started.
//
// A page comes from its author and is shown to a whole room: the view shows
// only the file the control itself loaded last, and nothing in a page reaches
// out. Its engine profile is its own and keeps nothing on disk; every request
// other than for that file is refused, every navigation that the control did
// not start (a link, a form, the history, a drop, a reload), every new window,
// every hand-over to another program, and every script dialog. There is no context
// menu, and each page opens at 100 %.
class TWebBrowser : public TControl {
public:
    explicit TWebBrowser(TComponent *AOwner);
    ~TWebBrowser() override;

    // Shows the page at a file path in the control's area; a missing file
    // shows the engine's error page (ERR_FILE_NOT_FOUND), and one that is not
    // a regular file a blank page.
    void Navigate(const QString &path);
    // The pages Navigate will be asked for, drawn ahead, hidden, while the
    // view is not in use, so that each is on view at once (KeptPages).
    void KeepPages(const QStringList &paths);
    // Whether the page at path would be on view at once.
    bool PageKept(const QString &path) const;
    // The file URL last navigated to, empty before the first Navigate.
    QString LocationURL() const;

protected:
    void Changed() override;

private:
    class EngineView;
    class Page;
    class Requests;
    QWebEngineView *WebView() const;

    // The engine's Qt Quick widget the page is drawn in, which the engine
    // replaces when it starts over in another renderer.
    QQuickWidget *Drawing() const;
    void WarmUp();
    // Every page the control shows is loaded through here.
    void Load(const QUrl &url);
    void Watch(QQuickWidget *drawing);
    void StartKeeping();
    void LoadingChanged(const QWebEngineLoadingInfo &info);
    void UrlChanged(const QUrl &url);

    // Every page on it goes before it, however the window, its widgets and the
    // control go: the view's page and the pages drawn ahead are the control's.
    std::unique_ptr<QWebEngineProfile> profile_;
    PageCover *cover_ = nullptr;
    QUrl location_;
    // What the engine was given for it: the page's file, the copy of it the
    // engine can show whole until the engine has read it, or a blank page.
    QUrl source_;
    std::unique_ptr<QTemporaryFile> pageCopy_;
    // What the control loaded last: the only file the engine may read.
    QUrl own_;
    // The warm-up page's file, until the engine has read it.
    std::unique_ptr<QTemporaryFile> warmUp_;
    std::unique_ptr<KeptPages> kept_;
    // The engine's renderer is started, and the window that asks for them on
    // view, before the pages drawn ahead start theirs.
    bool engineStarted_ = false;
    QStringList toKeep_;
    // The view only shows it; it goes first, while the rest of the control
    // is whole for what the view does as it loses its page.
    std::unique_ptr<Page> page_;
};
