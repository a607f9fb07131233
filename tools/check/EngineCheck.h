#pragma once

#include "Report.h"

class EnginePage;

#include <QWebEngineView>

// Opens pages in the web engine the way the question window does: from a
// file, in a view of the window's page area, one page after another in the
// same engine.
class EngineCheck {
public:
    EngineCheck();

    void check(const QString &path, Report::Row &row);

private:
    QWebEngineView view_;
    EnginePage *page_;
};
