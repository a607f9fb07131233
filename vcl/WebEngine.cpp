#include "WebEngine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>

#include <unistd.h>

void PrepareBareWebEngine()
{
    // The engine's sandbox cannot start as root; any other account keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void PrepareWebEngine()
{
    PrepareBareWebEngine();
    // The question window is hidden between questions, and the engine would
    // slow a hidden page's renderer and its timers, so the next page would
    // come late. The pages drawn ahead keep a renderer of their own: in the
    // question's, the layout of a long page being drawn would hold up a click's.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            (flags + " --disable-renderer-backgrounding --disable-background-timer-throttling").trimmed());
    // Qt WebEngine wants its contexts shared before the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Without a graphics card OpenGL is itself drawn by the processor, and
    // slower so than Qt Quick's own software drawing, for the pages and for the
    // board and scores, which share the window system with the engine.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void PrepareWebEngineWithoutScreen()
{
    PrepareWebEngine();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}
