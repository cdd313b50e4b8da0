#include "render/FontStock.h"
#include "render/TextDrawer.h"
#include "platform/VeAssert.h"
#include "text/VeCellMetrics.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace text_drawer_test {

namespace {

QFont monoFont() { return QFont(QStringLiteral("DejaVu Sans Mono"), 10); }
QFont propFont() { return QFont(QStringLiteral("DejaVu Sans"), 10); }

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool isInk(QRgb pixel) { return qGray(pixel) < 160; }

// Columns that hold dark pixels between rows top and bottom (exclusive).
std::vector<bool> inkColumns(const QImage &image, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.height();
    std::vector<bool> columns(std::size_t(image.width()), false);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y)))
                columns[std::size_t(x)] = true;
    return columns;
}

// Left edges of the runs of ink columns.
std::vector<int> inkStarts(const std::vector<bool> &columns)
{
    std::vector<int> starts;
    for (std::size_t x = 0; x < columns.size(); ++x)
        if (columns[x] && (x == 0 || !columns[x - 1]))
            starts.push_back(int(x));
    return starts;
}

// Draws a run with the drawer into a fresh white image.
QImage drawRun(TheTextDrawer &drawer, QStringView text, unsigned options = 0, QRect rect = {}, int width = 240)
{
    QImage image = whiteImage(width, drawer.GetCharHeight() + 4);
    QPainter painter(&image);
    drawer.BeginDrawing(&painter);
    drawer.SetForeColor(clBlack);
    drawer.ExtTextOut(0, 0, options, rect, text);
    drawer.EndDrawing();
    return image;
}

} // namespace

