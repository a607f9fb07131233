#include "TWebBrowser.h"
#include "ControlWidget.h"
#include "KeptPages.h"
#include "PageCover.h"
#include "WebArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

class TWebBrowser::EngineView : public ControlWidget<QWebEngineView> {
public:
    explicit EngineView(TWebBrowser &browser)
        : ControlWidget(browser)
    {
    }

protected:
    TWebBrowser &Browser() const { return static_cast<TWebBrowser &>(Control()); }

    // The engine makes a new drawing widget when it starts over in another
    // renderer.
    void childEvent(QChildEvent *event) override
    {
        ControlWidget::childEvent(event);
        if (!event->polished() || !Browser().cover_)
            return;
        if (auto *drawing = qobject_cast<QQuickWidget *>(event->child()))
            Browser().Watch(drawing);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *drawing = qobject_cast<QQuickWidget *>(watched); drawing && event->type() == QEvent::Hide) {
            Browser().cover_->DrawingHidden(drawing);
            // The question is over: pages are drawn ahead again.
            if (Browser().kept_)
                Browser().kept_->Resume();
        }
        return ControlWidget::eventFilter(watched, event);
    }
};

// The view's page goes only where the control sends it, and its scripts, where
// any run, ask nobody anything: a dialog would hold up the whole game.
class TWebBrowser::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, std::function<QUrl()> own, QObject *parent)
        : QWebEnginePage(profile, parent), own_(std::move(own))
    {
        settings()->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return isMainFrame && type == NavigationTypeTyped && url == own_();
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    // Also asked whether to leave a page, which the game always does.
    bool javaScriptConfirm(const QUrl &, const QString &) override { return true; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }

private:
    std::function<QUrl()> own_;
};

// Whatever the engine would fetch, for the page or from it, asks here first.
class TWebBrowser::Requests : public QWebEngineUrlRequestInterceptor {
public:
    Requests(const TWebBrowser &browser, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), browser_(browser)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl &url = info.requestUrl();
        info.block(url != browser_.own_ && (!browser_.kept_ || url != browser_.kept_->Source()));
    }

private:
    const TWebBrowser &browser_;
};

TWebBrowser::TWebBrowser(TComponent *AOwner)
    : TControl(AOwner, new EngineView(*this))
{
    QWebEngineView *web = WebView();
    // Off the record: no cache, cookies or history of a page on disk.
    profile_ = std::make_unique<QWebEngineProfile>();
    profile_->setUrlRequestInterceptor(new Requests(*this, profile_.get()));
    page_ = std::make_unique<Page>(profile_.get(), [this] { return own_; }, nullptr);
    web->setPage(page_.get());
    web->setContextMenuPolicy(Qt::NoContextMenu);
    cover_ = new PageCover(web, [this] { return Drawing(); });
    QObject::connect(web->page(), &QWebEnginePage::loadingChanged, web,
                     [this](const QWebEngineLoadingInfo &info) { LoadingChanged(info); });
    QObject::connect(web, &QWebEngineView::urlChanged, web, [this](const QUrl &url) { UrlChanged(url); });
    // Until a page shows, the view is a browser's blank white.
    SetColor(clWhite);
    SetBounds(0, 0, 300, 150);
    WarmUp();
}

TWebBrowser::~TWebBrowser() = default;

QWebEngineView *TWebBrowser::WebView() const
{
    return static_cast<QWebEngineView *>(Widget());
}

void TWebBrowser::Navigate(const QString &path)
{
    // Qt WebEngine draws a page it read while the window was hidden as soon as
    // the window is back, before the next page replaces it, and keeps that
    // picture on view after the next page has begun to load; so, for as long
    // as the engine does so, a page that never came on view goes, with all
    // its renderer holds, before the next one is loaded.
    if (!location_.isEmpty() && cover_->Waiting() && !WebView()->page()->isVisible())
        WebView()->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    const QFileInfo file(path);
    location_ = QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
    // A pipe, a device or a folder would hold the engine reading it for good.
    if (file.exists() && !file.isFile()) {
        pageCopy_.reset();
        source_ = QUrl(QStringLiteral("about:blank"));
    } else if ((pageCopy_ = EngineCopy(path))) {
        source_ = QUrl::fromLocalFile(pageCopy_->fileName());
    } else {
        source_ = location_;
    }
    CoverPicture picture;
    if (kept_) {
        kept_->Pause();
        picture = kept_->Picture(path, WebView()->size());
    }
    cover_->PageAsked(picture);
    Load(source_);
}

