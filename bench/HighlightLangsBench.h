#pragma once
// Shared pieces of the language highlighters' benchmarks: a generator that
// strings together typical lines of a language (with varied names and numbers),
// and the painter's walk over every token and attribute of a text.
//
// Each benchmark runs on generated text and, when VANTORA_BENCH_CORPUS names
// files of the language, on those real files as well.

#include "BenchCorpus.h"
#include "highlight/VeCustomHighlighter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace langbench {

// About `bytes` of text: the lines mostly in order (so constructs stay balanced),
// now and then a random one; "@" in a line becomes a varying name, "#" a number.
inline QByteArray Generate(std::initializer_list<const char *> lines, std::size_t bytes, std::uint32_t seed = 1)
{
    static const char *const names[] = {"alpha",  "beta",   "item",  "count", "total", "node", "value", "name",
                                        "result", "buffer", "index", "width", "left",  "x",    "data2", "list_3"};
    std::mt19937 rng(seed);
    const std::vector<const char *> pool(lines);
    QByteArray out;
    out.reserve(qsizetype(bytes + 256));
    std::size_t next = 0;
    while (std::size_t(out.size()) < bytes) {
        const char *line = (rng() % 8 == 0) ? pool[rng() % pool.size()] : pool[next++ % pool.size()];
        for (const char *p = line; *p; ++p) {
            if (*p == '@')
                out.append(names[rng() % std::size(names)]);
            else if (*p == '#' && p[1] == '#')
                out.append(QByteArray::number(int(rng() % 100000))), ++p;
            else
                out.append(*p);
        }
        out.append('\n');
    }
    return out;
}

inline QStringList SplitLines(const QByteArray &text)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// The painter's walk: every line from the range left by the one before, every
// token's position, kind and attribute.
inline void WalkTokens(benchmark::State &state, TVeCustomHighlighter &hl, const QByteArray &text)
{
    const QStringList lines = SplitLines(text);
    std::int64_t tokens = 0;
    for (auto _ : state) {
        hl.ResetRange();
        for (int i = 0; i < lines.size(); ++i) {
            hl.SetLine(lines[i], i);
            while (!hl.GetEol()) {
                benchmark::DoNotOptimize(hl.GetTokenPos());
                benchmark::DoNotOptimize(hl.GetTokenKind());
                benchmark::DoNotOptimize(hl.GetTokenAttribute());
                ++tokens;
                hl.Next();
            }
            benchmark::DoNotOptimize(hl.GetRange());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
    state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}

// Registers "<name>/generated" and, with a corpus of the given suffixes, "<name>/corpus".
inline void Register(const std::string &name, const std::function<std::unique_ptr<TVeCustomHighlighter>()> &make,
                     const QByteArray &generated, const QStringList &suffixes)
{
    benchmark::RegisterBenchmark((name + "/generated").c_str(), [make, generated](benchmark::State &state) {
        auto hl = make();
        WalkTokens(state, *hl, generated);
    })->Unit(benchmark::kMillisecond);
    if (!benchcorpus::corpusFiles(suffixes).isEmpty()) {
        const QByteArray corpus = benchcorpus::corpusOr(QByteArray(), suffixes);
        benchmark::RegisterBenchmark((name + "/corpus").c_str(), [make, corpus](benchmark::State &state) {
            auto hl = make();
            WalkTokens(state, *hl, corpus);
        })->Unit(benchmark::kMillisecond);
    }
}

} // namespace langbench
