#include "Diagnostics.h"

#include <QByteArray>
#include <QLoggingCategory>

void QuietDiagnostics()
{
    if (!qEnvironmentVariableIsEmpty("TRIMBOLA_DIAGNOSTICS"))
        return;
    // The X platform's warnings stay: they are the one place the reason its display cannot be opened is told.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false\nqt.qpa.xcb.warning=true"));
    // Chromium writes its own log past Qt's: only its fatal errors.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
}
