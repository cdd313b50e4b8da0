// compare-diff FILE1 FILE2: the compare engine as a program of its own, so that
// it can be timed whole process against whole process beside `diff`. It reads
// both files, gives the lines their ids, finds a shortest edit script and
// writes it in diff's normal format ("2c2", "< old", "---", "> new", "4a5,6",
// "7d8"). Runs of the script that touch are written as separate hunks, so the
// hunk lines may differ from diff's while the "<" and ">" lines count the
// same edits. Exit status as diff's: 0 same, 1 different, 2 trouble.
// Not a benchmark itself: compare_diff_bench runs it.

#include "compare/Diff.h"
#include "compare/LineIds.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file's bytes, mapped (a file that cannot be mapped, such as a pipe, is
// not taken).
bool MapWhole(const char *path, QByteArray &out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    if (st.st_size == 0) {
        ::close(fd);
        out.clear();
        return true;
    }
    void *data = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return false;
    out = QByteArray::fromRawData(static_cast<const char *>(data), qsizetype(st.st_size));
    return true;
}

// The lines without their breaks, as views into `text`, in one pass.
QList<QByteArray> SplitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const char *const data = text.constData();
    const qsizetype size = text.size();
    // Room for lines of 8 bytes on average; pages never touched cost nothing.
    lines.reserve(size / 8 + 16);
    qsizetype from = 0;
    while (from < size) {
        const void *newline = std::memchr(data + from, '\n', std::size_t(size - from));
        const qsizetype end = newline ? static_cast<const char *>(newline) - data : size;
        lines.emplace_back(QByteArray::fromRawData(data + from, end - from));
        from = end + 1;
    }
    return lines;
}

void AppendRange(std::string &out, qint32 first, qint32 count)
{
    out += std::to_string(first);
    if (count > 1) {
        out += ',';
        out += std::to_string(first + count - 1);
    }
}

void AppendLines(std::string &out, const char *mark, const QList<QByteArray> &lines, qint32 first, qint32 count)
{
    for (qint32 i = first; i < first + count; ++i) {
        out += mark;
        out.append(lines[i].constData(), std::size_t(lines[i].size()));
        out += '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare-diff FILE1 FILE2\n");
        return 2;
    }
    QByteArray text1, text2;
    for (int i = 1; i <= 2; ++i)
        if (!MapWhole(argv[i], i == 1 ? text1 : text2)) {
            std::fprintf(stderr, "compare-diff: %s: %s\n", argv[i], std::strerror(errno));
            return 2;
        }
    const QList<QByteArray> lines1 = SplitLines(text1);
    const QList<QByteArray> lines2 = SplitLines(text2);
    QList<qint32> ids1, ids2;
    MakeLineIds(lines1, lines2, false, false, ids1, ids2);
    static const qint32 none = 0;
    TDiff diff;
    if (!diff.Execute(ids1.isEmpty() ? &none : ids1.constData(), ids2.isEmpty() ? &none : ids2.constData(),
                      qint32(ids1.size()), qint32(ids2.size()))) {
        std::fprintf(stderr, "compare-diff: no result\n");
        return 2;
    }
    std::string out;
    qint32 delta = 0; // lines of file 2 minus lines of file 1 before the run
    for (qint32 i = 0; i < diff.GetChangeCount(); ++i) {
        const TDiffChange run = diff.GetChanges(i);
        switch (run.Kind) {
        case dckAdd:
            out += std::to_string(run.Index1);
            out += 'a';
            AppendRange(out, run.Index2 + 1, run.Count);
            out += '\n';
            AppendLines(out, "> ", lines2, run.Index2, run.Count);
            delta += run.Count;
            break;
        case dckDelete:
            AppendRange(out, run.Index1 + 1, run.Count);
            out += 'd';
            out += std::to_string(run.Index1 + delta);
            out += '\n';
            AppendLines(out, "< ", lines1, run.Index1, run.Count);
            delta -= run.Count;
            break;
        case dckModify:
            AppendRange(out, run.Index1 + 1, run.Count);
            out += 'c';
            AppendRange(out, run.Index2 + 1, run.Count);
            out += '\n';
            AppendLines(out, "< ", lines1, run.Index1, run.Count);
            out += "---\n";
            AppendLines(out, "> ", lines2, run.Index2, run.Count);
            break;
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return diff.GetChangeCount() > 0 ? 1 : 0;
}
