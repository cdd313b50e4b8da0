// Speed of the search engines over a 100 MB text already in the line buffer,
// walked line by line as the editor's search and replace does. Bytes are the
// text's characters (its size as an 8-bit file; the buffer holds twice as many
// bytes in UTF-16). VANTORA_BENCH_CORPUS replaces the generated prose.

#include "BenchCorpus.h"
#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"
#include "text/VeEditStringList.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Built once, on first call, and kept for the life of the process; each caller reaches it before
// its timing loop, so the build is never timed. Decoding as Latin-1 maps each byte to one QChar,
// which is why character counts can stand for the file's byte size.
TVeEditStringList &Buffer()
{
    static const std::unique_ptr<TVeEditStringList> lines = [] {
        auto list = std::make_unique<TVeEditStringList>();
        const QByteArray text = benchcorpus::corpusOr(benchcorpus::generateText(100u << 20));
        list->SetTextStr(QString::fromLatin1(text));
        return list;
    }();
    return *lines;
}

// Each line adds its length plus one for the break that split it, e.g. lines "ab" and "c" give 3 +
// 2 = 5, the length of "ab\nc\n". The total is computed once and cached.
qint64 Characters()
{
    static const qint64 count = [] {
        qint64 n = 0;
        TVeEditStringList &lines = Buffer();
        for (int i = 0; i < lines.Count(); ++i)
            n += lines.GetView(i).size() + 1;
        return n;
    }();
    return count;
}

// Options and pattern are set once, before the loop, so only FindAll is timed over every line.
void Walk(benchmark::State &state, TVeEditSearchCustom &engine, const QString &pattern, TVeSearchOptions options)
{
    TVeEditStringList &lines = Buffer();
    engine.SetOptions(options);
    engine.SetPattern(pattern);
    const int count = lines.Count();
    qint64 hits = 0;
    for (auto _ : state) {
        // Reset each pass, so the counter reports the matches of one walk rather than the sum over
        // all iterations.
        hits = 0;
        for (int i = 0; i < count; ++i)
            hits += engine.FindAll(lines.GetView(i));
        benchmark::DoNotOptimize(hits);
    }
    state.counters["matches"] = double(hits);
    state.SetBytesProcessed(state.iterations() * Characters());
}

void BM_PlainNoHit(benchmark::State &state)
{
    TVeEditSearch engine;
    Walk(state, engine, QStringLiteral("zebras"), TVeSearchOptions(soMatchCase));
}
void BM_PlainNoHitIgnoreCase(benchmark::State &state)
{
    TVeEditSearch engine;
    // Leaving soMatchCase out gives the case-insensitive counterpart of BM_PlainNoHit with the
    // same word.
    Walk(state, engine, QStringLiteral("Zebras"), {});
}
void BM_PlainNoHitWholeWordIgnoreCase(benchmark::State &state)
{
    TVeEditSearch engine;
    // Whole-word matching, still without soMatchCase.
    Walk(state, engine, QStringLiteral("Zebras"), TVeSearchOptions(soWholeWord));
}
void BM_PlainWord(benchmark::State &state)
{
    TVeEditSearch engine;
    Walk(state, engine, QStringLiteral("editor"), TVeSearchOptions(soMatchCase));
}
void BM_RegexPrefixNoHit(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    // The pattern opens with the literal "zebra" before any regex construct.
    Walk(state, engine, QStringLiteral("zebra[a-z]*s"), {});
}
void BM_RegexPrefixWord(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    Walk(state, engine, QStringLiteral("edit(or|ed)\\b"), TVeSearchOptions(soMatchCase));
}
void BM_RegexNoPrefixNoHit(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    // A character class comes first, so the pattern has no fixed first character, unlike the two
    // regex cases above.
    Walk(state, engine, QStringLiteral("[zZ]ebra"), TVeSearchOptions(soMatchCase));
}

} // namespace

BENCHMARK(BM_PlainNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNoHitIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNoHitWholeWordIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexPrefixNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexPrefixWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexNoPrefixNoHit)->Unit(benchmark::kMillisecond);

namespace {
// A baseline: the same line-by-line walk with only the view size read, so the cost of the walk
// itself can be set apart from the search.
void BM_WalkOnly(benchmark::State &state)
{
    TVeEditStringList &lines = Buffer();
    const int count = lines.Count();
    for (auto _ : state) {
        qint64 n = 0;
        for (int i = 0; i < count; ++i)
            n += lines.GetView(i).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * Characters());
}
void BM_PlainNoHitOneString(benchmark::State &state)
{
    // The whole buffer joined into one string, built once before the first timed pass, to compare
    // one FindAll call against the per-line walk of BM_PlainNoHit.
    static const QString all = Buffer().Text();
    TVeEditSearch engine;
    engine.SetOptions(TVeSearchOptions(soMatchCase));
    engine.SetPattern(QStringLiteral("zebras"));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.FindAll(all));
    state.SetBytesProcessed(state.iterations() * all.size());
}
} // namespace
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNoHitOneString)->Unit(benchmark::kMillisecond);
namespace {
// Reads every character of every line and sums the codes, which may wrap in unsigned;
// DoNotOptimize keeps the loop from being removed.
void BM_TouchText(benchmark::State &state)
{
    TVeEditStringList &lines = Buffer();
    const int count = lines.Count();
    for (auto _ : state) {
        unsigned n = 0;
        for (int i = 0; i < count; ++i) {
            const QStringView v = lines.GetView(i);
            for (QChar c : v)
                n += c.unicode();
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * Characters());
}
} // namespace
BENCHMARK(BM_TouchText)->Unit(benchmark::kMillisecond);