TEST(TextDrawer, CellSizeComesFromTheFont)
{
    const QFont font = monoFont();
    TheTextDrawer drawer(TFontStyles(), font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(drawer.GetCharWidth(), metrics.horizontalAdvance(QLatin1Char('M')));
    EXPECT_EQ(drawer.GetCharHeight(), metrics.height());
    EXPECT_GT(drawer.GetCharWidth(), 3);

    // The base style decides the cell; the style being drawn stays.
    drawer.SetStyle(fsItalic);
    drawer.SetBaseStyle(fsBold);
    QFont bold = font;
    bold.setBold(true);
    EXPECT_EQ(drawer.GetCharWidth(), QFontMetrics(bold).horizontalAdvance(QLatin1Char('M')));
    EXPECT_EQ(drawer.GetCharHeight(), QFontMetrics(bold).height());
    EXPECT_EQ(drawer.Style(), fsItalic);
    EXPECT_EQ(drawer.BaseStyle(), fsBold);
    drawer.SetBaseStyle(TFontStyles());

    const int base = drawer.GetCharWidth();
    drawer.SetCharExtra(3);
    EXPECT_EQ(drawer.GetCharWidth(), base + 3);
    drawer.SetCharExtra(0);
    EXPECT_EQ(drawer.ForeColor(), clWindowText);
    EXPECT_EQ(drawer.BackColor(), clWindow);
}

TEST(TextDrawer, EveryCharacterTakesWholeCells)
{
    TheTextDrawer mono(TFontStyles(), monoFont());
    EXPECT_EQ(mono.CharCells(u'a'), 1);
    EXPECT_EQ(mono.CharCells(u'\t'), 1);   // an expanded tab is one cell per tab character
    EXPECT_EQ(mono.CharCells(u'\u0301'), 0); // a combining accent has no width

    // In a proportional font the cell is the width of M, and a wider glyph
    // takes two cells.
    TheTextDrawer prop(TFontStyles(), propFont());
    const QFontMetrics metrics(propFont());
    ASSERT_GT(metrics.horizontalAdvance(QLatin1Char('W')), prop.GetCharWidth());
    EXPECT_EQ(prop.CharCells(u'W'), 2);
    EXPECT_EQ(prop.CharCells(u'i'), 1);
    drawRun(prop, u"iWi");
    const int cell = prop.GetCharWidth();
    EXPECT_EQ(prop.CellDistances(), (std::vector<int>{cell, 2 * cell, cell}));

    // The drawer is the cell metrics of the shared layout.
    EXPECT_EQ(VeCharIndexToColumn(u"iWi", 3, 4, &prop), 4);
    EXPECT_EQ(VeColumnToCharIndex(u"iWi", 3, 4, &prop), 2);

    // Extra spacing widens the cell, so fewer glyphs need two.
    prop.SetCharExtra(metrics.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(prop.CharCells(u'W'), 1);
}

TEST(TextDrawer, GlyphsLandOnTheCellGrid)
{
    // Narrow letters of a proportional font would crowd into the first cells
    // on their own; on the grid each one starts in its own cell.
    TheTextDrawer drawer(TFontStyles(), propFont());
    const int cell = drawer.GetCharWidth();
    const QImage image = drawRun(drawer, u"llll");
    const std::vector<int> starts = inkStarts(inkColumns(image));
    ASSERT_EQ(starts.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(starts[std::size_t(k)], k * cell) << "glyph " << k;
        EXPECT_LT(starts[std::size_t(k)], (k + 1) * cell) << "glyph " << k;
    }

    // After a two-cell glyph the next one starts two cells on.
    const QImage wide = drawRun(drawer, u"WWl");
    const std::vector<int> wideStarts = inkStarts(inkColumns(wide));
    ASSERT_GE(wideStarts.size(), 2u);
    EXPECT_GE(wideStarts.back(), 4 * cell);
    EXPECT_LT(wideStarts.back(), 5 * cell);
}

TEST(TextDrawer, OpaqueClippedAndOverhang)
{
    TheTextDrawer drawer(TFontStyles(), monoFont());
    const int cell = drawer.GetCharWidth();
    const int height = drawer.GetCharHeight();

    QImage image = whiteImage(20 * cell, height);
    {
        QPainter painter(&image);
        drawer.BeginDrawing(&painter);
        drawer.SetForeColor(clBlack);
        drawer.SetBackColor(clRed);
        // Text longer than its rectangle: filled and clipped to three cells.
        drawer.ExtTextOut(0, 0, ETO_OPAQUE | ETO_CLIPPED, QRect(0, 0, 3 * cell, height), u"MMMMMMMM");
        drawer.EndDrawing();
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3 * cell - 1, height - 1), QColor(Qt::red));
    const std::vector<bool> columns = inkColumns(image);
    for (int x = 3 * cell; x < 20 * cell; ++x)
        ASSERT_FALSE(columns[std::size_t(x)]) << "ink outside the clip at " << x;
    EXPECT_EQ(image.pixelColor(3 * cell + 1, 2), QColor(Qt::white));

    // An italic glyph that leans past its cell widens the last distance and
    // the filled rectangle.
    drawer.SetStyle(fsBold | fsItalic);
    const QFontMetrics italic(drawer.CurrentFont());
    const int ink = italic.horizontalAdvance(QLatin1Char('M')) + std::max(0, -italic.rightBearing(QLatin1Char('M')));
    image = whiteImage(4 * cell, height);
    {
        QPainter painter(&image);
        drawer.BeginDrawing(&painter);
        drawer.SetBackColor(clBlue);
        drawer.ExtTextOut(0, 0, ETO_OPAQUE, QRect(0, 0, cell, height), u"M");
        drawer.EndDrawing();
    }
    EXPECT_EQ(drawer.CellDistances().back(), std::max(cell, ink));
    EXPECT_EQ(image.pixelColor(std::max(cell, ink) - 1, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(std::max(cell, ink), 0), QColor(Qt::white));
}

TEST(TextDrawer, UnderlineRunsAcrossEveryCell)
{
    TheTextDrawer drawer(TFontStyles(), monoFont());
    const int cell = drawer.GetCharWidth();
    drawer.SetStyle(fsUnderline);
    const QImage image = drawRun(drawer, u"a  b");
    // Some row is dark across the whole run, blanks included.
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y) {
        bool all = true;
        for (int x = 0; x < 4 * cell && all; ++x)
            all = isInk(image.pixel(x, y));
        found = all;
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(inkColumns(image)[std::size_t(4 * cell + 1)]);
}

TEST(TextDrawer, TextOutPlacesTheTopLeftCorner)
{
    TheTextDrawer drawer(TFontStyles(), monoFont());
    QImage image = whiteImage(100, 60);
    QPainter painter(&image);
    drawer.BeginDrawing(&painter);
    drawer.SetForeColor(clBlack);
    drawer.TextOut(30, 20, u"Hj");
    drawer.EndDrawing();
    int top = -1, bottom = -1, left = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
                if (left < 0 || x < left)
                    left = x;
            }
    EXPECT_GE(top, 20);
    EXPECT_LT(bottom, 20 + drawer.GetCharHeight());
    EXPECT_GE(left, 30);
    EXPECT_LT(left, 30 + drawer.GetCharWidth());
}

TEST(TextDrawer, DrawingIsBracketedAndRestoresThePainter)
{
    TheTextDrawer drawer(TFontStyles(), monoFont());
    QImage a = whiteImage(10, 10), b = whiteImage(10, 10);
    QPainter pa(&a), pb(&b);
    pa.setPen(QColor(Qt::green));
    drawer.BeginDrawing(&pa);
    drawer.BeginDrawing(&pa); // nested on the same painter
    EXPECT_THROW(drawer.BeginDrawing(&pb), EVeAssertion);
    drawer.SetForeColor(clRed);
    EXPECT_EQ(pa.pen().color(), QColor(Qt::red));
    drawer.EndDrawing();
    EXPECT_TRUE(drawer.IsDrawing());
    drawer.EndDrawing();
    EXPECT_FALSE(drawer.IsDrawing());
    EXPECT_EQ(pa.pen().color(), QColor(Qt::green));
    EXPECT_THROW(drawer.EndDrawing(), EVeAssertion);
    EXPECT_THROW(drawer.ExtTextOut(0, 0, 0, QRect(), u"x"), EVeAssertion);
    drawer.BeginDrawing(&pb); // free again
    drawer.EndDrawing();
}

TEST(TextDrawer, MissingFontsAndBadStyles)
{
    TheTextDrawer drawer(TFontStyles(), monoFont());
    try {
        drawer.SetBaseFont(nullptr);
        FAIL() << "expected EheTextDrawerException";
    } catch (const EheTextDrawerException &e) {
        EXPECT_STREQ(e.what(), "SetBaseFont: 'Value' must be specified.");
    }
    const QFont font = monoFont();
    TheFontStock stock(&font);
    try {
        stock.SetBaseFont(nullptr);
        FAIL() << "expected EheFontStockException";
    } catch (const EheFontStockException &e) {
        EXPECT_STREQ(e.what(), "SetBaseFont: 'Value' must be specified.");
    }
    EXPECT_THROW(GetFontsInfoManager().GetFontsInfo(nullptr), EVeAssertion);
    // The drawer still works with its font.
    EXPECT_EQ(drawer.CharCells(u'x'), 1);
}

TEST(TextDrawer, CharactersOfScriptsWithoutFontsLookAsThroughEveryFallback)
{
    // Shaped scripts (Devanagari, Khmer) that the test machine may have no
    // font for, a shaped one it has fonts for (Thai) and plain ones: cells
    // and pixels are those of the font with all its fallbacks, whichever
    // way the drawer gets them.
    TheTextDrawer drawer(TFontStyles(), monoFont());
    const QFontMetrics full(monoFont());
    for (const TFontStyles style : {TFontStyles(), TFontStyles(fsBold)}) {
        drawer.SetStyle(style);
        for (const char16_t ch : {u'\u0915', u'\u1780', u'\u0E01', u'\u05D0', u'\u4E00'}) {
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << int(ch) << (style.Empty() ? "" : " bold"));
            const int width = full.horizontalAdvance(QChar(ch));
            EXPECT_EQ(drawer.CharCells(ch), (width + drawer.GetCharWidth() - 1) / drawer.GetCharWidth());

            const QImage drawn = drawRun(drawer, QString(QChar(ch)));
            QImage expected = whiteImage(drawn.width(), drawn.height());
            QPainter painter(&expected);
            painter.setFont(drawer.CurrentFont());
            painter.setPen(Qt::black);
            painter.drawText(QPointF(0, drawer.FontStock().GetAscent()), QString(QChar(ch)));
            painter.end();
            EXPECT_EQ(drawn, expected);
        }
    }
}

