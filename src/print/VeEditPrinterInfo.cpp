/*
 * Holds the printer's page geometry in printer pixels, read once on the first getter call through
 * Read. UpdateFrom takes the paper and printable rectangles from a device's page layout at its
 * horizontal resolution. It rescales the vertical figures to the vertical resolution and derives
 * the unprintable strips. The PixFrom methods turn a distance in millimetres from a paper edge
 * into a position inside the printable area.
 */
#include "print/VeEditPrinterInfo.h"

#include <QPagedPaintDevice>
#include <QPrinter>
#include <QPrinterInfo>

#include <cfenv>
#include <cmath>

int VeRoundEven(long double value)
{
    // The default rounding mode rounds halves to even; make sure it is the one in force.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    // lrint follows the current rounding mode, so 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. Any
    // other mode is restored afterwards.
    const long r = std::lrint(value);
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    return int(r);
}

TVeEditPrinterInfo &TVeEditPrinterInfo::Read()
{
    // The geometry is read lazily. Once any read or fill has happened, the values stay until
    // UpdatePrinter or UpdateFrom runs again.
    if (!m_isUpdated)
        UpdatePrinter();
    return *this;
}

void TVeEditPrinterInfo::SetResolution(int xDpi, int yDpi)
{
    m_xPixPrInch = xDpi;
    m_yPixPrInch = yDpi;
    // At 300 dpi this is about 11.81 pixels per millimetre, stored as a float.
    m_xPixPrmm = float(xDpi / 25.4);
    m_yPixPrmm = float(yDpi / 25.4);
}

void TVeEditPrinterInfo::FillDefault()
{
    m_isUpdated = true;
    // The strips add up with the printable size to the paper: 65 + 2358 + 58 = 2481 and 50 + 3407
    // + 50 = 3507.
    m_physicalWidth = 2481;
    m_physicalHeight = 3507;
    m_printableWidth = 2358;
    m_printableHeight = 3407;
    m_leftGutter = 65;
    m_rightGutter = 58;
    m_topGutter = 50;
    m_bottomGutter = 50;
    SetResolution(300, 300);
}

void TVeEditPrinterInfo::UpdatePrinter()
{
    m_isUpdated = true;
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        FillDefault();
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    UpdateFrom(printer);
}

void TVeEditPrinterInfo::UpdateFrom(const QPagedPaintDevice &device)
{
    m_isUpdated = true;
    const QPageLayout layout = device.pageLayout();
    // A device reporting no resolution is taken as 300 dpi, and a missing vertical resolution
    // falls back to the horizontal one.
    const int dpi = device.logicalDpiX() > 0 ? device.logicalDpiX() : 300;
    const int ydpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : dpi;
    const QRect paper = layout.fullRectPixels(dpi);
    const QRect printable = layout.paintRectPixels(dpi);
    m_physicalWidth = paper.width();
    // Both rectangles come in pixels at the horizontal resolution, so vertical sizes are scaled by
    // ydpi/dpi. At 600×1200 dpi they double.
    m_physicalHeight = VeRoundEven((long double)(paper.height()) * ydpi / dpi);
    m_printableWidth = printable.width();
    m_printableHeight = VeRoundEven((long double)(printable.height()) * ydpi / dpi);
    m_leftGutter = printable.left() - paper.left();
    m_topGutter = VeRoundEven((long double)(printable.top() - paper.top()) * ydpi / dpi);
    // The right and bottom strips are the remainders, so left strip + printable + right strip
    // equals the paper exactly despite rounding.
    m_rightGutter = m_physicalWidth - m_printableWidth - m_leftGutter;
    m_bottomGutter = m_physicalHeight - m_printableHeight - m_topGutter;
    SetResolution(dpi, ydpi);
}

int TVeEditPrinterInfo::PixFromLeft(double mm)
{
    Read();
    // Example: 25 mm at 300 dpi is about 295.3 pixels; less a 65-pixel gutter that is 230.3, which
    // rounds to 230. A distance inside the unprintable strip gives a negative position.
    return VeRoundEven((long double)mm * m_xPixPrmm - m_leftGutter);
}

int TVeEditPrinterInfo::PixFromRight(double mm)
{
    Read();
    return VeRoundEven((long double)mm * m_xPixPrmm - m_rightGutter);
}

int TVeEditPrinterInfo::PixFromTop(double mm)
{
    Read();
    return VeRoundEven((long double)mm * m_yPixPrmm - m_topGutter);
}

int TVeEditPrinterInfo::PixFromBottom(double mm)
{
    Read();
    return VeRoundEven((long double)mm * m_yPixPrmm - m_bottomGutter);
}
