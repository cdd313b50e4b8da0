#pragma once
// The page margins of a print job. The ten distances are kept in millimetres
// whatever unit they are shown in; InitPage turns them into pixel positions
// inside the printable area of one page.

#include <array>
#include <cstdint>

class QFontMetrics;
class TVeEditPrinterInfo;

enum TUnitSystem : std::uint8_t { usMM = 0, usCM = 1, usInch = 2, muThousandthsOfInches = 3 };

class TVeEditPrintMargins
{
public:
    TVeEditPrintMargins() = default;

    TUnitSystem UnitSystem = usMM;
    bool MirrorMargins = false;

    // The distances, read and written in UnitSystem.
    double GetLeft() const { return ConvertFrom(m_mm[kLeft]); }
    double GetRight() const { return ConvertFrom(m_mm[kRight]); }
    double GetTop() const { return ConvertFrom(m_mm[kTop]); }
    double GetBottom() const { return ConvertFrom(m_mm[kBottom]); }
    double GetHeader() const { return ConvertFrom(m_mm[kHeader]); }
    double GetFooter() const { return ConvertFrom(m_mm[kFooter]); }
    double GetLeftHFTextIndent() const { return ConvertFrom(m_mm[kLeftHFTextIndent]); }
    double GetRightHFTextIndent() const { return ConvertFrom(m_mm[kRightHFTextIndent]); }
    double GetHFInternalMargin() const { return ConvertFrom(m_mm[kHFInternalMargin]); }
    double GetGutter() const { return ConvertFrom(m_mm[kGutter]); }
    void SetLeft(double v) { m_mm[kLeft] = ConvertTo(v); }
    void SetRight(double v) { m_mm[kRight] = ConvertTo(v); }
    void SetTop(double v) { m_mm[kTop] = ConvertTo(v); }
    void SetBottom(double v) { m_mm[kBottom] = ConvertTo(v); }
    void SetHeader(double v) { m_mm[kHeader] = ConvertTo(v); }
    void SetFooter(double v) { m_mm[kFooter] = ConvertTo(v); }
    void SetLeftHFTextIndent(double v) { m_mm[kLeftHFTextIndent] = ConvertTo(v); }
    void SetRightHFTextIndent(double v) { m_mm[kRightHFTextIndent] = ConvertTo(v); }
    void SetHFInternalMargin(double v) { m_mm[kHFInternalMargin] = ConvertTo(v); }
    void SetGutter(double v) { m_mm[kGutter] = ConvertTo(v); }

    // From UnitSystem into millimetres, and back.
    double ConvertTo(double value) const;
    double ConvertFrom(double value) const;

    // The pixel positions of page pageNum (1-based). With line numbers that do
    // not stand in the margin the text moves right by the width of the largest
    // line number followed by ": " in the given font metrics.
    void InitPage(const QFontMetrics &metrics, int pageNum, TVeEditPrinterInfo &printerInfo, bool lineNumbers,
                  bool lineNumbersInMargin, int maxLineNum);

    void Assign(const TVeEditPrintMargins &source) { *this = source; }
    bool operator==(const TVeEditPrintMargins &other) const
    {
        return m_mm == other.m_mm && MirrorMargins == other.MirrorMargins && UnitSystem == other.UnitSystem;
    }

    // Set by InitPage.
    int PixLeft = 0;
    int PixRight = 0;
    int PixTop = 0;
    int PixBottom = 0;
    int PixHeader = 0;
    int PixFooter = 0;
    int PixLeftHFTextIndent = 0;
    int PixRightHFTextIndent = 0;
    int PixHFInternalMargin = 0;
    int PixGutter = 0;

private:
    enum Index { kLeft, kRight, kTop, kBottom, kHeader, kFooter, kLeftHFTextIndent, kRightHFTextIndent, kHFInternalMargin, kGutter };
    std::array<double, 10> m_mm{25, 15, 25, 25, 15, 15, 2, 2, 0.5, 0};
};
