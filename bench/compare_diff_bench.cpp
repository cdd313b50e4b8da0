// The difference engine on files of 200,000 lines with 1, 10 and 30 % of the
// lines changed, and on two unrelated 50,000-line files. The lines come from
// VANTORA_BENCH_CORPUS when it is set (real source files: point it at a folder
// of library code), otherwise from generated PHP and prose.
//
//   Engine     TDiff::Execute on ready line ids, inside this process
//   Files      inside this process: read both files, split them into lines,
//              give the ids, Execute (also with ignore-case and ignore-blanks);
//              no process start and no output, so it has no peer beside it
//   Process    whole process against whole process: the engine as a program
//              of its own (compare-diff: read, ids, Execute, the script
//              written in diff's normal format) and the system's `diff` on the
//              same files, one after the other in every iteration. The time is
//              compare-diff's wall time; "diff_ms" is diff's, "x_diff" the
//              ratio of the two, and "cpu_x_diff" the ratio of the CPU time
//              (user and system) the two programs used, which a busy machine
//              disturbs less than the wall time
//   GnuDiffMinimal  `diff --minimal`, once, for the length of a shortest
//              script and its time
//
// The counter "edits" is the number of lines added plus deleted; a shortest
// script has as few as `diff --minimal` reports ("minimal_edits").

#include "BenchCorpus.h"
#include "compare/Diff.h"
#include "compare/LineIds.h"
#include "TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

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
    // The corpus is read once; its lines are views into it.
    static const QByteArray corpus = benchcorpus::corpusOr({});
    static const QList<QByteArray> corpusLines = SplitLines(corpus);
    QList<QByteArray> out;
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

// Changes about `percent` % of the lines, each chosen at random: a third
// modified (replaced by a line taken from elsewhere), a third deleted, a third
// with a line inserted before it.
QList<QByteArray> Edited(const QList<QByteArray> &base, const QList<QByteArray> &donor, int percent)
{
    QList<QByteArray> out;
    out.reserve(base.size() + base.size() / 10);
    std::mt19937 rng(4242);
    qsizetype edits = 0;
    for (const QByteArray &line : base) {
        if (rng() % 100 >= std::uint32_t(percent)) {
            out.append(line);
            continue;
        }
        const QByteArray &other = donor[qsizetype(rng() % std::uint32_t(donor.size()))];
        switch (edits++ % 3) {
        case 0:
            out.append(other);
            break;
        case 1:
            break;
        default:
            out.append(other);
            out.append(line);
        }
    }
    return out;
}

struct TCase {
    QString file1, file2;
    qint64 bytes = 0;
    QList<qint32> ids1, ids2;
};

