#pragma once
// The page geometry of the printer that will print: paper size, printable
// area, the unprintable strips at the paper edges and the resolution, all in
// printer pixels. Without any installed printer the values are those of an A4
// sheet at 300 dots per inch. The values are read once, on first use; only an
// explicit UpdatePrinter reads them again.

#include <QPageLayout>

#include <cstdint>

class QPagedPaintDevice;

class TVeEditPrinterInfo
{
public:
    // Reads the system's default printer, or fills the A4 defaults when there
    // is none.
    void UpdatePrinter();
    // Reads the geometry of a given device (a printer or a PDF writer) with its
    // page layout.
    void UpdateFrom(const QPagedPaintDevice &device);
    // The A4 sheet at 300 dots per inch.
    void FillDefault();

    int GetPhysicalWidth() { return Read().m_physicalWidth; }
    int GetPhysicalHeight() { return Read().m_physicalHeight; }
    int GetPrintableWidth() { return Read().m_printableWidth; }
    int GetPrintableHeight() { return Read().m_printableHeight; }
    int GetLeftGutter() { return Read().m_leftGutter; }
    int GetRightGutter() { return Read().m_rightGutter; }
    int GetTopGutter() { return Read().m_topGutter; }
    int GetBottomGutter() { return Read().m_bottomGutter; }
    int GetXPixPrInch() { return Read().m_xPixPrInch; }
    int GetYPixPrInch() { return Read().m_yPixPrInch; }
    float GetXPixPrmm() { return Read().m_xPixPrmm; }
    float GetYPixPrmm() { return Read().m_yPixPrmm; }

    // A distance from a paper edge in millimetres as a pixel position inside
    // the printable area; the right and bottom ones count from the printable
    // area's right and bottom edges.
    int PixFromLeft(double mm);
    int PixFromRight(double mm);
    int PixFromTop(double mm);
    int PixFromBottom(double mm);

private:
    TVeEditPrinterInfo &Read();
    void SetResolution(int xDpi, int yDpi);

    int m_physicalWidth = 0;
    int m_physicalHeight = 0;
    int m_printableWidth = 0;
    int m_printableHeight = 0;
    int m_leftGutter = 0;
    int m_rightGutter = 0;
    int m_topGutter = 0;
    int m_bottomGutter = 0;
    int m_xPixPrInch = 0;
    int m_yPixPrInch = 0;
    float m_xPixPrmm = 0;
    float m_yPixPrmm = 0;
    bool m_isUpdated = false;
};

// Rounds to the nearest integer, halves to the even neighbour.
int VeRoundEven(long double value);
