#pragma once
// Shared inputs and walks of the highlighter benchmarks.

#include "BenchCorpus.h"
#include "highlight/VeCustomHighlighter.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <vector>

namespace hlbench {

struct TCorpus
{
    QStringList Lines;
    std::int64_t Bytes = 0; // size of the source text
};

// A real PHP corpus (VANTORA_BENCH_CORPUS, .php files) or about `generatedBytes` of generated PHP and HTML.
inline const TCorpus &PhpCorpus(std::size_t generatedBytes = 4u << 20)
{
    static const TCorpus corpus = [&] {
        const QByteArray data = benchcorpus::corpusOr(benchcorpus::generatePhp(generatedBytes),
                                                      {".php", ".php3", ".phtml", ".inc", ".tpl"});
        TCorpus c;
        c.Bytes = data.size();
        c.Lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
        for (QString &line : c.Lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
        return c;
    }();
    return corpus;
}

// The ranges an editor stores after each line.
inline std::vector<TVeRange> ScanRanges(TVeCustomHighlighter &hl, const QStringList &lines)
{
    std::vector<TVeRange> ranges;
    ranges.reserve(std::size_t(lines.size()));
    hl.ResetRange();
    for (int i = 0; i < lines.size(); ++i) {
        hl.SetLine(lines[i], i);
        hl.NextToEol();
        ranges.push_back(hl.GetRange());
    }
    return ranges;
}

// What the painter does for every line: set the stored range, set the line with
// its expanded form, and read every token's position, text and attribute.
inline std::int64_t PainterWalk(TVeCustomHighlighter &hl, const QStringList &lines,
                                const std::vector<TVeRange> &ranges)
{
    std::int64_t tokens = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0)
            hl.ResetRange();
        else
            hl.SetRange(ranges[std::size_t(i - 1)]);
        hl.SetLineExpandedAtWideGlyphs(lines[i], lines[i], i);
        while (!hl.GetEol()) {
            benchmark::DoNotOptimize(hl.GetExpandedTokenPos());
            const QString token = hl.GetExpandedToken();
            benchmark::DoNotOptimize(token.constData());
            benchmark::DoNotOptimize(hl.GetTokenAttribute());
            ++tokens;
            hl.Next();
        }
    }
    return tokens;
}

// The corpus joined into one line of `bytes` code units; lines that would turn
// the rest of a joined line into one comment or heredoc token are left out.
inline QString LongLine(std::size_t bytes)
{
    QStringList lines;
    for (const QString &l : PhpCorpus().Lines) {
        static const char *const skip[] = {"<<<", "//", "#", "/*", "*/", "<!--", "-->"};
        bool keep = !l.trimmed().isEmpty();
        for (const char *s : skip)
            keep = keep && !l.contains(QLatin1String(s));
        if (keep)
            lines << l;
    }
    QString line;
    line.reserve(qsizetype(bytes));
    for (int i = 0; std::size_t(line.size()) < bytes; i = (i + 1) % int(lines.size())) {
        line += lines[i];
        line += QLatin1Char(' ');
    }
    line.truncate(qsizetype(bytes));
    return line;
}

inline void LongLineScan(benchmark::State &state, TVeCustomHighlighter &hl)
{
    const QString line = LongLine(std::size_t(state.range(0)));
    std::int64_t tokens = 0;
    for (auto _ : state) {
        hl.ResetRange();
        hl.SetLine(line, 0);
        while (!hl.GetEol()) {
            ++tokens;
            hl.Next();
        }
        benchmark::DoNotOptimize(hl.GetRange());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * line.size());
    state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kAvgIterations);
}

} // namespace hlbench
