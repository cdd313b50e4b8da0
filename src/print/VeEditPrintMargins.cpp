/*
 * Converts margin distances between the chosen unit and the millimetres they are stored in, and
 * turns them into pixel positions for one page. The getters and setters in the header go through
 * ConvertFrom and ConvertTo, so the stored values never depend on UnitSystem. InitPage asks the
 * printer info for positions measured from each paper edge, less the unprintable strip, so every
 * pixel value it sets counts from the printable area's top-left corner.
 */
#include "print/VeEditPrintMargins.h"

#include "print/VeEditPrinterInfo.h"

#include <QFontMetrics>
#include <QString>

double TVeEditPrintMargins::ConvertTo(double value) const
{
    switch (UnitSystem) {
    case usCM:
        return value * 10;
    case usInch:
        return value * 25.4;
    case muThousandthsOfInches:
        return value * 25.4 / 1000;
    case usMM:
        break;
    }
    return value;
}

double TVeEditPrintMargins::ConvertFrom(double value) const
{
    switch (UnitSystem) {
    case usCM:
        return value / 10;
    case usInch:
        return value / 25.4;
    case muThousandthsOfInches:
        return value * 1000 / 25.4;
    case usMM:
        break;
    }
    return value;
}

void TVeEditPrintMargins::InitPage(const QFontMetrics &metrics, int pageNum, TVeEditPrinterInfo &printerInfo,
                                   bool lineNumbers, bool lineNumbersInMargin, int maxLineNum)
{
    const int printableWidth = printerInfo.GetPrintableWidth();
    const int printableHeight = printerInfo.GetPrintableHeight();
    // On even mirrored pages the left and right distances swap sides, and the gutter moves with
    // them. With left 25, right 15 and gutter 5 mm, an odd page starts 30 mm from the left and
    // ends 15 mm from the right; an even page starts 15 mm from the left and ends 30 mm from the
    // right.
    if (MirrorMargins && pageNum % 2 == 0) {
        PixLeft = printerInfo.PixFromLeft(m_mm[kRight]);
        // PixRight becomes an x position from the printable left edge, because PixFromRight counts
        // inward from the printable right edge.
        PixRight = printableWidth - printerInfo.PixFromRight(m_mm[kLeft] + m_mm[kGutter]);
    } else {
        PixLeft = printerInfo.PixFromLeft(m_mm[kLeft] + m_mm[kGutter]);
        PixRight = printableWidth - printerInfo.PixFromRight(m_mm[kRight]);
    }
    // With maxLineNum 120, the text moves right by the width of "120: ".
    if (lineNumbers && !lineNumbersInMargin)
        PixLeft += metrics.horizontalAdvance(QString::number(maxLineNum) + QStringLiteral(": "));
    PixTop = printerInfo.PixFromTop(m_mm[kTop]);
    PixBottom = printableHeight - printerInfo.PixFromBottom(m_mm[kBottom]);
    PixHeader = printerInfo.PixFromTop(m_mm[kHeader]);
    PixFooter = printableHeight - printerInfo.PixFromBottom(m_mm[kFooter]);
    const long double xmm = printerInfo.GetXPixPrmm();
    const long double ymm = printerInfo.GetYPixPrmm();
    // These are lengths, not positions, so they use pixels per millimetre directly with no gutter
    // subtracted.
    PixHFInternalMargin = VeRoundEven(ymm * m_mm[kHFInternalMargin]);
    PixGutter = VeRoundEven(xmm * m_mm[kGutter]);
    PixRightHFTextIndent = PixRight - VeRoundEven(xmm * m_mm[kRightHFTextIndent]);
    PixLeftHFTextIndent = PixLeft + VeRoundEven(xmm * m_mm[kLeftHFTextIndent]);
}
