/*
 * Holds a whole text as one string and finds its lines on demand, instead of storing a string per
 * line. Files and byte blocks are decoded and both end in SetText, which counts the lines and
 * marks where every 64th starts. Strings jumps to the mark before the wanted line and walks on
 * from there.
 */
#include "TStringList.h"
#include "RegularFile.h"
#include "TextEncoding.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read a piece at a time, so that no more than one piece of the file's bytes
// is held beside its text.
constexpr qsizetype PieceBytes = 1 << 20;

// Every this many lines the list keeps where one starts.
constexpr qsizetype LinesPerMark = 64;

// Closes the descriptor on every way out of ReadText, exceptions included; it cannot be copied, so
// no copy closes it a second time.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

QString ReadText(const QString &fileName)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(fileName));
    const auto fail = [&](const QString &reason) {
        return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
    };

    const OpenedFile opened = OpenRegularFile(path);
    if (opened.fd < 0)
        throw fail(opened.failure);
    const FileDescriptor file(opened.fd);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        throw fail(SystemErrorText(errno));

    TextDecoder decoder(info.st_size);
    // A byte more than a small file holds, so its end shows in one read.
    QByteArray piece(std::min<qsizetype>(info.st_size + 1, PieceBytes), Qt::Uninitialized);
    // Reads until the end is reported, whatever size fstat gave; a read interrupted by a signal is
    // repeated.
    for (;;) {
        const ssize_t got = ::read(file.Get(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw fail(SystemErrorText(errno));
        if (got == 0)
            break;
        decoder.Add(QByteArrayView(piece.constData(), got));
    }
    return decoder.Finish().text;
}

} // namespace

void TStringList::LoadFromFile(const QString &fileName)
{
    // ReadText throws before SetText is called, so a failed load keeps the old lines.
    SetText(ReadText(fileName));
}

void TStringList::LoadFromBytes(QByteArrayView bytes)
{
    SetText(DecodeText(bytes).text);
}

void TStringList::SetText(QString text)
{
    text_ = std::move(text);
    // The text ends at its first null character; squeeze gives back the memory of the rest.
    const qsizetype nul = text_.indexOf(QChar(0));
    if (nul >= 0) {
        text_.truncate(nul);
        text_.squeeze();
    }
    marks_.clear();
    count_ = 0;
    // A break at the very end starts no further line: "a\n" counts as one line, "a\n\n" as two and
    // an empty text as none.
    for (qsizetype start = 0; start < text_.size(); start = NextLine(start)) {
        if (count_ % LinesPerMark == 0)
            marks_.push_back(start);
        ++count_;
    }
}

qsizetype TStringList::LineEnd(qsizetype start) const
{
    const auto *const begin = reinterpret_cast<const char16_t *>(text_.constData());
    const char16_t *const end = begin + text_.size();
    const char16_t *c = begin + start;
    while (c != end && *c != u'\r' && *c != u'\n')
        ++c;
    return c - begin;
}

qsizetype TStringList::NextLine(qsizetype start) const
{
    const qsizetype end = LineEnd(start);
    if (end == text_.size())
        return end;
    // CR LF is one break of two characters: in "a\r\nb" the line ends at 1 and the next starts at
    // 3.
    return end + (text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n' ? 2 : 1);
}

int TStringList::Count() const
{
    return int(std::min<qsizetype>(count_, INT_MAX));
}

QString TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    qsizetype start = marks_[index / LinesPerMark];
    for (qsizetype skip = index % LinesPerMark; skip > 0; --skip)
        start = NextLine(start);
    return text_.sliced(start, LineEnd(start) - start);
}
