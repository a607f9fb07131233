#pragma once

#include "Exception.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

class EStringListError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EStringListError"); }
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EFOpenError"); }
};

// A list of text lines, read from a file as a whole: decoded by its mark or
// in the ANSI code page, split at CR LF, LF and CR, ending at the first NUL.
class TStringList {
public:
    // A bare name is taken against the working directory.
    void LoadFromFile(const QString &fileName);
    // The bytes of a whole file, read as LoadFromFile reads them.
    void LoadFromBytes(QByteArrayView bytes);
    void SetText(const QString &text);

    int Count() const { return int(lines_.size()); }
    QString Strings(int index) const;

private:
    // The lines as places in the whole text: a file of a million lines
    // costs no million strings.
    struct Line {
        qsizetype start;
        qsizetype length;
    };
    QString text_;
    std::vector<Line> lines_;
};
