// The difference engine on two cases: two 200,000-line files with 1 % of the
// lines changed, and two unrelated 50,000-line files; each from generated PHP
// and from generated prose (or from VANTORA_BENCH_CORPUS when it is set).
//
//   Engine     TDiff::Execute on ready line ids
//   Files      read both files, split them into lines, give the ids, Execute
//              (also with ignore-case and ignore-blanks)
//   GnuDiff    the system's `diff` on the same files (and with --minimal),
//              run as an outside program, for comparison
//
// The counter "edits" is the number of lines added plus deleted; a shortest
// script has as few as `diff --minimal` reports.

#include "BenchCorpus.h"
#include "compare/Diff.h"
#include "compare/LineIds.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// The lines of `text`, without their breaks, as views into it (no copies):
// `text` must outlive them.
QList<QByteArray> SplitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    lines.reserve(text.count('\n') + 1);
    const char *const data = text.constData();
    const qsizetype size = text.size();
    qsizetype from = 0;
    while (from < size) {
        const void *newline = std::memchr(data + from, '\n', std::size_t(size - from));
        const qsizetype end = newline ? static_cast<const char *>(newline) - data : size;
        qsizetype stop = end;
        if (stop > from && data[stop - 1] == '\r')
            --stop;
        lines.append(QByteArray::fromRawData(data + from, stop - from));
        from = end + 1;
    }
    return lines;
}

