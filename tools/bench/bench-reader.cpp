// Times reading theme files with TStringList::LoadFromFile: UTF-8 with its
// mark, Cyrillic lines of 30 characters ending in CR LF, at 1 KB, 1 MB and
// 100 MB, one 100 MB file that is a single line, and 100 MB of Latin lines
// without a mark, which the code page doubles in memory. Prints one row a
// size, with the most memory a read took beside what the process held before:
//
//   name bytes lines runs best_ms median_ms worst_ms best_MB/s peak_MB peak_per_file_MB
//
// Rows starting with '#' are comments. Exit status 1 if a file read back
// with a wrong number of lines, as then its figure would mean nothing.

#include "TStringList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    const char *name;
    qint64 bytes;
    bool singleLine;
    bool ansi;
    int runs;
};

constexpr Sample samples[] = {
    {"utf8-1KB", 1024, false, false, 20},
    {"utf8-1MB", 1024 * 1024, false, false, 10},
    {"utf8-100MB", 100 * 1024 * 1024, false, false, 3},
    {"utf8-100MB-one-line", 100 * 1024 * 1024, true, false, 3},
    {"ansi-100MB", 100 * 1024 * 1024, false, true, 3},
};

constexpr double BytesPerMB = 1024.0 * 1024.0;

// A figure of /proc/self/status, in MB.
double statusMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    qFatal("no %s in /proc/self/status", field);
}

// From here the process's peak is what it holds now.
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("cannot reset the peak memory through /proc/self/clear_refs");
}

// Writes about `bytes` bytes and returns how many lines a reader must find.
int writeThemeFile(const QString &path, qint64 bytes, bool singleLine, bool ansi)
{
    // 28 Cyrillic letters and spaces, two digits: 30 characters, 58 bytes;
    // or 28 Latin letters and spaces, which are 28 bytes.
    const QByteArray text = ansi ? QByteArray("Capitals and rivers of ours ")
                                 : QStringLiteral("Столицы и реки нашей страны ").toUtf8();
    QByteArray data(ansi ? "" : "\xEF\xBB\xBF");
    data.reserve(bytes + 64);
    int lines = 0;
    while (data.size() < bytes) {
        data += text;
        data += QByteArray::number(lines % 90 + 10);
        if (!singleLine) {
            data += "\r\n";
            ++lines;
        }
    }
    if (singleLine)
        lines = 1;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return lines;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("cannot make a temporary folder");

    std::printf("# name bytes lines runs best_ms median_ms worst_ms best_MB/s peak_MB peak_per_file_MB\n");
    int status = 0;
    for (const Sample &sample : samples) {
        const QString path = dir.filePath(QString::fromLatin1(sample.name) + QStringLiteral(".txt"));
        const int lines = writeThemeFile(path, sample.bytes, sample.singleLine, sample.ansi);
        const qint64 bytes = QFile(path).size();

        std::vector<double> times;
        double peak = 0;
        for (int run = 0; run < sample.runs; ++run) {
            resetPeak();
            const double before = statusMB("VmRSS:");
            TStringList list;
            QElapsedTimer timer;
            timer.start();
            list.LoadFromFile(path);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            peak = std::max(peak, statusMB("VmHWM:") - before);
            if (list.Count() != lines) {
                std::fprintf(stderr, "bench-reader: %s: read %d lines, wrote %d\n", sample.name, list.Count(), lines);
                status = 1;
            }
        }
        std::sort(times.begin(), times.end());
        const double best = times.front();
        const double megabytes = double(bytes) / BytesPerMB;
        std::printf("%s %lld %d %d %.3f %.3f %.3f %.1f %.1f %.2f\n", sample.name, static_cast<long long>(bytes), lines,
                    sample.runs, best, times[times.size() / 2], times.back(), megabytes / (best / 1000.0), peak,
                    peak / megabytes);
        QFile::remove(path);
    }
    return status;
}
