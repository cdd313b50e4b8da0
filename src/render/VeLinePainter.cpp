// The line painter: runs of equal look are gathered per line from the
// highlighter's tokens, then each row paints the runs it shows, split where
// the selection starts and ends.

#include "render/VeLinePainter.h"

#include "editcore/VeCellLayout.h"
#include "highlight/VeCustomHighlighter.h"
#include "render/TextDrawer.h"
#include "render/VeQtColor.h"
#include "text/VeEditStringList.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char16_t kSpaceSymbol = 0x2219;
constexpr char16_t kTabSymbol = 0x2192;
constexpr char16_t kLineEndSymbol = 0x00B6;
// A cell index beyond any real line: used as an end, it means the run or row reaches the clip's
// right edge, which paintCells checks before turning cells into x.
constexpr std::int64_t kToTheRight = std::int64_t(1) << 40;

// True for an empty view as well; tokens found blank are flagged so addRun can merge them into a
// neighbour of another colour or style.
bool allBlanks(QStringView text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

// A weighted average of the three channels with green weighted most, in 0..255: white gives 255000
// / 1000 = 255, pure red 255 * 299 / 1000 = 76.
int Lightness(TColor color)
{
    const QColor c = VeQColor(color);
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

// The marks of spaces, tabs and line ends take the colour of their token. A
// colour that cannot be told from the background it is drawn on (the
// "Space" attribute is white on white by default) gives way to a grey halfway
// between the background and the text colour, or black or white where the
// text colour is no better.
constexpr int kSymbolContrast = 48;

// Example: a white mark on a white background gives a difference of 0; black text differs by 255,
// at least 96, so the result is white and black averaged, (255 + 0) / 2 = 127 in each channel.
TColor VisibleSymbolColor(TColor color, TColor background, TColor textColor)
{
    const int back = Lightness(background);
    if (std::abs(Lightness(color) - back) >= kSymbolContrast)
        return color;
    const QColor b = VeQColor(background);
    QColor t = VeQColor(textColor);
    // Text this close to the background would give a mark just as faint, so the extreme opposite
    // the background is mixed in instead.
    if (std::abs(Lightness(textColor) - back) < 2 * kSymbolContrast)
        t = back < 128 ? QColor(Qt::white) : QColor(Qt::black);
    return RGBColor((b.red() + t.red()) / 2, (b.green() + t.green()) / 2, (b.blue() + t.blue()) / 2);
}

} // namespace

TVeLinePainter::TVeLinePainter(QPainter &painter, TheTextDrawer &drawer, const TVeLinePaintView &view)
    : m_painter(painter), m_drawer(drawer), m_view(view)
{
}

int TVeLinePainter::DisplayLineCount() const
{
    // With word wrap the row map counts display rows; otherwise there is one row per buffer line,
    // and no buffer gives zero.
    if (m_view.Rows)
        return m_view.Rows->DisplayLineCount();
    return m_view.Lines ? m_view.Lines->GetCount() : 0;
}

TColor TVeLinePainter::EditorBackground(int line) const
{
    // Checked first, so the caret line hides the highlighter's white-space background.
    if (m_view.ActiveLineColor != clNone && line == m_view.CaretLine)
        return m_view.ActiveLineColor;
    if (TVeCustomHighlighter *h = m_view.Highlighter) {
        if (TVeHighlighterAttributes *space = h->GetDefaultAttribute(VE_ATTRIB_WHITESPACE))
            if (space->Background() != clNone)
                return space->Background();
    }
    return m_view.Color;
}

void TVeLinePainter::PaintRows(const QRect &area, int firstRow, int lastRow, int firstCol, int lastCol)
{
    // An empty area paints nothing, not even the part below the rows.
    if (area.width() <= 0)
        return;
    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    // 64-bit so a far right edge times a wide cell cannot overflow; the edge is drawn only when
    // its x lies inside the area, which keeps the later int casts exact.
    const std::int64_t edgeX = m_view.TextOffset + std::int64_t(m_view.RightEdge) * m_view.CellWidth;
    const bool rightEdge = m_view.RightEdge > 0 && edgeX >= area.left() && edgeX <= area.right();
    const QColor edgeColor = VeQColor(m_view.RightEdgeColor);

    m_clip = area;
    m_firstCol = firstCol;
    m_lastCol = lastCol;

    if (lastLine >= firstLine) {
        m_drawer.SetStyle(m_view.FontStyle);
        m_drawer.BeginDrawing(&m_painter);
        // BeginDrawing and EndDrawing must pair even when painting a line throws, so the drawer is
        // ended before the exception is passed on.
        try {
            for (int line = firstLine; line <= lastLine; ++line) {
                // A line that starts above firstRow is painted from firstRow; with wrap it ends at
                // the row before the next line's first row, cut to lastRow, and max keeps at least
                // one row.
                const int row0 = std::max(LineToRow(line), firstRow);
                const int row1 = Wrapped() ? std::min(LineToRow(line + 1) - 1, lastRow) : line;
                PaintLine(line, row0, std::max(row0, row1));
                if (rightEdge) {
                    // The drawer keeps its own pen: the edge line must not change it.
                    const int top = VeSaturateToInt(RowToY(row0));
                    const int bottom = VeSaturateToInt(RowToY(std::int64_t(std::max(row0, row1)) + 1));
                    m_painter.save();
                    m_painter.setPen(edgeColor);
                    m_painter.drawLine(int(edgeX), top, int(edgeX), bottom);
                    m_painter.restore();
                }
            }
        } catch (...) {
            m_drawer.EndDrawing();
            throw;
        }
        m_drawer.EndDrawing();
    }

    // Example: TopY 0, TopRow 1, RowHeight 16 and lastRow 10 put the top of the area below the
    // rows at 160, filled with the background of no line.
    const int top = VeSaturateToInt(RowToY(std::int64_t(lastRow) + 1));
    if (top <= area.bottom()) {
        const QRect below(area.left(), top, area.width(), area.bottom() - top + 1);
        m_painter.fillRect(below, VeQColor(EditorBackground(0)));
        if (rightEdge) {
            m_painter.setPen(edgeColor);
            m_painter.drawLine(int(edgeX), below.top(), int(edgeX), below.bottom() + 1);
        }
    }
}

void TVeLinePainter::PaintLine(int line, int firstRow, int lastRow)
{
    // Lines are 1-based and the buffer 0-based; a line past the buffer gets empty text and paints
    // as background only.
    const int index = line - 1;
    const int count = m_view.Lines ? m_view.Lines->GetCount() : 0;
    const QStringView text = index < count ? m_view.Lines->GetView(index) : QStringView();
    const qsizetype length = text.size();
    // Maps character indices to cells with tabs expanded to TabWidth stops and widths asked of the
    // drawer; totalCells is the line's width in cells.
    const TVeCellLayout lineLayout(text, m_view.TabWidth, &m_drawer);
    const TVeCellLayout *layout = &lineLayout;
    const std::int64_t totalCells = layout->Cells();

    const bool caretLine = line == m_view.CaretLine;
    TColor fg = m_view.FontColor;
    TColor bg = EditorBackground(line);
    // The callback may replace both colours; with no callback set, the line is never special.
    const bool special = m_view.SpecialLineColors && m_view.SpecialLineColors(line, fg, bg);
    // Selected text shows in the selection colours on every line: the
    // colours of a bookmarked or marked line swapped can look like no
    // selection at all.
    const TColor selFg = m_view.SelectedForeground;
    const TColor selBg = m_view.SelectedBackground;
    const bool specialDefaultFg = m_view.SpecialLineDefaultFg;
    const bool showSpecial = m_view.ShowSpecialChars;
    const TVePaintSelection &selection = m_view.Selection;

    const int rh = m_view.RowHeight;
    const int lineLeft = m_clip.left();
    const int lineRight = m_clip.right() + 1;

    // The rows: with word wrap each row shows the cells [rowStart, rowEnd) of
    // the line; the line's last row reaches to the right. A row beyond the
    // rows the wrap describes is shown empty.
    const bool wrap = Wrapped();
    const int lineFirstRow = LineToRow(line);
    const int lineLastRow = wrap ? std::max(lineFirstRow, LineToRow(line + 1) - 1) : line;
    // A row's first cell is the sum of the lengths of the line's earlier rows: rows of 40 and 35
    // cells put the third row's start at 75. Without wrap every row starts at cell 0.
    auto rowStartCell = [&](int r) {
        std::int64_t start = 0;
        if (wrap)
            for (int k = lineFirstRow; k < r; ++k)
                start += RowLength(k);
        return start;
    };
    // A row ends where the next one begins, except the line's last row, and every row without
    // wrap, which reach to the right.
    auto rowEndCell = [&](int r, std::int64_t start) {
        if (!wrap || r >= lineLastRow)
            return kToTheRight;
        return start + RowLength(r);
    };
    // Columns are 1-based, so the cells shown are [start + firstCol - 1, start + lastCol): columns
    // 1..80 give cells [0, 80), cut at the row's end.
    auto visibleEnd = [&](int r, std::int64_t start) { return std::min(start + m_lastCol, rowEndCell(r, start)); };
    const int displayLineCount = DisplayLineCount();
    // With wrap, rows past the display line count have no text and are filled as empty rows in the
    // loop below.
    const bool emptyRows = wrap && lastRow > displayLineCount;

    int row = firstRow;
    std::int64_t rowStart = rowStartCell(firstRow);
    int rowTop = 0;
    std::int64_t vis0 = rowStart + m_firstCol - 1;
    std::int64_t vis1 = 0;
    const std::int64_t lastRowStart = rowStartCell(lastRow);
    const std::int64_t lineVis0 = vis0;
    // lineVis0 and lineVis1 bound the cells that any requested row of this line shows; the token
    // scan builds no run outside them.
    const std::int64_t lineVis1 = visibleEnd(lastRow, lastRowStart);

    // The row's selection in cells [selA, selB).
    std::int64_t selA = 0;
    std::int64_t selB = 0;
    bool hasSel = false;

    // The x of a cell relative to the current row's start; rowStart changes per row, so this must
    // be called only after it is updated.
    auto cellX = [&](std::int64_t cell) { return m_view.TextOffset + (cell - rowStart) * m_view.CellWidth; };
    auto clampX = [&](std::int64_t x) { return int(std::clamp<std::int64_t>(x, lineLeft, lineRight)); };

    // Draws the units covering cells [a, b) into rect (already filled); the
    // text of a wrapped row ends at the row's end.
    std::int64_t textEnd = kToTheRight;
    auto drawText = [&](std::int64_t a, std::int64_t b, const QRect &rect) {
        b = std::min(b, textEnd);
        if (a >= totalCells || a >= b || length == 0)
            return;
        // Cells turn back into character indices: a + 1 and b are used as 1-based columns, so u0
        // is the first unit touching cell a and u1 the end of the units up to cell b.
        qsizetype u0 = qsizetype(layout->ColumnToCharIndex(VeSaturateToInt(a + 1))) - 1;
        qsizetype u1 = std::min<qsizetype>(layout->ColumnToCharIndex(VeSaturateToInt(std::min(b, totalCells))), length);
        u0 = std::clamp<qsizetype>(u0, 0, length);
        // Units taking no cells, other than tabs, belong with the character before them and are
        // drawn with it rather than cut off.
        while (u1 < length && text[u1] != u'\t' && layout->UnitCells(u1) == 0)
            ++u1;
        qsizetype s = u0;
        // Draws the text between two tabs in one call at the x of its first unit; with special
        // characters shown, each space is drawn as the space symbol.
        auto flush = [&](qsizetype end) {
            if (end <= s)
                return;
            QString piece = text.mid(s, end - s).toString();
            if (showSpecial)
                piece.replace(QChar(u' '), QChar(kSpaceSymbol));
            m_drawer.ExtTextOut(VeSaturateToInt(cellX(layout->CellOffset(s))), rowTop, ETO_CLIPPED, rect, piece);
        };
        // Tabs are never drawn as text: the text is split around each one, and with special
        // characters shown the tab symbol goes at the middle cell of the tab's span, so a 5-cell
        // tab starting at cell 3 puts it at cell 3 + 2 = 5.
        for (qsizetype i = u0; i < u1; ++i) {
            if (text[i] != u'\t')
                continue;
            flush(i);
            s = i + 1;
            if (showSpecial) {
                const std::int64_t start = layout->CellOffset(i);
                const std::int64_t span = layout->UnitCells(i);
                const std::int64_t x = cellX(start + (span - 1) / 2);
                const QChar symbol(kTabSymbol);
                m_drawer.ExtTextOut(VeSaturateToInt(x), rowTop, ETO_CLIPPED, rect, QStringView(&symbol, 1));
            }
        }
        flush(u1);
    };

    // Paints cells [a, b) (b may reach to the right) in the given look,
    // split where the selection starts and ends.
    auto paintCells = [&](std::int64_t a, std::int64_t b, TColor runFg, TColor runBg, TFontStyles style) {
        // Without a selection the only piece is [a, b); with one, clamping the selection into [a,
        // b) gives up to three pieces, and empty ones are skipped. Example: cells [10, 30) with
        // selection [15, 20) paint [10, 15), [15, 20) selected, then [20, 30).
        std::int64_t cuts[4] = {a, b, b, b};
        int n = 2;
        if (hasSel) {
            const std::int64_t p = std::clamp(selA, a, b);
            const std::int64_t q = std::clamp(selB, a, b);
            cuts[0] = a;
            cuts[1] = p;
            cuts[2] = q;
            cuts[3] = b;
            n = 4;
        }
        m_drawer.SetStyle(style);
        for (int k = 0; k + 1 < n; ++k) {
            const std::int64_t pa = cuts[k];
            const std::int64_t pb = cuts[k + 1];
            if (pb <= pa)
                continue;
            const bool selected = hasSel && pa >= selA && pb <= selB;
            const int left = clampX(cellX(pa));
            // A piece reaching kToTheRight ends at the clip's right edge; other ends are clamped
            // into the clip, so a piece wholly outside it collapses and is skipped.
            const int right = pb >= kToTheRight ? lineRight : clampX(cellX(pb));
            if (right <= left)
                continue;
            const QRect rect(left, rowTop, right - left, rh);
            const TColor bk = selected ? selBg : runBg;
            TColor f = selected ? selFg : runFg;
            // Adjusted only when the marks are shown, because the foreground then also colours the
            // space and tab symbols.
            if (showSpecial)
                f = VisibleSymbolColor(f, bk, m_view.FontColor);
            // The background is filled first, then the text is drawn over it, clipped to rect.
            m_painter.fillRect(rect, VeQColor(bk));
            m_drawer.SetForeColor(f);
            m_drawer.SetBackColor(bk);
            drawText(pa, pb, rect);
        }
    };

    std::vector<TRun> &runs = m_runs;
    runs.clear();
    // Resolves a token's look: no background, or a caret line with its own colour, takes the line
    // background; no foreground takes the view's font colour; a special line forces its background
    // and, unless SpecialLineDefaultFg is set, its foreground.
    auto addRun = [&](std::int64_t a, std::int64_t b, TColor tokenFg, TColor tokenBg, TFontStyles style, bool spaces) {
        if (tokenBg == clNone || (caretLine && m_view.ActiveLineColor != clNone))
            tokenBg = bg;
        if (tokenFg == clNone)
            tokenFg = m_view.FontColor;
        if (special) {
            tokenBg = bg;
            if (!specialDefaultFg)
                tokenFg = fg;
        }
        // A run that touches the previous one is merged when style and colours match; blank runs
        // may merge across foreground and style because only spaces show, unless either side is
        // underlined, since the underline would then change.
        if (!runs.empty() && runs.back().b == a) {
            TRun &last = runs.back();
            const bool styleOk =
                last.style == style || (spaces && !last.style.Contains(fsUnderline) && !style.Contains(fsUnderline));
            const bool colourOk = last.bg == tokenBg && (last.fg == tokenFg || spaces);
            if (styleOk && colourOk) {
                last.b = b;
                return;
            }
        }
        runs.push_back(TRun{a, b, tokenFg, tokenBg, style, spaces});
    };

    TVeCustomHighlighter *h = m_view.Highlighter;
    TVeHighlighterAttributes *lastAttr = nullptr;
    if (h && h->Enabled()) {
        const std::vector<TVeRange> *states = m_view.StartStates;
        // The highlighter must start in the state the line starts in: a paint-time state when one
        // was worked out for this line, the reset state for the first line or a line past the
        // buffer, else the range stored with the previous line.
        if (states && index >= m_view.StatesFrom && index - m_view.StatesFrom < int(states->size()))
            h->SetRange((*states)[std::size_t(index - m_view.StatesFrom)]);
        else if (index == 0 || index > count)
            h->ResetRange();
        else
            h->SetRange(m_view.Lines->GetRange(index - 1));
        h->SetLine(text.toString(), index);
        while (!h->GetEol()) {
            const qsizetype p0 = std::min<qsizetype>(h->GetTokenPos(), length);
            const qsizetype p1 = std::min<qsizetype>(p0 + h->GetTokenLen(), length);
            const std::int64_t a = layout->CellOffset(p0);
            // Tokens come in order, so the first one starting past the last visible cell ends the
            // scan.
            if (a >= lineVis1)
                break;
            const std::int64_t b = layout->CellOffset(p1);
            TVeHighlighterAttributes *attr = h->GetTokenAttribute();
            lastAttr = attr;
            // Empty tokens and tokens wholly left of the visible cells give no run, but lastAttr
            // still follows every token scanned, for the line-end mark.
            if (b > lineVis0 && b > a) {
                const QStringView token = text.mid(p0, p1 - p0);
                if (attr)
                    addRun(a, b, attr->Foreground(), attr->Background(), attr->Style(), allBlanks(token));
                else
                    addRun(a, b, fg, bg, m_view.FontStyle, allBlanks(token));
            }
            h->Next();
        }
    } else if (totalCells > 0) {
        // Without an enabled highlighter the whole line is one run in the line's colours; an empty
        // line gives no run.
        addRun(0, totalCells, fg, bg, m_view.FontStyle, false);
    }

    for (row = firstRow; row <= lastRow; ++row) {
        if (row > firstRow)
            rowStart += RowLength(row - 1);
        rowTop = VeSaturateToInt(RowToY(row));
        vis0 = rowStart + m_firstCol - 1;
        vis1 = visibleEnd(row, rowStart);
        textEnd = rowEndCell(row, rowStart);
        if (emptyRows && row > displayLineCount) {
            hasSel = false;
            m_painter.fillRect(QRect(lineLeft, rowTop, lineRight - lineLeft, rh), VeQColor(EditorBackground(0)));
            continue;
        }
        hasSel = false;
        // A row inside the selection is selected from the first shown column to the right edge;
        // column mode cuts every row at the start and end columns, normal mode only the first and
        // last rows. A start past the last shown column or an end before the first leaves the row
        // unselected.
        if (selection.Visible && row >= selection.Start.Row && row <= selection.End.Row) {
            std::int64_t s0 = m_firstCol;
            std::int64_t s1 = kToTheRight;
            hasSel = true;
            const bool column = selection.Mode == smColumn;
            const bool normal = selection.Mode == smNormal;
            if (column || (normal && row == selection.Start.Row)) {
                if (selection.Start.Column > m_lastCol)
                    hasSel = false;
                else if (selection.Start.Column > m_firstCol)
                    s0 = selection.Start.Column;
            }
            if (hasSel && (column || (normal && row == selection.End.Row))) {
                if (selection.End.Column < m_firstCol)
                    hasSel = false;
                else if (selection.End.Column <= m_lastCol)
                    s1 = selection.End.Column;
            }
            // Columns are 1-based within the row and cells 0-based within the line: a row starting
            // at cell 40 with the selection from column 5 starts selecting at cell 44.
            selA = rowStart + s0 - 1;
            selB = s1 == kToTheRight ? kToTheRight : rowStart + s1 - 1;
            if (selB <= selA)
                hasSel = false;
        }
        std::int64_t filled = vis0;
        for (const TRun &run : runs) {
            const std::int64_t a = std::max(run.a, vis0);
            const std::int64_t b = std::min(run.b, vis1);
            if (a < b)
                paintCells(a, b, run.fg, run.bg, run.style);
            filled = std::max(filled, b);
        }
        // The rest of the row is painted from the furthest cell any run reached, but never before
        // the text's end, so the line background only begins after the text.
        filled = std::max(filled, std::min(totalCells, vis1));
        // The rest of the row in the line's background.
        paintCells(filled, kToTheRight, fg, special ? bg : EditorBackground(line), TFontStyles());

        // The line-end mark is drawn only on the row whose visible cells include the cell just
        // past the text.
        if (showSpecial && totalCells >= vis0 && totalCells < vis1) {
            TColor symbolFg = m_view.FontColor;
            if (h) {
                TVeHighlighterAttributes *comment = h->GetDefaultAttribute(VE_ATTRIB_COMMENT);
                TVeHighlighterAttributes *space = h->GetDefaultAttribute(VE_ATTRIB_WHITESPACE);
                // The mark takes the comment colour when the last token scanned is a comment, else
                // the white-space colour, else the font colour.
                TVeHighlighterAttributes *source = (lastAttr && lastAttr == comment) ? comment : space;
                if (source && source->Foreground() != clNone)
                    symbolFg = source->Foreground();
            }
            const bool selected = hasSel && totalCells >= selA && totalCells < selB;
            // One cell wide at the line's end, clamped into the clip, and empty when that cell
            // lies outside it.
            const QRect rect(clampX(cellX(totalCells)), rowTop,
                             std::max(0, clampX(cellX(totalCells + 1)) - clampX(cellX(totalCells))), rh);
            m_drawer.SetStyle(TFontStyles());
            const TColor symbolBg = selected ? selBg : special ? bg : EditorBackground(line);
            m_drawer.SetForeColor(VisibleSymbolColor(selected ? selFg : symbolFg, symbolBg, m_view.FontColor));
            const QChar symbol(kLineEndSymbol);
            m_drawer.ExtTextOut(VeSaturateToInt(cellX(totalCells)), rowTop, ETO_CLIPPED, rect, QStringView(&symbol, 1));
        }
    }
}