QByteArray JoinLines(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// `count` lines of the content kind, starting `skip` lines in.
QList<QByteArray> Lines(const std::string &kind, qsizetype count, qsizetype skip, std::uint32_t seed)
{
    // Lines are copied out of the text, which does not outlive this call.
    const QByteArray corpus = benchcorpus::corpusOr({});
    QList<QByteArray> out;
    const QList<QByteArray> corpusLines = SplitLines(corpus);
    if (!corpusLines.isEmpty()) {
        for (qsizetype i = 0; i < count; ++i) {
            const QByteArray &line = corpusLines[(skip + i) % corpusLines.size()];
            out.append(QByteArray(line.constData(), line.size()));
        }
        return out;
    }
    const std::size_t bytes = std::size_t(count + skip) * 64;
    const QByteArray text =
        kind == "php" ? benchcorpus::generatePhp(bytes, seed) : benchcorpus::generateText(bytes, seed);
    const QList<QByteArray> all = SplitLines(text);
    for (qsizetype i = skip; i < skip + count && i < all.size(); ++i)
        out.append(QByteArray(all[i].constData(), all[i].size()));
    return out;
}

// Changes about `percent` % of the lines: a third modified (replaced by another
// line of the same kind), a third deleted, a third with a line inserted.
QList<QByteArray> Edited(const QList<QByteArray> &base, const QList<QByteArray> &donor, int percent)
{
    QList<QByteArray> out = base;
    std::mt19937 rng(4242);
    const qsizetype edits = base.size() * percent / 100;
    for (qsizetype e = 0; e < edits; ++e) {
        const qsizetype at = qsizetype(rng() % std::uint32_t(out.size()));
        const QByteArray &other = donor[qsizetype(rng() % std::uint32_t(donor.size()))];
        switch (e % 3) {
        case 0:
            out[at] = other;
            break;
        case 1:
            out.removeAt(at);
            break;
        default:
            out.insert(at, other);
        }
    }
    return out;
}

struct TCase {
    QString file1, file2;
    qint64 bytes = 0;
    QList<qint32> ids1, ids2;
};

const TCase &Case(const std::string &name, const std::string &kind)
{
    static std::map<std::string, std::unique_ptr<TCase>> cache;
    const std::string key = name + "/" + kind;
    auto &slot = cache[key];
    if (slot)
        return *slot;
    slot = std::make_unique<TCase>();
    QList<QByteArray> first, second;
    if (name == "changed") {
        first = Lines(kind, 200000, 0, 1);
        second = Edited(first, Lines(kind, 5000, 0, 9), 1);
    } else {
        first = Lines(kind, 50000, 0, 1);
        second = Lines(kind, 50000, 50000, 2);
    }
    const QByteArray text1 = JoinLines(first);
    const QByteArray text2 = JoinLines(second);
    slot->file1 = benchcorpus::writeTemp(text1, QString::fromStdString(name + "-" + kind + "-1.txt"));
    slot->file2 = benchcorpus::writeTemp(text2, QString::fromStdString(name + "-" + kind + "-2.txt"));
    slot->bytes = text1.size() + text2.size();
    MakeLineIds(first, second, false, false, slot->ids1, slot->ids2);
    return *slot;
}

// Execute on id lists, which may be empty.
bool Run(TDiff &diff, const QList<qint32> &ids1, const QList<qint32> &ids2)
{
    static const qint32 none = 0;
    return diff.Execute(ids1.isEmpty() ? &none : ids1.constData(), ids2.isEmpty() ? &none : ids2.constData(),
                        qint32(ids1.size()), qint32(ids2.size()));
}

qint64 Edits(const TDiff &diff)
{
    qint64 edits = 0;
    for (qint32 i = 0; i < diff.GetChangeCount(); ++i) {
        const TDiffChange run = diff.GetChanges(i);
        edits += run.Kind == dckModify ? 2 * qint64(run.Count) : run.Count;
    }
    return edits;
}

void Engine(benchmark::State &state, std::string name, std::string kind)
{
    const TCase &c = Case(name, kind);
    TDiff diff;
    for (auto _ : state) {
        if (!Run(diff, c.ids1, c.ids2)) {
            state.SkipWithError("Execute failed");
            return;
        }
        benchmark::DoNotOptimize(diff.GetChangeCount());
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["edits"] = double(Edits(diff));
    state.counters["runs"] = diff.GetChangeCount();
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Files(benchmark::State &state, std::string name, std::string kind, bool ignoreCaseAndBlanks)
{
    const TCase &c = Case(name, kind);
    TDiff diff;
    for (auto _ : state) {
        const QByteArray text1 = ReadAll(c.file1);
        const QByteArray text2 = ReadAll(c.file2);
        const QList<QByteArray> lines1 = SplitLines(text1);
        const QList<QByteArray> lines2 = SplitLines(text2);
        QList<qint32> ids1, ids2;
        MakeLineIds(lines1, lines2, ignoreCaseAndBlanks, ignoreCaseAndBlanks, ids1, ids2);
        if (!Run(diff, ids1, ids2)) {
            state.SkipWithError("Execute failed");
            return;
        }
        benchmark::DoNotOptimize(diff.GetChangeCount());
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["edits"] = double(Edits(diff));
}

// Lines added plus deleted in diff's normal output ("< " and "> " lines).
qint64 GnuEdits(const QByteArray &output)
{
    qint64 edits = 0;
    const QList<QByteArray> lines = SplitLines(output);
    for (const QByteArray &line : lines)
        edits += line.startsWith("< ") || line.startsWith("> ") ? 1 : 0;
    return edits;
}

void GnuDiff(benchmark::State &state, std::string name, std::string kind, bool minimal)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("diff"));
    if (program.isEmpty()) {
        state.SkipWithError("no diff program");
        return;
    }
    const TCase &c = Case(name, kind);
    QStringList arguments;
    if (minimal)
        arguments << QStringLiteral("--minimal");
    arguments << c.file1 << c.file2;
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(-1)) {
            state.SkipWithError("diff did not run");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
    QProcess process; // once more, outside the timing, to count its edits
    process.start(program, arguments);
    process.waitForFinished(-1);
    state.counters["edits"] = double(GnuEdits(process.readAllStandardOutput()));
}

const bool kRegistered = [] {
    for (const char *name : {"changed", "unrelated"}) {
        for (const char *kind : {"php", "text"}) {
            const std::string suffix = std::string(name) + "/" + kind;
            benchmark::RegisterBenchmark(("Engine/" + suffix).c_str(), Engine, name, kind)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Files/" + suffix).c_str(), Files, name, kind, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("FilesIgnoreCaseBlanks/" + suffix).c_str(), Files, name, kind, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("GnuDiff/" + suffix).c_str(), GnuDiff, name, kind, false)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("GnuDiffMinimal/" + suffix).c_str(), GnuDiff, name, kind, true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
        }
    }
    return true;
}();

} // namespace
