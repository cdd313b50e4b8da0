// Formatted item text: parsing, stripping, measuring with columns and images,
// and the parameter list with one parameter in bold.
#include "insight/FormattedText.h"

#include <gtest/gtest.h>

#include <climits>

namespace formatted_text_test {

namespace {

// Every character 10 pixels wide, 15 in bold; records what is drawn.
class FakeCanvas : public TFormatCanvas
{
public:
    int TextWidth(QStringView text) override { return int(text.size()) * (m_style.Contains(fsBold) ? 15 : 10); }
    void TextOut(int x, int, QStringView text) override { Drawn << QStringLiteral("%1:%2").arg(x).arg(text); }
    TFontStyles FontStyle() const override { return m_style; }
    void SetFontStyle(TFontStyles style) override { m_style = style; }
    void SetFontColor(TColor color) override { Colors.push_back(color); }
    void Save() override { m_saved = m_style; }
    void Restore() override { m_style = m_saved; }

    QStringList Drawn;
    std::vector<TColor> Colors;

private:
    TFontStyles m_style, m_saved;
};

class FakeImages : public TFormatImages
{
public:
    int ImageWidth() const override { return 16; }
    void DrawImage(TFormatCanvas &, int x, int, int index) const override { Drawn << QStringLiteral("%1@%2").arg(index).arg(x); }
    mutable QStringList Drawn;
};

} // namespace

TEST(FormattedText, ParseAndStripTable)
{
    struct Case {
        const char16_t *input;
        const char16_t *plain;
        int commands;
    } cases[] = {
        {u"plain", u"plain", 0},
        {u"a\\\\b", u"a\\b", 0},                   // "\\" is one backslash
        {u"ab\\col", u"ab", 0},                     // unterminated: the rest is dropped
        {u"x\\color{clBlue}y\\COLOR{$FF}z", u"xyz", 2},
        {u"\\color{nonsense}t", u"t", 0},           // unusable colour dropped
        {u"\\style{+b}\\style{~S}\\style{*B}\\style{+X}\\style{+BB}", u"", 2},
        {u"a\\column{}b\\column{x}c", u"abc", 1},   // a column with a parameter is dropped
        {u"\\hspace{$10}\\image{3}\\image{x}\\unknown{1}", u"", 2},
    };
    for (const Case &c : cases) {
        TFormatChunkList chunks;
        ParseFormatChunks(QStringView(c.input), chunks);
        int commands = 0;
        for (const TFormatChunk &chunk : chunks)
            commands += chunk.Command != fcNoCommand;
        EXPECT_EQ(commands, c.commands) << QString::fromUtf16(c.input).toStdString();
        EXPECT_EQ(StripFormatCommands(QStringView(c.input)), QString::fromUtf16(c.plain));
    }
    TFormatChunkList chunks;
    ParseFormatChunks(u"\\style{-i}\\hspace{$10}", chunks);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].Style.Style, u'I');
    EXPECT_EQ(chunks[0].Style.Action, -1);
    EXPECT_EQ(chunks[1].Data, 16);
}

TEST(FormattedText, MeasureFollowsStylesColumnsAndImages)
{
    FakeCanvas canvas;
    FakeImages images;
    const TProposalColumns none;
    // Bold text measures wider; colours are not applied when measuring.
    EXPECT_EQ(FormattedTextWidth(canvas, u"ab\\style{+B}cd\\style{-B}e", none, nullptr), 20 + 30 + 10);
    // Each image counts the list's width; without a list an image is skipped.
    EXPECT_EQ(FormattedTextWidth(canvas, u"\\image{0} a", none, &images), 16 + 20);
    EXPECT_EQ(FormattedTextWidth(canvas, u"\\image{0} a", none, nullptr), 20);
    EXPECT_TRUE(images.Drawn.isEmpty());
    // Two columns: the text after the first column command starts after the
    // first column's widest word and a space; a third column command does not move.
    const TProposalColumns two{TProposalColumn{}, TProposalColumn{}};
    EXPECT_EQ(FormattedTextWidth(canvas, u"x\\column{}y", two, nullptr), 120 + 10);
    EXPECT_EQ(FormattedTextWidth(canvas, u"\\column{}\\column{}\\column{}y", two, nullptr), 240 + 10);
    // Spaces of any size: the width stops at the ends of int.
    EXPECT_EQ(FormattedTextWidth(canvas, u"\\hspace{2000000000}\\hspace{2000000000}", none, nullptr), INT_MAX);
    EXPECT_EQ(FormattedTextWidth(canvas, u"\\hspace{-2000000000}\\hspace{-2000000000}", none, nullptr), INT_MIN);
}

TEST(FormattedText, FittedColumnsHoldTheWidestTextOfTheirEntries)
{
    FakeCanvas canvas;
    FakeImages images;
    // The type column is set for "superglobal" (12 characters with the space);
    // a PHP 8 union type is wider.
    const TProposalColumns columns{TProposalColumn{QStringLiteral("superglobal"), {}}};
    const QStringList entries{QStringLiteral("\\image{0} int\\column{}\\style{+B} count"),
                              QStringLiteral("\\image{0} string|int|false\\column{}\\style{+B} strpos"),
                              QStringLiteral("no column")};
    EXPECT_EQ(FormattedColumnWidths(canvas, entries[1], columns, &images), std::vector<int>{16 + 170});
    EXPECT_TRUE(FormattedColumnWidths(canvas, entries[2], columns, &images).empty());
    const TProposalColumns fitted = FitColumns(canvas, entries, columns, &images);
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_EQ(fitted[0].Width, 16 + 170 + 10);
    // Every name then starts after the widest type, in one column.
    for (const QString &entry : entries.mid(0, 2)) {
        FakeCanvas paint;
        FormattedTextOut(paint, QRect(0, 0, 1000, 20), entry, false, fitted, &images);
        ASSERT_EQ(paint.Drawn.size(), 2);
        EXPECT_TRUE(paint.Drawn[1].startsWith(QStringLiteral("196:"))) << paint.Drawn.join(u' ').toStdString();
    }
    // Without a fitted width the column keeps the width of its widest word.
    FakeCanvas paint;
    FormattedTextOut(paint, QRect(0, 0, 1000, 20), entries[1], false, columns, &images);
    EXPECT_TRUE(paint.Drawn[1].startsWith(QStringLiteral("120:")));
}

