#include "Diagnostics.h"

#include <QByteArray>
#include <QLoggingCategory>

void QuietDiagnostics()
{
    if (!qEnvironmentVariableIsEmpty("TRIMBOLA_DIAGNOSTICS"))
        return;
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    // Chromium writes its own log past Qt's: only its fatal errors.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
}