TEST(FontStock, EditorsWithTheSameFontShareOneRecord)
{
    TheFontsInfoManager &manager = GetFontsInfoManager();
    const int before = manager.RecordCount();
    QFont font(QStringLiteral("DejaVu Sans Mono"), 13);
    auto first = std::make_unique<TheTextDrawer>(TFontStyles(), font);
    QFont italic = font;
    italic.setItalic(true);
    italic.setUnderline(true);
    auto second = std::make_unique<TheTextDrawer>(TFontStyles(), italic);
    EXPECT_EQ(manager.RecordCount(), before + 1) << "italic and underline are variants of one record";
    const TheFontsInfo *shared = first->FontStock().FontsInfo();
    EXPECT_EQ(second->FontStock().FontsInfo(), shared);
    EXPECT_EQ(shared->RefCount, 2);
    EXPECT_EQ(shared->LockCount, 2);
    EXPECT_EQ(second->Style(), fsItalic | fsUnderline);

    QFont bold = font;
    bold.setBold(true);
    TheTextDrawer third(TFontStyles(), bold);
    EXPECT_EQ(manager.RecordCount(), before + 2) << "the weight is part of the key";

    // Freeing one editor keeps the other's variants.
    first->SetStyle(fsBold);
    first.reset();
    EXPECT_EQ(shared->RefCount, 1);
    EXPECT_TRUE(shared->FontsData[0].Handle.has_value());
    EXPECT_TRUE(shared->FontsData[TFontStyles(fsBold).Bits()].Handle.has_value());

    // Releasing the last hold drops the variants; they come back when needed.
    second->ReleaseTemporaryResources();
    EXPECT_EQ(shared->LockCount, 0);
    EXPECT_FALSE(shared->FontsData[(fsItalic | fsUnderline).Bits()].Handle.has_value());
    second->SetStyle(fsItalic | fsUnderline);
    EXPECT_TRUE(shared->FontsData[(fsItalic | fsUnderline).Bits()].Handle.has_value());
    EXPECT_EQ(shared->LockCount, 1);
    const QImage image = drawRun(*second, u"ab");
    EXPECT_TRUE(inkColumns(image)[std::size_t(second->GetCharWidth() / 2)] ||
                inkColumns(image)[std::size_t(second->GetCharWidth() / 2 + 1)]);

    second.reset();
    EXPECT_EQ(manager.RecordCount(), before + 1);
}

} // namespace text_drawer_test
