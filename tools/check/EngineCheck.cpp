#include "EngineCheck.h"
#include "EnginePage.h"
#include "QuestionPageArea.h"
#include "WebArchive.h"

#include <QEventLoop>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>
#include <memory>
#include <optional>

namespace {

constexpr std::chrono::seconds LoadTimeout{30};

// Run in the page once it has loaded. A page shows something when it has
// text, a picture, a frame or any painted background; and a picture is shown
// when the engine could decode it.
constexpr char Inspection[] = R"((function() {
  var unshown = [];
  for (var i = 0; i < document.images.length; ++i) {
    var picture = document.images[i];
    if (!picture.complete || picture.naturalWidth === 0)
      unshown.push(picture.getAttribute('src') || '');
  }
  var painted = Array.prototype.some.call(document.querySelectorAll('*'), function(element) {
    var style = getComputedStyle(element);
    return style.backgroundImage !== 'none' || style.backgroundColor !== 'rgba(0, 0, 0, 0)';
  });
  var body = document.body;
  var shows = !!body && (body.innerText.trim() !== '' || document.images.length > 0 || painted
      || body.querySelector('frame, iframe, object, embed, video, canvas, svg') !== null);
  return [shows, unshown];
})())";

// The engine runs no script and no refresh of a saved page, and says so for
// each: the page's own row already warns of them.
bool isBlockedScript(const QString &message)
{
    return message.startsWith(QStringLiteral("Blocked script execution"))
            || message.startsWith(QStringLiteral("Refused to execute the redirect"));
}

// The page as the question window gives it to the engine: the file itself,
// or the copy of it the engine can show whole, kept in `copy` until read.
QUrl pageUrl(const QString &path, std::unique_ptr<QTemporaryFile> &copy)
{
    copy = EngineCopy(path);
    return QUrl::fromLocalFile(copy ? copy->fileName() : path);
}

} // namespace

EngineCheck::EngineCheck()
    : page_(new EnginePage(&view_))
{
    view_.setPage(page_);
    view_.setAttribute(Qt::WA_DontShowOnScreen);
    view_.resize(game::QuestionPageArea.width, game::QuestionPageArea.height);
    view_.show();
}

void EngineCheck::check(const QString &path, Report::Row &row)
{
    std::unique_ptr<QTemporaryFile> copy;
    const QUrl url = pageUrl(path, copy);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::optional<QWebEngineLoadingInfo> outcome;
    QObject::connect(page_, &QWebEnginePage::loadingChanged, &loop, [&](const QWebEngineLoadingInfo &info) {
        // A page given up on earlier may still report; only this one counts.
        if (info.url() != url || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        outcome = info;
        loop.quit();
    });
    timeout.start(LoadTimeout);
    view_.load(url);
    loop.exec();

    // Said while loading: why an archive could not be read.
    for (QString message : page_->takeErrors()) {
        if (isBlockedScript(message))
            continue;
        message.remove(QStringLiteral(": ") + url.toString());
        row.add(Status::Error, QStringLiteral("the web engine says: %1").arg(message));
    }

    if (!outcome) {
        view_.stop();
        row.add(Status::Error,
                QStringLiteral("the web engine did not finish loading it in %1 s").arg(LoadTimeout.count()));
        return;
    }
    if (outcome->status() != QWebEngineLoadingInfo::LoadSucceededStatus) {
        const QString reason = outcome->errorString();
        row.add(Status::Error, reason.isEmpty() ? QStringLiteral("the web engine did not load it")
                                                : QStringLiteral("the web engine did not load it: %1").arg(reason));
        return;
    }

    // The answer may come after this check has given up on it, so it owns its place.
    const auto inspection = std::make_shared<std::optional<QVariantList>>();
    page_->runJavaScript(QString::fromLatin1(Inspection), QWebEngineScript::ApplicationWorld,
                         [inspection, waiting = QPointer<QEventLoop>(&loop)](const QVariant &result) {
                             *inspection = result.toList();
                             if (waiting)
                                 waiting->quit();
                         });
    timeout.start(LoadTimeout);
    loop.exec();
    const std::optional<QVariantList> &answer = *inspection;
    if (!answer || answer->size() != 2) {
        row.add(Status::Warning, QStringLiteral("the web engine loaded it but gave no account of what it shows"));
        return;
    }
    if (!answer->at(0).toBool())
        row.add(Status::Warning, QStringLiteral("the web engine shows nothing: an empty page"));
    const QStringList unshown = answer->at(1).toStringList();
    for (const QString &picture : unshown)
        row.add(Status::Error, QStringLiteral("the web engine cannot show the picture \"%1\"").arg(picture));
    if (answer->at(0).toBool() && unshown.isEmpty())
        row.add(Status::Ok, QStringLiteral("the web engine shows it"));
}
