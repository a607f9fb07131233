#pragma once

#include <QString>
#include <QStringList>

// The errors of one run. Only the first ones are kept in full: a source in
// the wrong format can give one for each of its lines, and an author fixes
// the first ones first.
class ErrorList
{
public:
    static constexpr int Shown = 20;

    void add(const QString &message);
    bool isEmpty() const { return count_ == 0; }
    // The errors as printed: the first Shown, then how many more there are.
    QStringList lines() const;

private:
    QStringList shown_;
    qsizetype count_ = 0;
};
