#pragma once

#include "PageCover.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>

class QQuickWidget;
class QTemporaryFile;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

// Draws the pages a game will show ahead, one at a time in a view of the
// question's size that is never on screen, and keeps a compact picture of
// each, so that a question's page can be on view at once while the engine
// loads it live. A page file larger than LargestPage, or whose picture would
// take more than a byte a pixel, is left to be shown live.
//
// A picture stands only for the very file it was drawn from: the same file
// (device and inode), of the same size and times as when it was drawn, and
// the file unchanged all through its drawing; a page the engine
// could not draw (an error page, a blank or one-colour view, one still moving
// long after it loaded) is not kept. The view reads only the file it is
// drawing, under the same rules as the question's own view.
class KeptPages : public QObject {
public:
    // Generous for a saved page, and small enough that reading it between
    // two clicks holds neither up.
    static constexpr qint64 LargestPage = 16 * 1024 * 1024;
    // A renderer keeps some of every page it has drawn, so the drawing
    // starts over in a fresh one after this many.
    static constexpr int PagesPerRenderer = 2;

    // A view is made for the drawing, with a page of newPage's, while there
    // are pages to draw; its rules ask Source() what it may read.
    KeptPages(std::function<QWebEnginePage *()> newPage, QObject *parent);
    ~KeptPages() override;

    // Draws these pages, in turn, at this size; paths that are no regular
    // file are passed over.
    void Keep(const QStringList &paths, QSize size);
    // Whether there is a picture of the page at path drawn at size.
    bool Has(const QString &path, QSize size) const;
    // That picture as the cover shows it, or none.
    CoverPicture Picture(const QString &path, QSize size) const;
    // What the view is given now: the only file its page may read.
    QUrl Source() const;
    // While a question is on view no other page is begun, so that nothing
    // draws beside the live page and the zoom the pages share is the host's;
    // the one being drawn, in a renderer of its own, goes on.
    void Pause();
    void Resume();

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        // Set by the system on every change, never back.
        timespec changed {};
        bool operator==(const Stamp &other) const;
    };
    struct Kept {
        Stamp stamp;
        QSize size;
        // Runs of one colour and pixels one by one, row after row, and
        // those runs compressed: a page's text repeats the same few.
        QByteArray runs;
        // The hash of the picture's pixels.
        size_t hash = 0;
    };
    static Stamp StampOf(const struct stat &status);
    static bool StampOf(const QString &path, Stamp &stamp);
    std::map<QString, Kept>::const_iterator Find(const QString &path, QSize size) const;

    void MakeView();
    QImage Drawing() const;
    void Watch(QQuickWidget *drawing);
    void Next();
    void LoadingChanged(const QWebEngineLoadingInfo &info);
    void FrameDrawn();
    void Settled();
    void Done();
    void Trim();
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::function<QWebEnginePage *()> newPage_;
    std::unique_ptr<QWebEngineView> view_;
    QTimer *settle_;
    QTimer *giveUp_;
    QTimer *trim_;
    QStringList waiting_;
    QSize size_;
    // A page's picture being made compact: kept while pages are drawn, so
    // that each page does not take fresh memory.
    QByteArray runs_;
    // The page being drawn: its path, its stamp before it was read, and what
    // the engine was given for it.
    QString path_;
    Stamp stamp_;
    QUrl source_;
    std::unique_ptr<QTemporaryFile> copy_;
    // What the view showed when the page was asked for, by its hash: a page
    // that looks the same is not kept.
    size_t before_ = 0;
    bool loaded_ = false;
    bool paused_ = false;
    // Pages begun since the latest view was made; none once the drawing's
    // memory has gone.
    int begun_ = 0;
    std::map<QString, Kept> kept_;
};
