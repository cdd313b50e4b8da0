// Page geometry: the no-printer defaults, margins in every unit, mirrored
// pages, line-break positions and Roman page numbers.
#include "print/VeEditPrintMargins.h"
#include "print/VeEditPrinterInfo.h"
#include "print/VePrintText.h"

#include "common/QtPrint.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace geometry_test {

namespace {

TVeEditPrinterInfo A4Defaults()
{
    TVeEditPrinterInfo info;
    // FillDefault sets the A4, 300 dots-per-inch values that the tests below compare against, with
    // no printer attached.
    info.FillDefault();
    return info;
}

QFontMetrics Metrics()
{
    // The static image gives the metrics a fixed-resolution paint device, so text widths come from
    // the image's resolution rather than from the screen's.
    static QImage image(10, 10, QImage::Format_RGB32);
    return QFontMetrics(QFont(QStringLiteral("DejaVu Sans Mono"), 10), &image);
}

} // namespace

TEST(PrinterInfo, A4DefaultsAndPixelPositions)
{
    TVeEditPrinterInfo info = A4Defaults();
    EXPECT_EQ(info.GetPhysicalWidth(), 2481);
    EXPECT_EQ(info.GetPrintableHeight(), 3407);
    EXPECT_EQ(info.GetRightGutter(), 58);
    EXPECT_EQ(info.GetXPixPrInch(), 300);
    // Round(25 * 300 / 25.4 - 65)
    EXPECT_EQ(info.PixFromLeft(25), 230);
    // Worked through: 15 mm at 300/25.4 pixels per millimetre is 177.17; less the right gutter of
    // 58 that is 119.17, which rounds to 119.
    EXPECT_EQ(info.PixFromRight(15), VeRoundEven(15 * (300 / 25.4L) - 58));
    // Zero millimetres from the top lies in the unprintable strip, so the position, counted from
    // the printable area, comes out negative.
    EXPECT_EQ(info.PixFromTop(0), -50);
}

TEST(PrinterInfo, HalvesRoundToEven)
{
    // Only exact halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2; 2.51 is not a
    // half and rounds up to 3.
    EXPECT_EQ(VeRoundEven(2.5L), 2);
    EXPECT_EQ(VeRoundEven(3.5L), 4);
    EXPECT_EQ(VeRoundEven(-2.5L), -2);
    EXPECT_EQ(VeRoundEven(2.51L), 3);
}

TEST(PrinterInfo, ReadsAPdfDevice)
{
    // The writer only serves as a device to read the geometry from; nothing needs to reach the
    // file.
    QPdfWriter pdf(QStringLiteral("/dev/null"));
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // A 5 mm side margin at 300 dpi is 5 × 300 / 25.4 = 59.06 pixels, hence a left gutter near 59.
    pdf.setPageMargins(QMarginsF(5, 4, 5, 4), QPageLayout::Millimeter);
    TVeEditPrinterInfo info;
    info.UpdateFrom(pdf);
    EXPECT_EQ(info.GetXPixPrInch(), 300);
    // A4 is 210 mm wide, and 210 × 300 / 25.4 = 2480.3, so the width may differ from 2480 by
    // rounding.
    EXPECT_NEAR(info.GetPhysicalWidth(), 2480, 2);
    EXPECT_NEAR(info.GetLeftGutter(), 59, 1);
    // On each axis the two gutters and the printable extent must add up exactly to the physical
    // size.
    EXPECT_EQ(info.GetLeftGutter() + info.GetPrintableWidth() + info.GetRightGutter(), info.GetPhysicalWidth());
    EXPECT_EQ(info.GetTopGutter() + info.GetPrintableHeight() + info.GetBottomGutter(), info.GetPhysicalHeight());
}

TEST(PrintMargins, UnitsConvertOnlyTheView)
{
    struct Case {
        TUnitSystem unit;
        double left; // 25 mm in that unit
    };
    // Each case gives the default 25 mm left margin in one unit; the unit only changes how the
    // value is read and written.
    for (const Case &c : {Case{usMM, 25}, Case{usCM, 2.5}, Case{usInch, 25 / 25.4}, Case{muThousandthsOfInches, 25000 / 25.4}}) {
        TVeEditPrintMargins margins;
        margins.UnitSystem = c.unit;
        EXPECT_DOUBLE_EQ(margins.GetLeft(), c.left) << int(c.unit);
        // Doubling the value in any unit lands on 50 mm, so the stored margin does not depend on
        // the unit that set it.
        margins.SetLeft(c.left * 2);
        margins.UnitSystem = usMM;
        EXPECT_DOUBLE_EQ(margins.GetLeft(), 50) << int(c.unit);
    }
    TVeEditPrintMargins inches;
    inches.UnitSystem = usInch;
    // One inch, set while the unit is inches, reads back as exactly 25.4 mm.
    inches.SetLeft(1);
    inches.UnitSystem = usMM;
    EXPECT_DOUBLE_EQ(inches.GetLeft(), 25.4);
}

