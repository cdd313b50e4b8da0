// Painting: the gutter with line numbers, marks and its border, and the text
// area with highlighted tokens, the selection, special line colours, the caret
// line colour, the right edge and the symbols for spaces, tabs and line ends.
//
// Token positions become cells through the line's cell layout (character
// widths first, then tab stops), the same layout the caret and the mouse use,
// so text, caret and clicks always meet on one grid.

#include "editor/CustomVeEdit.h"

#include "render/VeDrawGradient.h"
#include "render/VeInternalImage.h"
#include "render/VeQtColor.h"
#include "highlight/VeCustomHighlighter.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr char16_t kSpaceSymbol = 0x2219;
constexpr char16_t kTabSymbol = 0x2192;
constexpr char16_t kLineEndSymbol = 0x00B6;
constexpr std::int64_t kToTheRight = std::int64_t(1) << 40;

struct TRun {
    std::int64_t a;
    std::int64_t b; // cells [a, b), 0-based
    TColor fg;
    TColor bg;
    TFontStyles style;
    bool spaces;
};

bool allBlanks(QStringView text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

} // namespace

struct TCustomVeEdit::TPaintState {
    QRect clip;
    int firstCol = 1;
    int lastCol = 1;
    bool selVisible = false;
    TDisplayCoord selStart;
    TDisplayCoord selEnd;
    TVeSelectionMode selMode = smNormal;
    bool showSpecial = false;
    std::vector<TRun> runs;
};

void TCustomVeEdit::DoOnPaint(QPainter &painter)
{
    if (OnPaint) {
        painter.setFont(fFont);
        painter.setBrush(VeQColor(fColor));
        OnPaint(this, painter);
    }
}

bool TCustomVeEdit::DoOnSpecialLineColors(int line, TColor &foreground, TColor &background)
{
    bool special = false;
    if (OnSpecialLineColors)
        OnSpecialLineColors(this, line, special, foreground, background);
    return special;
}

TColor TCustomVeEdit::EditorBackground(int line) const
{
    if (ActiveLineColor() != clNone && line == CaretY())
        return ActiveLineColor();
    if (TVeCustomHighlighter *h = Highlighter()) {
        if (TVeHighlighterAttributes *space = h->GetDefaultAttribute(VE_ATTRIB_WHITESPACE))
            if (space->Background() != clNone)
                return space->Background();
    }
    return fColor;
}

void TCustomVeEdit::PaintClient(QPainter &painter, const QRect &clip)
{
    if (CellWidth() <= 0 || RowHeight() <= 0) {
        painter.fillRect(clip, VeQColor(fColor));
        return;
    }
    const int g = GutterWidth();
    const int cw = CellWidth();
    const int rh = RowHeight();
    std::int64_t firstCol = LeftChar();
    if (clip.left() > g + 2)
        firstCol += (clip.left() - g - 2) / cw;
    const std::int64_t lastCol = std::int64_t(LeftChar()) + (std::int64_t(clip.right()) + 1 - g - 2 + cw - 1) / cw;
    const int firstRow = std::max(TopLine() + clip.top() / rh, TopLine());
    std::int64_t lastRow = std::int64_t(TopLine()) + (std::int64_t(clip.bottom()) + 1 + rh - 1) / rh;
    lastRow = std::clamp<std::int64_t>(lastRow, 1, std::max(1, DisplayLineCount()));
    if (clip.left() < g) {
        QRect gutterClip = clip;
        gutterClip.setRight(std::min(clip.right(), g - 1));
        PaintGutter(painter, gutterClip, firstRow, int(lastRow));
    }
    if (clip.right() >= g) {
        QRect textClip = clip;
        textClip.setLeft(std::max(clip.left(), g));
        PaintTextLines(painter, textClip, firstRow, int(lastRow), VeSaturateToInt(firstCol),
                       VeSaturateToInt(std::max(firstCol, lastCol)));
    }
    DoOnPaint(painter);
    if (OnPaintTransient) {
        painter.setFont(fFont);
        painter.setBrush(VeQColor(fColor));
        OnPaintTransient(this, painter, ttAfter);
    }
}

