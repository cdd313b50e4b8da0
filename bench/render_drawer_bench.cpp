// Painting a 50 x 120 view of PHP source into an image through the text
// drawer, one run per token as the editor paints highlighted text.

#include "BenchApp.h"
#include "BenchCorpus.h"
#include "render/TextDrawer.h"
#include "text/VeCellMetrics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QGuiApplication &app() { return BenchApp<QGuiApplication>(); }

struct Token {
    qsizetype start;
    qsizetype length;
    TFontStyles style;
    TColor color;
};

struct Row {
    QString text; // tabs expanded to blanks
    std::vector<Token> tokens;
};

// Splits a line into tokens the way a highlighter would roughly see them:
// words, numbers, blanks and single symbols, each with its own colour.
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        const QChar c = text[i];
        TColor color = clBlack;
        TFontStyles style;
        if (c.isLetter() || c == u'$' || c == u'_') {
            while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'$' || text[i] == u'_'))
                ++i;
            color = text[start] == u'$' ? clTeal : clNavy;
            style = text[start] == u'$' ? TFontStyles() : TFontStyles(fsBold);
        } else if (c.isDigit()) {
            while (i < text.size() && text[i].isLetterOrNumber())
                ++i;
            color = clPurple;
        } else if (c.isSpace()) {
            while (i < text.size() && text[i].isSpace())
                ++i;
        } else {
            ++i;
            color = clMaroon;
        }
        tokens.push_back({start, i - start, style, color});
    }
    return tokens;
}

std::vector<Row> rowsFromCorpus(int columns)
{
    const QByteArray source = benchcorpus::corpusOr(benchcorpus::generatePhp(64 * 1024), {QStringLiteral(".php")});
    std::vector<Row> rows;
    for (const QString &line : QString::fromUtf8(source).split(u'\n')) {
        QString expanded;
        for (QChar c : line) {
            if (c == u'\t')
                expanded += QString(int(VeNextTabStop(expanded.size(), 4) - expanded.size()), u' ');
            else if (c != u'\r')
                expanded += c;
        }
        expanded = expanded.left(columns).leftJustified(columns, u' ');
        rows.push_back({expanded, tokenize(expanded)});
        if (rows.size() >= 2000)
            break;
    }
    return rows;
}

void BM_PaintView(benchmark::State &state)
{
    app();
    constexpr int kRows = 50, kColumns = 120;
    const std::vector<Row> rows = rowsFromCorpus(kColumns);
    TheTextDrawer drawer(TFontStyles(), QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    const int cell = drawer.GetCharWidth(), height = drawer.GetCharHeight();
    QImage image(kColumns * cell, kRows * height, QImage::Format_RGB32);
    std::size_t first = 0;
    std::int64_t chars = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        drawer.BeginDrawing(&painter);
        drawer.SetBackColor(clWhite);
        for (int r = 0; r < kRows; ++r) {
            const Row &row = rows[(first + std::size_t(r)) % rows.size()];
            for (const Token &token : row.tokens) {
                drawer.SetStyle(token.style);
                drawer.SetForeColor(token.color);
                const int x = int(token.start) * cell;
                drawer.ExtTextOut(x, r * height, ETO_OPAQUE,
                                  QRect(x, r * height, int(token.length) * cell, height),
                                  QStringView(row.text).mid(token.start, token.length));
            }
            chars += row.text.size();
        }
        drawer.EndDrawing();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        first += 7; // scroll a little between frames
    }
    state.SetBytesProcessed(chars * 2);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintView)->Unit(benchmark::kMicrosecond);

} // namespace