// `lines` lines of the content kind; with `percent` < 0 the second file is
// unrelated text of the same kind, else the first with that share changed.
const TCase &Case(qsizetype lines, int percent, const std::string &kind)
{
    static std::map<std::string, std::unique_ptr<TCase>> cache;
    const std::string key = std::to_string(lines) + "/" + std::to_string(percent) + "/" + kind;
    auto &slot = cache[key];
    if (slot)
        return *slot;
    slot = std::make_unique<TCase>();
    const QList<QByteArray> first = Lines(kind, lines, 0, 1);
    // Replacement lines from far into the corpus (or another seed).
    const QList<QByteArray> second =
        percent < 0 ? Lines(kind, lines, lines, 2) : Edited(first, Lines(kind, 20000, 3 * lines, 9), percent);
    const QByteArray text1 = JoinLines(first);
    const QByteArray text2 = JoinLines(second);
    const QString name = QString::fromStdString(std::to_string(lines) + "-" + std::to_string(percent) + "-" + kind);
    slot->file1 = benchcorpus::writeTemp(text1, name + QStringLiteral("-1.txt"));
    slot->file2 = benchcorpus::writeTemp(text2, name + QStringLiteral("-2.txt"));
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

void Engine(benchmark::State &state, qsizetype lines, int percent, std::string kind)
{
    const TCase &c = Case(lines, percent, kind);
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

void Files(benchmark::State &state, qsizetype lines, int percent, std::string kind, bool ignoreCaseAndBlanks)
{
    const TCase &c = Case(lines, percent, kind);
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

struct TRun {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs a program to its end with its output going to `output` (the null
// device when empty); its wall time and the CPU time it used.
TRun RunProgram(const QString &program, const QStringList &arguments, const QString &output = QString())
{
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> args{path};
    for (const QString &a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray target = output.isEmpty() ? QByteArray("/dev/null") : output.toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    TRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // diff and compare-diff end with 0 (same) or 1 (different); 2 is trouble.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) < 2;
    return run;
}

// The edits a program's normal-format output lists.
qint64 ProgramEdits(const QString &program, const QStringList &arguments)
{
    const QString output = benchcorpus::writeTemp(QByteArray(), QStringLiteral("diff-output.txt"));
    if (!RunProgram(program, arguments, output).ok)
        return -1;
    return GnuEdits(ReadAll(output));
}

QString DiffProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("diff"));
}

void Process(benchmark::State &state, qsizetype lines, int percent, std::string kind)
{
    const QString ours = test_paths::FromProgramFolder(COMPARE_DIFF_PROGRAM);
    const QString diff = DiffProgram();
    if (diff.isEmpty() || !QFileInfo::exists(ours)) {
        state.SkipWithError("no diff or no compare-diff program");
        return;
    }
    const TCase &c = Case(lines, percent, kind);
    const QStringList files{c.file1, c.file2};
    double oursCpu = 0, diffWall = 0, diffCpu = 0, oursWall = 0;
    for (auto _ : state) {
        const TRun a = RunProgram(ours, files);
        const TRun b = RunProgram(diff, files);
        if (!a.ok || !b.ok) {
            state.SkipWithError("a program failed");
            return;
        }
        state.SetIterationTime(a.wallMs / 1e3);
        oursWall += a.wallMs;
        oursCpu += a.cpuMs;
        diffWall += b.wallMs;
        diffCpu += b.cpuMs;
    }
    const double n = double(state.iterations());
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["diff_ms"] = diffWall / n;
    state.counters["x_diff"] = oursWall / diffWall;
    state.counters["cpu_ms"] = oursCpu / n;
    state.counters["diff_cpu_ms"] = diffCpu / n;
    state.counters["cpu_x_diff"] = oursCpu / diffCpu;
    state.counters["edits"] = double(ProgramEdits(ours, files));
    state.counters["diff_edits"] = double(ProgramEdits(diff, files));
}

void GnuDiffMinimal(benchmark::State &state, qsizetype lines, int percent, std::string kind)
{
    const QString program = DiffProgram();
    if (program.isEmpty()) {
        state.SkipWithError("no diff program");
        return;
    }
    const TCase &c = Case(lines, percent, kind);
    const QStringList arguments{QStringLiteral("--minimal"), c.file1, c.file2};
    for (auto _ : state) {
        const TRun run = RunProgram(program, arguments);
        if (!run.ok) {
            state.SkipWithError("diff failed");
            return;
        }
        state.SetIterationTime(run.wallMs / 1e3);
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["minimal_edits"] = double(ProgramEdits(program, arguments));
}

void Register(const std::string &suffix, qsizetype lines, int percent, const std::string &kind)
{
    benchmark::RegisterBenchmark(("Engine/" + suffix).c_str(), Engine, lines, percent, kind)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Files/" + suffix).c_str(), Files, lines, percent, kind, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FilesIgnoreCaseBlanks/" + suffix).c_str(), Files, lines, percent, kind, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Process/" + suffix).c_str(), Process, lines, percent, kind)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("GnuDiffMinimal/" + suffix).c_str(), GnuDiffMinimal, lines, percent, kind)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

const bool kRegistered = [] {
    // A corpus gives one kind of content; without it, generated PHP and prose.
    const std::vector<std::string> kinds = benchcorpus::corpusFiles().isEmpty()
                                               ? std::vector<std::string>{"php", "text"}
                                               : std::vector<std::string>{"corpus"};
    for (const std::string &kind : kinds) {
        for (int percent : {1, 10, 30})
            Register("200000/" + std::to_string(percent) + "pct/" + kind, 200000, percent, kind);
        Register("unrelated/" + kind, 50000, -1, kind);
    }
    return true;
}();

} // namespace