TEST(PrintMargins, MirroredPagesSwapTheGutterSide)
{
    TVeEditPrinterInfo info = A4Defaults();
    TVeEditPrintMargins margins;
    margins.SetGutter(10);
    // With mirrored margins, odd page 1 adds the 10 mm gutter to the 25 mm left margin, while even
    // page 2 puts 25 + 10 on the right and the 15 mm right margin on the left.
    margins.MirrorMargins = true;
    margins.InitPage(Metrics(), 1, info, false, false, 0);
    EXPECT_EQ(margins.PixLeft, info.PixFromLeft(25 + 10));
    // PixRight is counted from the printable area's left edge, so it is the printable width less
    // the distance from the right.
    EXPECT_EQ(margins.PixRight, info.GetPrintableWidth() - info.PixFromRight(15));
    margins.InitPage(Metrics(), 2, info, false, false, 0);
    EXPECT_EQ(margins.PixLeft, info.PixFromLeft(15));
    EXPECT_EQ(margins.PixRight, info.GetPrintableWidth() - info.PixFromRight(25 + 10));
    // 10 mm at 300/25.4 pixels per millimetre is 118.11, which rounds to 118.
    EXPECT_EQ(margins.PixGutter, VeRoundEven(10 * (long double)info.GetXPixPrmm()));
    EXPECT_EQ(margins.PixHeader, info.PixFromTop(15));
    EXPECT_EQ(margins.PixFooter, info.GetPrintableHeight() - info.PixFromBottom(15));
}

TEST(PrintMargins, LineNumbersOutsideTheMarginWidenTheLeftEdge)
{
    TVeEditPrinterInfo info = A4Defaults();
    TVeEditPrintMargins margins;
    // With the fifth argument true the left edge stays put; with it false the edge moves right by
    // the width of the widest number text, "999: " for a highest number of 999.
    margins.InitPage(Metrics(), 1, info, true, true, 999);
    const int plain = margins.PixLeft;
    margins.InitPage(Metrics(), 1, info, true, false, 999);
    EXPECT_EQ(margins.PixLeft, plain + Metrics().horizontalAdvance(QStringLiteral("999: ")));
    // The header and footer text starts 2 mm past the left edge: 2 × 300 / 25.4 = 23.6, rounded to
    // 24 pixels.
    EXPECT_EQ(margins.PixLeftHFTextIndent, margins.PixLeft + VeRoundEven(2 * (long double)info.GetXPixPrmm()));
}

TEST(WrapTextEx, BreakPositions)
{
    struct Case {
        const char *line;
        int maxCol;
        bool result;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"abcde", 5, true, {}},                  // exactly fits
        {"abcdefgh", 5, false, {}},              // no break character
        {"abc def ghi", 5, true, {4, 8}},        // cut after each blank
        {"ab cd ef gh ij", 6, true, {6, 12}},    // the latest blank within reach
        {"abcdefg hij", 5, true, {8}},           // a blank beyond reach still cuts, later
        {"ab cdefghijkl", 4, true, {3}},         // the rest has no blank left: stops with what it found
    };
    // The return value tells whether the line can be broken at all; a line that already fits
    // returns true with no positions.
    for (const Case &c : cases) {
        std::vector<int> positions;
        EXPECT_EQ(WrapTextEx(QString::fromLatin1(c.line), " ", c.maxCol, positions), c.result) << c.line;
        EXPECT_EQ(positions, c.positions) << c.line;
    }
}

TEST(IntToRoman, Numerals)
{
    EXPECT_EQ(IntToRoman(1994), QStringLiteral("MCMXCIV"));
    // There is no cap at 3999: 4000 becomes four Ms, while zero and negative numbers give an empty
    // string.
    EXPECT_EQ(IntToRoman(4000), QStringLiteral("MMMM"));
    EXPECT_EQ(IntToRoman(0), QString());
    EXPECT_EQ(IntToRoman(-3), QString());
    EXPECT_EQ(IntToRoman(3999), QStringLiteral("MMMCMXCIX"));
    EXPECT_EQ(IntToRoman(444), QStringLiteral("CDXLIV"));
}

} // namespace geometry_test