void TWebBrowser::Load(const QUrl &url)
{
    own_ = url;
    // Qt WebEngine keeps the zoom in the profile, not in a page, so a host's
    // Ctrl+wheel on one question would zoom every later one.
    WebView()->setZoomFactor(1);
    WebView()->load(url);
}

void TWebBrowser::KeepPages(const QStringList &paths)
{
    // The benchmark's way to time the game without them.
    if (qEnvironmentVariable("TRIMBOLA_KEPT_PAGES") == QStringLiteral("0"))
        return;
    toKeep_ = paths;
    if (engineStarted_)
        StartKeeping();
}

bool TWebBrowser::PageKept(const QString &path) const
{
    return kept_ && kept_->Has(path, WebView()->size());
}

void TWebBrowser::StartKeeping()
{
    if (!kept_) {
        kept_ = std::make_unique<KeptPages>(
            [this] { return new Page(profile_.get(), [this] { return kept_->Source(); }, nullptr); }, nullptr);
    }
    kept_->Keep(toKeep_, WebView()->size());
    toKeep_.clear();
}

QString TWebBrowser::LocationURL() const
{
    return location_.toString();
}

void TWebBrowser::Changed()
{
    cover_->SetColour(QColor::fromRgb(Color()));
    TControl::Changed();
}

QQuickWidget *TWebBrowser::Drawing() const
{
    return qobject_cast<QQuickWidget *>(WebView()->focusProxy());
}

void TWebBrowser::Watch(QQuickWidget *drawing)
{
    drawing->installEventFilter(WebView());
    QObject::connect(drawing->quickWindow(), &QQuickWindow::afterRendering, cover_, [this] { cover_->FrameDrawn(); });
}

// Qt WebEngine starts a renderer only for a page and reads a program's first
// saved page more slowly than the next ones, which would make the first
// question late, so a page of the game's kind is loaded while the window is
// still hidden, for as long as the engine cannot be started ahead otherwise.
// It is read from a file, as the questions are, so that they share its
// renderer (a data: URL would get one of its own); without a temporary folder
// a blank page still starts the renderer.
void TWebBrowser::WarmUp()
{
    QFile page(QStringLiteral(":/vcl/warm-up.mht"));
    warmUp_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/trimbola-XXXXXX.mht"));
    if (!page.open(QIODevice::ReadOnly) || !warmUp_->open() || warmUp_->write(page.readAll()) != page.size()
        || !warmUp_->flush()) {
        warmUp_.reset();
        Load(QUrl(QStringLiteral("about:blank")));
        return;
    }
    Load(QUrl::fromLocalFile(warmUp_->fileName()));
}

void TWebBrowser::LoadingChanged(const QWebEngineLoadingInfo &info)
{
    // Read, or given up for the first question: the file goes.
    if (warmUp_ && info.url() == QUrl::fromLocalFile(warmUp_->fileName())
        && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        warmUp_.reset();
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
        engineStarted_ = true;
        if (!toKeep_.isEmpty())
            StartKeeping();
    }
    if (info.url() != source_ || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    pageCopy_.reset();
    cover_->PageLoaded();
}

// Qt WebEngine reports a load begun while another is still being read (the
// warm-up page of a new window, or a question closed before its page had
// loaded) as part of that one, under the other's name, and never on its own,
// but it always says when the view's page has become the new one; while it
// does so, this is how the cover learns of such a page.
void TWebBrowser::UrlChanged(const QUrl &url)
{
    if (url == source_)
        cover_->PageArrived();
}
