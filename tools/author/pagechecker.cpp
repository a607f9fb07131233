#include "pagechecker.h"

#include "QuestionPageArea.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <chrono>

namespace {

constexpr std::chrono::seconds LoadTimeout{30};

// Runs in the page after it loaded; the page itself has no scripts, and an
// archive opened from a file would not run them anyway.
constexpr char Inspection[] = R"((function() {
  var broken = 0;
  for (var i = 0; i < document.images.length; ++i) {
    var picture = document.images[i];
    if (!picture.complete || picture.naturalWidth === 0)
      ++broken;
  }
  var area = document.querySelector('main');
  var fits = !area || (area.scrollHeight <= area.clientHeight + 1 && area.scrollWidth <= area.clientWidth + 1);
  return [broken, fits];
})())";

} // namespace

QList<PageChecker::Report> PageChecker::check(const QStringList &paths) const
{
    if (paths.isEmpty())
        return {};
    // Declared before the view so that they outlive any answer the page still sends while it closes.
    QList<Report> reports;
    bool waiting = false;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setInterval(LoadTimeout);

    QWebEngineView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(game::QuestionPageArea.width, game::QuestionPageArea.height);
    view.show();

    const auto loadNext = [&] {
        if (reports.size() == paths.size()) {
            loop.quit();
            return;
        }
        waiting = true;
        timeout.start();
        view.load(QUrl::fromLocalFile(paths.at(reports.size())));
    };

    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { loop.quit(); });
    QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        if (!waiting)
            return;
        waiting = false;
        if (!ok) {
            reports.append(Report{});
            loadNext();
            return;
        }
        view.page()->runJavaScript(QString::fromLatin1(Inspection), QWebEngineScript::ApplicationWorld,
                                   [&](const QVariant &result) {
            if (!loop.isRunning())
                return;
            const QVariantList values = result.toList();
            reports.append(values.size() == 2 ? Report{true, values.at(0).toInt(), values.at(1).toBool()}
                                              : Report{});
            loadNext();
        });
    });

    loadNext();
    loop.exec();
    timeout.stop();
    // A page that never finished loading is reported as not loaded, and so are those after it.
    while (reports.size() < paths.size())
        reports.append(Report{});
    return reports;
}
