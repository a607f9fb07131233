#include "enginewindow.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>

EngineWindow::EngineWindow(const QStringList &pages, const QColor &colour, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , stack_(new QStackedLayout(this))
    , panel_(new QWidget(this))
    , pages_(pages)
    , colour_(colour)
{
    panel_->setAutoFillBackground(true);
    panel_->setPalette(QPalette(colour_));
    stack_->addWidget(panel_);

    // Clicks are taken at the window, before the page under the pointer
    // could act on them. The filter sits on the application because the view
    // replaces the window's QWindow when it first needs an OpenGL surface.
    QCoreApplication::instance()->installEventFilter(this);
}

bool EngineWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!windowHandle() || watched != windowHandle())
        return false;
    // A click counts on release, as a button's does; acting on the press
    // would make the first view while the button is down, and the new
    // native surface that the view needs would lose the release.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton)
            showNextPage();
        else if (button == Qt::RightButton)
            flipColour();
        return true;
    }
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
}

void EngineWindow::showNextPage()
{
    if (next_ >= pages_.size()) {
        qWarning("bench-engine: no more pages");
        return;
    }
    if (!view_) {
        view_ = new QWebEngineView(this);
        stack_->addWidget(view_);
    }
    view_->load(QUrl::fromLocalFile(pages_[next_++]));
    stack_->setCurrentWidget(view_);
}

void EngineWindow::flipColour()
{
    shaded_ = !shaded_;
    panel_->setPalette(QPalette(shaded_ ? colour_.darker(200) : colour_));
    stack_->setCurrentWidget(panel_);
}
