/*
 * Splits the engine's console by level: errors pile up until takeErrors() hands them over.
 */
#include "EnginePage.h"

#include <utility>

EnginePage::EnginePage(QObject *parent)
    : QWebEnginePage(parent)
{
}

QStringList EnginePage::takeErrors()
{
    // Leaves an empty list behind, so no error is handed over twice.
    return std::exchange(errors_, {});
}

void EnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                          const QString &sourceID)
{
    if (level == ErrorMessageLevel)
        errors_.append(message);
    else
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}
