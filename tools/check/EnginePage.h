#pragma once

#include <QStringList>
#include <QWebEnginePage>

// A page that keeps the errors the engine writes to its console. The engine
// itself reports there why it could not read an archive; a saved page runs no
// scripts of its own to write anything else. Other messages go to the log.
class EnginePage : public QWebEnginePage {
public:
    explicit EnginePage(QObject *parent);

    // Takes the errors written since the last time.
    QStringList takeErrors();

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    QStringList errors_;
};
