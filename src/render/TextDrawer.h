#pragma once
// Draws runs of UTF-16 characters in a grid of fixed cells: every character
// takes a whole number of cells whatever its glyph's width, so that wide
// glyphs take two cells and nothing drifts off the grid. The drawer also
// answers how many cells a character takes, for the buffer's expanded
// lengths and the mapping of positions to columns.

#include "render/FontStock.h"
#include "platform/Color.h"
#include "platform/FontStyles.h"
#include "text/VeCellMetrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QStringView>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

class QPainter;

class EheTextDrawerException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// ExtTextOut options.
constexpr unsigned ETO_OPAQUE = 0x0002;  // fill the rectangle with the background first
constexpr unsigned ETO_CLIPPED = 0x0004; // clip to the rectangle

class TheTextDrawer : public TVeCellMetrics
{
public:
    TheTextDrawer(TFontStyles baseStyle, const QFont &baseFont);
    ~TheTextDrawer() override;
    TheTextDrawer(const TheTextDrawer &) = delete;
    TheTextDrawer &operator=(const TheTextDrawer &) = delete;

    // The cell: base character width plus the extra spacing, and the base height.
    virtual int GetCharWidth() const;
    virtual int GetCharHeight() const;

    // Drawing happens between BeginDrawing and EndDrawing; the same painter may
    // begin again (nested), another only when none is active.
    virtual void BeginDrawing(QPainter *painter);
    virtual void EndDrawing();
    bool IsDrawing() const { return m_painter != nullptr; }

    // (x, y) is the top left corner of the text.
    virtual void TextOut(int x, int y, QStringView text);
    virtual void ExtTextOut(int x, int y, unsigned options, QRect rect, QStringView text);

    virtual void SetBaseFont(const QFont *value);
    virtual void SetBaseStyle(TFontStyles value);
    virtual void SetStyle(TFontStyles value);
    virtual void SetForeColor(TColor value);
    virtual void SetBackColor(TColor value);
    virtual void SetCharExtra(int value);
    virtual void ReleaseTemporaryResources();

    // Measured with the base font without style.
    QSize TextExtent(QStringView text) const;
    int TextWidth(QStringView text) const;

    TFontStyles BaseStyle() const { return m_baseStyle; }
    TFontStyles Style() const { return m_fontStock->Style(); }
    TColor ForeColor() const { return m_color; }
    TColor BackColor() const { return m_bkColor; }
    int CharExtra() const { return m_charExtra; }
    const QFont &CurrentFont() const { return m_fontStock->FontHandle(); }
    const TheFontStock &FontStock() const { return *m_fontStock; }
    // The cell distances (pixels per character) of the last ExtTextOut.
    const std::vector<int> &CellDistances() const { return m_etoDist; }

    // TVeCellMetrics: ceil(glyph width / cell width), at least one cell for a
    // control character (an expanded tab is drawn as one tab per cell).
    int CharCells(char16_t ch) const override;
    int SupplementaryCharCells(char32_t ch) const override;
    qsizetype FirstUnmeasured(QStringView text, qsizetype from) const override;

protected:
    virtual void ReleaseETODist();
    virtual void AfterStyleSet();
    virtual void DoSetCharExtra(int value);

private:
    void ResetCellCache();
    int CellsForWidth(int width) const;
    void DrawCells(int x, int baseline, QStringView text);
    void DrawDecorations(int x, int baseline, int width);

    QPainter *m_painter = nullptr;
    std::unique_ptr<TheFontStock> m_fontStock;
    QFont m_measureFont;                 // base font without style
    std::unique_ptr<QFontMetrics> m_measure;
    TFontStyles m_baseStyle;
    int m_baseCharWidth = 0;
    int m_baseCharHeight = 0;
    std::vector<int> m_etoDist;
    TColor m_color = clWindowText;
    TColor m_bkColor = clWindow;
    int m_charExtra = 0;
    int m_drawingCount = 0;

    mutable std::vector<std::int8_t> m_cellCache; // per BMP character, -1 until measured
    mutable std::unordered_map<char32_t, int> m_wideCellCache;
};
