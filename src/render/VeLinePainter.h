#pragma once
// Paints highlighted lines of a buffer onto any painter: the screen, a printer
// or a preview page. It reads the lines, the ranges stored with them and the
// highlighter's tokens and attributes, and draws every character in its cells
// through the text drawer: tokens in their colours and styles, the selection,
// special line colours, the caret line colour, the right edge and the symbols
// for spaces, tabs and line ends. It knows no widget: whoever paints says
// where the rows are, which columns show and what is selected.
//
// Token positions become cells through the line's cell layout (character
// widths first, then tab stops), the same layout the caret and the mouse use.

#include "platform/Color.h"
#include "platform/FontStyles.h"
#include "text/VeEditTypes.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class TheTextDrawer;
class TVeCustomHighlighter;
class TVeEditStringList;

// How buffer lines map to display rows under word wrap, where a line takes
// several rows. Without one, each line is one row.
class TVeLineRows
{
public:
    virtual ~TVeLineRows() = default;
    virtual int LineToRow(int line) const = 0;
    virtual int RowToLine(int row) const = 0;
    // The number of cells a row shows; 0 for a row beyond the rows.
    virtual int RowLength(int row) const = 0;
    virtual int DisplayLineCount() const = 0;
};

// The selection in display coordinates; in column mode Start holds the
// smaller column.
struct TVePaintSelection {
    bool Visible = false;
    TDisplayCoord Start;
    TDisplayCoord End;
    TVeSelectionMode Mode = smNormal;
};

// Everything the painter reads; the caller fills it for one paint.
struct TVeLinePaintView {
    const TVeEditStringList *Lines = nullptr;
    const TVeLineRows *Rows = nullptr;           // none: one row per line
    TVeCustomHighlighter *Highlighter = nullptr; // none: the line colours
    // The states the lines from StatesFrom (0-based) on start in, where they
    // are not those stored with the lines yet: worked out for the paint from
    // a nearby restart point while the colouring has not reached them.
    const std::vector<TVeRange> *StartStates = nullptr;
    int StatesFrom = 0;
    int TabWidth = 8;

    // The grid: the x of column 1 and the y of row TopRow.
    int CellWidth = 8;
    int RowHeight = 16;
    std::int64_t TextOffset = 0;
    int TopRow = 1;
    int TopY = 0;

    TColor FontColor = clWindowText;
    TFontStyles FontStyle;
    TColor Color = clWindow;
    TColor ActiveLineColor = clNone;
    int CaretLine = 0;
    TColor SelectedForeground = clHighlightText;
    TColor SelectedBackground = clHighlight;
    bool ShowSpecialChars = false;
    // Special lines keep the tokens' foregrounds.
    bool SpecialLineDefaultFg = false;
    int RightEdge = 0; // 0: none
    TColor RightEdgeColor = clSilver;
    TVePaintSelection Selection;

    // A line in colours of its own: returns true and sets both colours.
    std::function<bool(int line, TColor &foreground, TColor &background)> SpecialLineColors;
};

class TVeLinePainter
{
public:
    TVeLinePainter(QPainter &painter, TheTextDrawer &drawer, const TVeLinePaintView &view);

    // Paints the display rows firstRow..lastRow, columns firstCol..lastCol, in
    // area (its left is the text's left edge), then the area below the last
    // row, and the right edge over all of it.
    void PaintRows(const QRect &area, int firstRow, int lastRow, int firstCol, int lastCol);

    // The background of a line without tokens: the caret line colour, the
    // highlighter's white-space background, or the view's colour (line 0: no
    // line).
    TColor EditorBackground(int line) const;

    std::int64_t RowToY(std::int64_t row) const
    {
        return m_view.TopY + (row - m_view.TopRow) * std::int64_t(m_view.RowHeight);
    }

private:
    struct TRun {
        std::int64_t a;
        std::int64_t b; // cells [a, b), 0-based
        TColor fg;
        TColor bg;
        TFontStyles style;
        bool spaces;
    };

    // Paints the rows firstRow..lastRow of a line.
    void PaintLine(int line, int firstRow, int lastRow);
    bool Wrapped() const { return m_view.Rows != nullptr; }
    int LineToRow(int line) const { return m_view.Rows ? m_view.Rows->LineToRow(line) : line; }
    int RowToLine(int row) const { return m_view.Rows ? m_view.Rows->RowToLine(row) : row; }
    int RowLength(int row) const { return m_view.Rows ? m_view.Rows->RowLength(row) : 0; }
    int DisplayLineCount() const;

    QPainter &m_painter;
    TheTextDrawer &m_drawer;
    const TVeLinePaintView &m_view;
    QRect m_clip;
    int m_firstCol = 1;
    int m_lastCol = 1;
    std::vector<TRun> m_runs;
};
