#include "TWebBrowser.h"
#include "ControlWidget.h"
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

class TWebBrowser::View : public ControlWidget<QWebEngineView> {
public:
    explicit View(TWebBrowser &browser)
        : ControlWidget(browser)
    {
    }

protected:
    TWebBrowser &browser() const { return static_cast<TWebBrowser &>(control()); }

    // The engine makes a new drawing widget when it starts over in another
    // renderer.
    void childEvent(QChildEvent *event) override
    {
        ControlWidget::childEvent(event);
        if (!event->polished() || !browser().cover_)
            return;
        if (auto *drawing = qobject_cast<QQuickWidget *>(event->child()))
            browser().Watch(drawing);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *drawing = qobject_cast<QQuickWidget *>(watched); drawing && event->type() == QEvent::Hide)
            browser().cover_->DrawingHidden(drawing);
        return ControlWidget::eventFilter(watched, event);
    }
};

// The view's page goes only where the control sends it, and its scripts, where
// any run, ask nobody anything: a dialog would hold up the whole game.
class TWebBrowser::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, const TWebBrowser &browser, QObject *parent)
        : QWebEnginePage(profile, parent), browser_(browser)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return isMainFrame && type == NavigationTypeTyped && url == browser_.own_;
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    // Also asked whether to leave a page, which the game always does.
    bool javaScriptConfirm(const QUrl &, const QString &) override { return true; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }

private:
    const TWebBrowser &browser_;
};

// Whatever the engine would fetch, for the page or from it, asks here first.
class TWebBrowser::Requests : public QWebEngineUrlRequestInterceptor {
public:
    Requests(const TWebBrowser &browser, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), browser_(browser)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override { info.block(info.requestUrl() != browser_.own_); }

private:
    const TWebBrowser &browser_;
};

TWebBrowser::TWebBrowser(TComponent *AOwner)
    : TControl(AOwner, new View(*this))
{
    QWebEngineView *web = view();
    // Off the record: no cache, cookies or history of a page on disk.
    auto *profile = new QWebEngineProfile;
    profile->setUrlRequestInterceptor(new Requests(*this, profile));
    auto *page = new Page(profile, *this, web);
    // The profile has to outlive its page.
    profile->setParent(page);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    web->setPage(page);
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

QWebEngineView *TWebBrowser::view() const
{
    return static_cast<QWebEngineView *>(Widget());
}

void TWebBrowser::Navigate(const QString &path)
{
    const QFileInfo file(path);
    location_ = QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
    // A pipe, a device or a folder would hold the engine reading it for good.
    if (file.exists() && !file.isFile()) {
        pageCopy_.reset();
        source_ = QUrl(QStringLiteral("about:blank"));
    } else if ((pageCopy_ = engineCopy(path))) {
        source_ = QUrl::fromLocalFile(pageCopy_->fileName());
    } else {
        source_ = location_;
    }
    cover_->PageAsked();
    Load(source_);
}

void TWebBrowser::Load(const QUrl &url)
{
    own_ = url;
    // Zoom belongs to the engine's profile, not to a page: a host's
    // Ctrl+wheel on one question would zoom every later one.
    view()->setZoomFactor(1);
    view()->load(url);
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
    return qobject_cast<QQuickWidget *>(view()->focusProxy());
}

void TWebBrowser::Watch(QQuickWidget *drawing)
{
    drawing->installEventFilter(view());
    QObject::connect(drawing->quickWindow(), &QQuickWindow::afterRendering, cover_, [this] { cover_->FrameDrawn(); });
}

// Besides starting the page's renderer, the engine reads the first saved
// page of a program more slowly than the next ones (after a blank page
// alone, the first question came about 14 ms later), so a page of the game's
// kind is loaded as soon as the control is made, while the window is still
// hidden. It is read from a file, as the questions are, so that they share
// its renderer; a page from memory (a data: URL) would get one of its own.
// Without a temporary folder to write in, a blank page still starts the
// renderer.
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
    if (info.url() != source_ || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    pageCopy_.reset();
    cover_->PageLoaded();
}

// A load begun while another is still being read, the warm-up page of a new
// window or a question closed before its page had loaded, is reported as part
// of that one, under the other's name, and never on its own; but the engine
// always says when the view's page has become the new one.
void TWebBrowser::UrlChanged(const QUrl &url)
{
    if (url == source_)
        cover_->PageArrived();
}
