// Painting a 50 x 120 view of PHP source into an image through the text
// drawer, one run per token as the editor paints highlighted text; the first
// character of each shaped script measured and drawn in a font not used yet.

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

// The first letter of each shaped script (Syriac to Sinhala, Khmer) and of a
// few plain ones, measured and drawn in a size not used yet: through the
// drawer (0), and asked of the font with all its fallbacks (1), as the drawer
// did before it knew which scripts no installed font serves. On a system
// without fonts for a script the second takes half a second or more for it.
void BM_FirstLetterOfEachScript(benchmark::State &state)
{
    app();
    const QString letters = QStringLiteral(u"\u0710\u0780\u0915\u0995\u0A15\u0A95\u0B15\u0B95\u0C15\u0C95"
                                           u"\u0D15\u0D9A\u1780\u0E01\u05D0\u0628\u4E00\uAC00");
    const bool drawer = state.range(0) == 0;
    int size = 9;
    QImage image(64, 64, QImage::Format_RGB32);
    for (auto _ : state) {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(++size); // no earlier answer for this font
        QPainter painter(&image);
        if (drawer) {
            TheTextDrawer text(TFontStyles(), font);
            text.BeginDrawing(&painter);
            for (QChar letter : letters) {
                benchmark::DoNotOptimize(text.CharCells(letter.unicode()));
                text.ExtTextOut(0, 0, 0, QRect(), QStringView(&letter, 1));
            }
            text.EndDrawing();
        } else {
            const QFontMetrics metrics(font);
            painter.setFont(font);
            for (QChar letter : letters) {
                benchmark::DoNotOptimize(metrics.horizontalAdvance(letter));
                painter.drawText(QPointF(0, 20), QString(letter));
            }
        }
    }
    state.SetLabel(drawer ? "drawer" : "every fallback");
}
BENCHMARK(BM_FirstLetterOfEachScript)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
