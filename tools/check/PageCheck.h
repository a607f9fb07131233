#pragma once

#include "Report.h"

#include <QDir>

// A question page as a MIME archive: the line ends the web engine insists
// on, a multipart/related root, an HTML part, and a part for every picture,
// frame and stylesheet the page asks for.
class PageCheck {
public:
    PageCheck(const QDir &folder, const QString &fileName);

    Report::Row check() const;

private:
    QString path_;
    QString fileName_;
};
