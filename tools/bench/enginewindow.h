#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QStackedLayout;
class QWebEngineView;

// A frameless window that shows a solid colour until it is clicked, then the
// given pages one after another, one for each left click. A right click shows
// the solid colour again in the other of its two shades, which is the fastest
// change a click can make on the screen.
class EngineWindow : public QWidget {
    Q_OBJECT
public:
    explicit EngineWindow(const QStringList &pages, const QColor &colour, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNextPage();
    void flipColour();

    QStackedLayout *stack_;
    QWidget *panel_;
    // Made on the first click, so that the first page pays for starting the
    // engine as a window that opens a page for the first time would.
    QWebEngineView *view_ = nullptr;
    QStringList pages_;
    qsizetype next_ = 0;
    QColor colour_;
    bool shaded_ = false;
};