// ---------------------------------------------------------------- gutter

void TCustomVeEdit::PaintGutter(QPainter &painter, const QRect &clip, int firstRow, int lastRow)
{
    const int g = GutterWidth();
    const int rh = RowHeight();
    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    const QColor gutterColor = VeQColor(fGutter->Color());
    const bool gradient = fGutter->Gradient();
    if (gradient)
        VeDrawGradient(painter, fGutter->GradientStartColor(), fGutter->GradientEndColor(), fGutter->GradientSteps(),
                       QRect(0, 0, g, ClientHeight()), false);
    if (fGutter->ShowLineNumbers()) {
        const QFont font = fGutter->UseFontStyle() ? fGutter->Font() : fFont;
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(VeQColor(fGutter->UseFontStyle() ? fGutter->FontColor() : fFontColor));
        int bottom = clip.top();
        for (int line = firstLine; line <= lastLine; ++line) {
            const int top = VeSaturateToInt(RowToY(LineToRow(line)));
            const QRect rect(clip.left(), top, std::max(clip.width(), g - 2 - clip.left()), rh);
            // The wrapped rows of the line before.
            if (WordWrap() && !gradient && top > bottom)
                painter.fillRect(QRect(clip.left(), bottom, rect.width(), top - bottom), gutterColor);
            if (!gradient)
                painter.fillRect(rect, gutterColor);
            QString text = fGutter->FormatLineNumber(line);
            if (OnGutterGetText)
                OnGutterGetText(this, line, text);
            const int width = metrics.horizontalAdvance(text);
            const int x = g - fGutter->RightOffset() - 2 - width;
            const int y = top + (rh - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(x, y, text);
            bottom = top + rh;
        }
        if (!gradient && bottom <= clip.bottom())
            painter.fillRect(QRect(clip.left(), bottom, clip.width(), clip.bottom() - bottom + 1), gutterColor);
    } else if (!gradient) {
        painter.fillRect(clip, gutterColor);
    }

    if (fGutter->BorderStyle() != gbsNone && clip.right() >= g - 2) {
        painter.setPen(VeQColor(fGutter->BorderColor()));
        const int x = fGutter->BorderStyle() == gbsMiddle ? g - 2 : g - 1;
        painter.drawLine(x, clip.top(), x, clip.bottom());
        if (fGutter->BorderStyle() == gbsMiddle) {
            painter.setPen(gutterColor);
            painter.drawLine(g - 1, clip.top(), g - 1, clip.bottom());
        }
    }

    if (WordWrap() && fWordWrapGlyph->Visible()) {
        // The mark of a row that continues the line above.
        const int x = g - fGutter->RightOffset() - 2 - fWordWrapGlyph->Width();
        for (int row = firstRow; row <= lastRow; ++row)
            if (LineToRow(RowToLine(row)) != row)
                fWordWrapGlyph->Draw(painter, x, VeSaturateToInt(RowToY(row)), rh);
    }

    std::vector<int> offsets(std::size_t(std::max(0, lastRow - firstRow + 1)), 0);
    if (fBookMarkOpts->GlyphsVisible() && Marks()->Count() > 0 && lastLine >= firstLine) {
        auto drawMark = [&](TVeEditMark *mark, bool drawnFirstKind) {
            const int row = LineToRow(mark->Line());
            if (row < firstRow || row > lastRow)
                return;
            int &offset = offsets[std::size_t(row - firstRow)];
            const int top = VeSaturateToInt(RowToY(row));
            TImageList *images = fBookMarkOpts->BookmarkImages();
            if (images && !mark->InternalImage()) {
                if (mark->ImageIndex() < images->Count()) {
                    if (drawnFirstKind)
                        offset = 0;
                    else if (offset == 0)
                        offset = fBookMarkOpts->Xoffset();
                    images->Draw(painter, fBookMarkOpts->LeftMargin() + offset, top, mark->ImageIndex());
                    offset += fBookMarkOpts->Xoffset();
                }
            } else if (mark->ImageIndex() >= 0 && mark->ImageIndex() <= 9) {
                if (!fInternalBookmarkImage)
                    fInternalBookmarkImage = std::make_unique<TVeInternalImage>(QStringLiteral("VeEditInternalImages"), 10);
                if (offset == 0)
                    fInternalBookmarkImage->Draw(painter, mark->ImageIndex(), fBookMarkOpts->LeftMargin() + offset, top,
                                                 rh);
                offset += fBookMarkOpts->Xoffset();
            }
        };
        const bool bookmarksFirst = fBookMarkOpts->DrawBookmarksFirst();
        bool otherSeen = false;
        for (int i = 0; i < Marks()->Count(); ++i) {
            TVeEditMark *mark = Marks()->Items(i);
            if (!mark->Visible() || mark->Line() < firstLine || mark->Line() > lastLine)
                continue;
            if (mark->IsBookmark() == bookmarksFirst)
                drawMark(mark, true);
            else
                otherSeen = true;
        }
        if (otherSeen) {
            for (int i = 0; i < Marks()->Count(); ++i) {
                TVeEditMark *mark = Marks()->Items(i);
                if (mark->Visible() && mark->Line() >= firstLine && mark->Line() <= lastLine &&
                    mark->IsBookmark() != bookmarksFirst)
                    drawMark(mark, false);
            }
        }
    }
    if (OnGutterPaint) {
        for (int line = firstLine; line <= lastLine; ++line) {
            const int row = LineToRow(line);
            const int x = row >= firstRow && row <= lastRow ? offsets[std::size_t(row - firstRow)] : 0;
            OnGutterPaint(this, line, x, VeSaturateToInt(RowToY(row)));
        }
    }
}

// ---------------------------------------------------------------- text

void TCustomVeEdit::PaintTextLines(QPainter &painter, QRect clip, int firstRow, int lastRow, int firstCol,
                                   int lastCol)
{
    const int g = GutterWidth();
    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    const std::int64_t edgeX = TextOffset() + std::int64_t(RightEdge()) * CellWidth();
    const bool rightEdge = RightEdge() > 0 && edgeX >= clip.left() && edgeX <= clip.right();
    const QColor edgeColor = VeQColor(RightEdgeColor());

    if (clip.left() < g + 2) {
        const int left = std::max(clip.left(), g);
        painter.fillRect(QRect(left, clip.top(), g + 2 - left, clip.height()), VeQColor(EditorBackground(0)));
        clip.setLeft(g + 2);
    }
    if (clip.width() <= 0)
        return;

    TPaintState state;
    state.clip = clip;
    state.firstCol = firstCol;
    state.lastCol = lastCol;
    state.showSpecial = HasOption(eoShowSpecialChars);
    state.selMode = ActiveSelectionMode();
    const TBufferCoord bb = BlockBegin();
    const TBufferCoord be = BlockEnd();
    if (!(HideSelection() && !ViewFocused()) && !(bb == be) && be.Line >= firstLine && bb.Line <= lastLine) {
        state.selVisible = true;
        state.selStart = BufferToDisplayPos(bb);
        state.selEnd = BufferToDisplayPos(be);
        if (state.selMode == smColumn && state.selStart.Column > state.selEnd.Column)
            std::swap(state.selStart.Column, state.selEnd.Column);
    }

    if (lastLine >= firstLine) {
        fTextDrawer->SetStyle(FontStylesOf(fFont));
        fTextDrawer->BeginDrawing(&painter);
        try {
            for (int line = firstLine; line <= lastLine; ++line) {
                const int row0 = std::max(LineToRow(line), firstRow);
                const int row1 = WordWrap() ? std::min(LineToRow(line + 1) - 1, lastRow) : line;
                PaintLine(painter, state, line, row0, std::max(row0, row1));
                if (rightEdge) {
                    // The drawer keeps its own pen: the edge line must not change it.
                    const int top = VeSaturateToInt(RowToY(row0));
                    const int bottom = VeSaturateToInt(RowToY(std::int64_t(std::max(row0, row1)) + 1));
                    painter.save();
                    painter.setPen(edgeColor);
                    painter.drawLine(int(edgeX), top, int(edgeX), bottom);
                    painter.restore();
                }
            }
        } catch (...) {
            fTextDrawer->EndDrawing();
            throw;
        }
        fTextDrawer->EndDrawing();
    }

    const int top = VeSaturateToInt(RowToY(std::int64_t(lastRow) + 1));
    if (top <= clip.bottom()) {
        const QRect below(clip.left(), top, clip.width(), clip.bottom() - top + 1);
        painter.fillRect(below, VeQColor(EditorBackground(0)));
        if (rightEdge) {
            painter.setPen(edgeColor);
            painter.drawLine(int(edgeX), below.top(), int(edgeX), below.bottom() + 1);
        }
    }
}

void TCustomVeEdit::PaintLine(QPainter &painter, TPaintState &state, int line, int firstRow, int lastRow)
{
    const int index = line - 1;
    const int count = Lines()->GetCount();
    const QStringView text = index < count ? Lines()->GetView(index) : QStringView();
    const qsizetype length = text.size();
    TVeCellLayout localLayout;
    const TVeCellLayout *layout = &localLayout;
    if (line == CaretY())
        layout = &LineLayout(index);
    else
        localLayout = TVeCellLayout(text, TabWidth(), fTextDrawer.get());
    const std::int64_t totalCells = layout->Cells();

    const bool caretLine = line == CaretY();
    TColor fg = fFontColor;
    TColor bg = EditorBackground(line);
    const bool special = DoOnSpecialLineColors(line, fg, bg);
    const TColor selFg = special ? bg : fSelectedColor->Foreground();
    const TColor selBg = special ? fg : fSelectedColor->Background();
    const bool specialDefaultFg = HasOption(eoSpecialLineDefaultFg);

    const int rh = RowHeight();
    const int lineLeft = state.clip.left();
    const int lineRight = state.clip.right() + 1;

    // The rows: with word wrap each row shows the cells [rowStart, rowEnd) of
    // the line; the line's last row reaches to the right. A row beyond the
    // rows the wrap describes is shown empty.
    const bool wrap = WordWrap();
    const int lineFirstRow = LineToRow(line);
    const int lineLastRow = wrap ? std::max(lineFirstRow, LineToRow(line + 1) - 1) : line;
    auto rowStartCell = [&](int r) {
        std::int64_t start = 0;
        if (wrap)
            for (int k = lineFirstRow; k < r; ++k)
                start += RowLength(k);
        return start;
    };
    auto rowEndCell = [&](int r, std::int64_t start) {
        if (!wrap || r >= lineLastRow)
            return kToTheRight;
        return start + RowLength(r);
    };
    auto visibleEnd = [&](int r, std::int64_t start) { return std::min(start + state.lastCol, rowEndCell(r, start)); };
    const bool emptyRows = wrap && lastRow > DisplayLineCount();

    int row = firstRow;
    std::int64_t rowStart = rowStartCell(firstRow);
    int rowTop = 0;
    std::int64_t vis0 = rowStart + state.firstCol - 1;
    std::int64_t vis1 = 0;
    const std::int64_t lastRowStart = rowStartCell(lastRow);
    const std::int64_t lineVis0 = vis0;
    const std::int64_t lineVis1 = visibleEnd(lastRow, lastRowStart);

    // The row's selection in cells [selA, selB).
    std::int64_t selA = 0;
    std::int64_t selB = 0;
    bool hasSel = false;

    auto cellX = [&](std::int64_t cell) { return TextOffset() + (cell - rowStart) * CellWidth(); };
    auto clampX = [&](std::int64_t x) { return int(std::clamp<std::int64_t>(x, lineLeft, lineRight)); };

    // Draws the units covering cells [a, b) into rect (already filled); the
    // text of a wrapped row ends at the row's end.
    std::int64_t textEnd = kToTheRight;
    auto drawText = [&](std::int64_t a, std::int64_t b, const QRect &rect) {
        b = std::min(b, textEnd);
        if (a >= totalCells || a >= b || length == 0)
            return;
        qsizetype u0 = qsizetype(layout->ColumnToCharIndex(VeSaturateToInt(a + 1))) - 1;
        qsizetype u1 = std::min<qsizetype>(layout->ColumnToCharIndex(VeSaturateToInt(std::min(b, totalCells))), length);
        u0 = std::clamp<qsizetype>(u0, 0, length);
        while (u1 < length && text[u1] != u'\t' && layout->UnitCells(u1) == 0)
            ++u1;
        qsizetype s = u0;
        auto flush = [&](qsizetype end) {
            if (end <= s)
                return;
            QString piece = text.mid(s, end - s).toString();
            if (state.showSpecial)
                piece.replace(QChar(u' '), QChar(kSpaceSymbol));
            fTextDrawer->ExtTextOut(VeSaturateToInt(cellX(layout->CellOffset(s))), rowTop, ETO_CLIPPED, rect, piece);
        };
        for (qsizetype i = u0; i < u1; ++i) {
            if (text[i] != u'\t')
                continue;
            flush(i);
            s = i + 1;
            if (state.showSpecial) {
                const std::int64_t start = layout->CellOffset(i);
                const std::int64_t span = layout->UnitCells(i);
                const std::int64_t x = cellX(start + (span - 1) / 2);
                const QChar symbol(kTabSymbol);
                fTextDrawer->ExtTextOut(VeSaturateToInt(x), rowTop, ETO_CLIPPED, rect, QStringView(&symbol, 1));
            }
        }
        flush(u1);
    };

    // Paints cells [a, b) (b may reach to the right) in the given look,
    // split where the selection starts and ends.
    auto paintCells = [&](std::int64_t a, std::int64_t b, TColor runFg, TColor runBg, TFontStyles style) {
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
        fTextDrawer->SetStyle(style);
        for (int k = 0; k + 1 < n; ++k) {
            const std::int64_t pa = cuts[k];
            const std::int64_t pb = cuts[k + 1];
            if (pb <= pa)
                continue;
            const bool selected = hasSel && pa >= selA && pb <= selB;
            const int left = clampX(cellX(pa));
            const int right = pb >= kToTheRight ? lineRight : clampX(cellX(pb));
            if (right <= left)
                continue;
            const QRect rect(left, rowTop, right - left, rh);
            const TColor f = selected ? selFg : runFg;
            const TColor bk = selected ? selBg : runBg;
            painter.fillRect(rect, VeQColor(bk));
            fTextDrawer->SetForeColor(f);
            fTextDrawer->SetBackColor(bk);
            drawText(pa, pb, rect);
        }
    };

    std::vector<TRun> &runs = state.runs;
    runs.clear();
    auto addRun = [&](std::int64_t a, std::int64_t b, TColor tokenFg, TColor tokenBg, TFontStyles style,
                      bool spaces) {
        if (tokenBg == clNone || (caretLine && ActiveLineColor() != clNone))
            tokenBg = bg;
        if (tokenFg == clNone)
            tokenFg = fFontColor;
        if (special) {
            tokenBg = bg;
            if (!specialDefaultFg)
                tokenFg = fg;
        }
        if (!runs.empty() && runs.back().b == a) {
            TRun &last = runs.back();
            const bool styleOk = last.style == style ||
                                 (spaces && !last.style.Contains(fsUnderline) && !style.Contains(fsUnderline));
            const bool colourOk = last.bg == tokenBg && (last.fg == tokenFg || spaces);
            if (styleOk && colourOk) {
                last.b = b;
                return;
            }
        }
        runs.push_back(TRun{a, b, tokenFg, tokenBg, style, spaces});
    };

    TVeCustomHighlighter *h = Highlighter();
    TVeHighlighterAttributes *lastAttr = nullptr;
    if (h && h->Enabled()) {
        if (index == 0 || index > count)
            h->ResetRange();
        else
            h->SetRange(Lines()->GetRange(index - 1));
        h->SetLine(text.toString(), index);
        while (!h->GetEol()) {
            const qsizetype p0 = std::min<qsizetype>(h->GetTokenPos(), length);
            const qsizetype p1 = std::min<qsizetype>(p0 + h->GetTokenLen(), length);
            const std::int64_t a = layout->CellOffset(p0);
            if (a >= lineVis1)
                break;
            const std::int64_t b = layout->CellOffset(p1);
            TVeHighlighterAttributes *attr = h->GetTokenAttribute();
            lastAttr = attr;
            if (b > lineVis0 && b > a) {
                const QStringView token = text.mid(p0, p1 - p0);
                if (attr)
                    addRun(a, b, attr->Foreground(), attr->Background(), attr->Style(), allBlanks(token));
                else
                    addRun(a, b, fg, bg, FontStylesOf(fFont), allBlanks(token));
            }
            h->Next();
        }
    } else if (totalCells > 0) {
        addRun(0, totalCells, fg, bg, FontStylesOf(fFont), false);
    }

    for (row = firstRow; row <= lastRow; ++row) {
        if (row > firstRow)
            rowStart += RowLength(row - 1);
        rowTop = VeSaturateToInt(RowToY(row));
        vis0 = rowStart + state.firstCol - 1;
        vis1 = visibleEnd(row, rowStart);
        textEnd = rowEndCell(row, rowStart);
        if (emptyRows && row > DisplayLineCount()) {
            hasSel = false;
            painter.fillRect(QRect(lineLeft, rowTop, lineRight - lineLeft, rh), VeQColor(EditorBackground(0)));
            continue;
        }
        hasSel = false;
        if (state.selVisible && row >= state.selStart.Row && row <= state.selEnd.Row) {
            std::int64_t s0 = state.firstCol;
            std::int64_t s1 = kToTheRight;
            hasSel = true;
            const bool column = state.selMode == smColumn;
            const bool normal = state.selMode == smNormal;
            if (column || (normal && row == state.selStart.Row)) {
                if (state.selStart.Column > state.lastCol)
                    hasSel = false;
                else if (state.selStart.Column > state.firstCol)
                    s0 = state.selStart.Column;
            }
            if (hasSel && (column || (normal && row == state.selEnd.Row))) {
                if (state.selEnd.Column < state.firstCol)
                    hasSel = false;
                else if (state.selEnd.Column <= state.lastCol)
                    s1 = state.selEnd.Column;
            }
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
        filled = std::max(filled, std::min(totalCells, vis1));
        // The rest of the row in the line's background.
        paintCells(filled, kToTheRight, fg, special ? bg : EditorBackground(line), TFontStyles());

        if (state.showSpecial && totalCells >= vis0 && totalCells < vis1) {
            TColor symbolFg = fFontColor;
            if (h) {
                TVeHighlighterAttributes *comment = h->GetDefaultAttribute(VE_ATTRIB_COMMENT);
                TVeHighlighterAttributes *space = h->GetDefaultAttribute(VE_ATTRIB_WHITESPACE);
                TVeHighlighterAttributes *source = (lastAttr && lastAttr == comment) ? comment : space;
                if (source && source->Foreground() != clNone)
                    symbolFg = source->Foreground();
            }
            const bool selected = hasSel && totalCells >= selA && totalCells < selB;
            const QRect rect(clampX(cellX(totalCells)), rowTop, std::max(0, clampX(cellX(totalCells + 1)) - clampX(cellX(totalCells))), rh);
            fTextDrawer->SetStyle(TFontStyles());
            fTextDrawer->SetForeColor(selected ? selFg : symbolFg);
            const QChar symbol(kLineEndSymbol);
            fTextDrawer->ExtTextOut(VeSaturateToInt(cellX(totalCells)), rowTop, ETO_CLIPPED, rect, QStringView(&symbol, 1));
        }
    }
}