// A column capped below its widest text cuts that text with "…" a space
// before the next column, whose text still starts where the column ends.
TEST(FormattedText, CappedColumnCutsItsTextWithAnEllipsis)
{
    FakeCanvas canvas;
    FakeImages images;
    const QString longType(200, QLatin1Char('t'));
    const QStringList entries{QStringLiteral("\\image{0} ") + longType + QStringLiteral("\\column{}\\style{+B} name"),
                              QStringLiteral("\\image{0} int\\column{}\\style{+B} count")};
    const TProposalColumns columns{TProposalColumn{QStringLiteral("superglobal"), {}}};
    const TProposalColumns capped = FitColumns(canvas, entries, columns, &images, 200);
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_EQ(capped[0].Width, 200);
    EXPECT_EQ(FitColumns(canvas, entries, columns, &images, 5000)[0].Width, 16 + 2010 + 10) << "no cap below the text";

    // 200 - a space = 190 pixels: the picture, " tttttttttttttttt" (170) and "…" (10).
    FakeCanvas paint;
    FormattedTextOut(paint, QRect(0, 0, 1000, 20), entries[0], false, capped, &images);
    EXPECT_EQ(paint.Drawn, (QStringList{QStringLiteral("16:") + QString(u' ') + QString(15, QLatin1Char('t')) +
                                            QChar(0x2026),
                                        QStringLiteral("200: name")}));
    EXPECT_TRUE(FormattedTextIsCut(canvas, entries[0], capped, &images));
    EXPECT_FALSE(FormattedTextIsCut(canvas, entries[1], capped, &images));
    EXPECT_FALSE(FormattedTextIsCut(canvas, entries[0], columns, &images)) << "a column of no set width cuts nothing";

    // A short entry is drawn whole; a column too narrow for the picture shows only "…".
    FakeCanvas whole;
    FormattedTextOut(whole, QRect(0, 0, 1000, 20), entries[1], false, capped, &images);
    EXPECT_EQ(whole.Drawn, (QStringList{QStringLiteral("16: int"), QStringLiteral("200: count")}));
    FakeCanvas narrow;
    FakeImages drawn;
    FormattedTextOut(narrow, QRect(0, 0, 1000, 20), entries[0], false, {TProposalColumn{{}, {}, 22}}, &drawn);
    EXPECT_TRUE(drawn.Drawn.isEmpty());
    EXPECT_EQ(narrow.Drawn, (QStringList{QStringLiteral("0:") + QChar(0x2026), QStringLiteral("22: name")}));
}

TEST(FormattedText, PaintDrawsAndDropsColoursOfTheSelectedEntry)
{
    FakeCanvas canvas;
    FakeImages images;
    const QRect rect(5, 0, 1000, 20);
    const QString entry = QStringLiteral("\\image{2}\\color{clRed}ab\\hspace{4}c");
    EXPECT_EQ(FormattedTextOut(canvas, rect, entry, false, {}, &images), 5 + 16 + 20 + 4 + 10);
    EXPECT_EQ(images.Drawn, QStringList{QStringLiteral("2@5")});
    EXPECT_EQ(canvas.Drawn, (QStringList{QStringLiteral("21:ab"), QStringLiteral("45:c")}));
    EXPECT_EQ(canvas.Colors.size(), 1u);
    FormattedTextOut(canvas, rect, entry, true, {}, &images);
    EXPECT_EQ(canvas.Colors.size(), 1u);
    // Drawing stops once the pen passes the right edge.
    FakeCanvas narrow;
    EXPECT_EQ(FormattedTextOut(narrow, QRect(0, 0, 15, 10), u"ab\\hspace{1}cd", false, {}, nullptr), 20);
    EXPECT_EQ(narrow.Drawn.size(), 1);
}

TEST(FormattedText, FormatParamList)
{
    EXPECT_EQ(FormatParamList(QStringLiteral("$a,$b,$c"), 1), QStringLiteral("$a \\style{~B}$b\\style{~B} $c"));
    EXPECT_EQ(FormatParamList(QStringLiteral("$a,$b"), 5), QStringLiteral("$a $b"));
    EXPECT_EQ(FormatParamList(QStringLiteral("$a,$b"), -1), QStringLiteral("$a $b"));
    EXPECT_EQ(FormatParamList(QString(), 0), QString());
    // The hint's signature: type and name first, each parameter kept whole by no-break spaces.
    const QString nb(QChar(0xA0));
    const QString sig = QStringLiteral("int strlen (string") + nb + QStringLiteral("$a, int") + nb + QStringLiteral("$b)");
    EXPECT_EQ(FormatParamList(sig, 3),
              QStringLiteral("int strlen (string") + nb + QStringLiteral("$a \\style{~B}int") + nb
                  + QStringLiteral("$b)\\style{~B}"));
}

} // namespace formatted_text_test
