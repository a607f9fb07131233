#pragma once

#include "Exception.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

// A list of text lines, read from a file as a whole: decoded by its mark or
// in the ANSI code page, split at CR LF, LF and CR, ending at the first NUL.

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

class TStringList {
public:
    // A bare name is taken against the working directory.
    void LoadFromFile(const QString &fileName);
    // The bytes of a whole file, read as LoadFromFile reads them.
    void LoadFromBytes(QByteArrayView bytes);
    void SetText(QString text);

    int Count() const;
    QString Strings(int index) const;

private:
    qsizetype LineEnd(qsizetype start) const;
    qsizetype NextLine(qsizetype start) const;

    // A line is found in the whole text when asked for, from the start of a
    // line a few before it, which is kept: a file of a million lines costs
    // no million strings, and a file of line ends alone little beyond its text.
    QString text_;
    std::vector<qsizetype> marks_;
    qsizetype count_ = 0;
};
