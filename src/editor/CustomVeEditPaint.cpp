// Painting: the gutter with line numbers, marks and its border here; the text
// area through the line painter (render/VeLinePainter.h), which the printer
// uses as well.

#include "editor/CustomVeEdit.h"

#include "render/VeDrawGradient.h"
#include "render/VeInternalImage.h"
#include "render/VeLinePainter.h"
#include "render/VeQtColor.h"
#include "highlight/VeCustomHighlighter.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <climits>
#include <vector>

// The handler gets the editor font and a background brush; it runs after the gutter and the text
// and before the transient drawing.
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
    // The result stays false unless the handler sets it.
    bool special = false;
    if (OnSpecialLineColors)
        OnSpecialLineColors(this, line, special, foreground, background);
    return special;
}

void TCustomVeEdit::PaintClient(QPainter &painter, const QRect &clip)
{
    // Until the font has been measured the cell or row size is 0; only the background is filled,
    // which also avoids dividing by 0 below.
    if (CellWidth() <= 0 || RowHeight() <= 0) {
        painter.fillRect(clip, VeQColor(fColor));
        return;
    }
    const int g = GutterWidth();
    const int cw = CellWidth();
    const int rh = RowHeight();
    // Text starts 2 pixels after the gutter. Example: g=40, cw=8, LeftChar=1, clip x 42..121:
    // firstCol stays 1 (42 is not above 42), and lastCol = 1 + (122-42+7)/8 = 11. 64-bit sums keep
    // large clip coordinates from overflowing before saturation.
    std::int64_t firstCol = LeftChar();
    if (clip.left() > g + 2)
        firstCol += (clip.left() - g - 2) / cw;
    const std::int64_t lastCol = std::int64_t(LeftChar()) + (std::int64_t(clip.right()) + 1 - g - 2 + cw - 1) / cw;
    // Example: rh=16, TopLine=1, clip y 0..99: firstRow = 1 and lastRow = 1 + (100+15)/16 = 8,
    // then clamped to 1..DisplayLineCount, so an empty document still paints row 1.
    const int firstRow = std::max(TopLine() + clip.top() / rh, TopLine());
    std::int64_t lastRow = std::int64_t(TopLine()) + (std::int64_t(clip.bottom()) + 1 + rh - 1) / rh;
    lastRow = std::clamp<std::int64_t>(lastRow, 1, std::max(1, DisplayLineCount()));
    // The clip is split at the gutter edge so that each part paints only its own area.
    if (clip.left() < g) {
        QRect gutterClip = clip;
        gutterClip.setRight(std::min(clip.right(), g - 1));
        PaintGutter(painter, gutterClip, firstRow, int(lastRow));
    }
    if (clip.right() >= g) {
        QRect textClip = clip;
        textClip.setLeft(std::max(clip.left(), g));
        // std::max keeps the last column no smaller than the first.
        PaintTextLines(painter, textClip, firstRow, int(lastRow), VeSaturateToInt(firstCol),
                       VeSaturateToInt(std::max(firstCol, lastCol)));
    }
    DoOnPaint(painter);
    if (OnPaintTransient) {
        // Recorded first, so that the next caret move knows which rows to
        // repaint to take it away.
        QPicture picture;
        fTransientRect = RecordPaintTransient(ttAfter, picture);
        // The picture was recorded in client coordinates, so it is replayed at the origin.
        painter.drawPicture(0, 0, picture);
    }
}

// ---------------------------------------------------------------- gutter

void TCustomVeEdit::PaintGutter(QPainter &painter, const QRect &clip, int firstRow, int lastRow)
{
    const int g = GutterWidth();
    const int rh = RowHeight();
    // Under word wrap several rows map to one line, so the gutter loops over lines and places each
    // one at its first row.
    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    const QColor gutterColor = VeQColor(fGutter->Color());
    const bool gradient = fGutter->Gradient();
    // A gradient covers the gutter's full height within the clip; the solid fills below are
    // skipped while it is on.
    if (gradient)
        VeDrawGradient(painter, fGutter->GradientStartColor(), fGutter->GradientEndColor(), fGutter->GradientSteps(),
                       QRect(0, 0, g, ClientHeight()), false, clip);
    if (fGutter->ShowLineNumbers()) {
        const QFont font = fGutter->UseFontStyle() ? fGutter->Font() : fFont;
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(VeQColor(fGutter->UseFontStyle() ? fGutter->FontColor() : fFontColor));
        // `bottom` is where the last painted line row ended, so that gaps left by wrapped rows and
        // the space below the last line get filled.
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
            // Numbers are right-aligned, ending RightOffset + 2 pixels left of the gutter edge:
            // with g=40, RightOffset 2 and a text 14 pixels wide, x = 22. They are centred
            // vertically in the row.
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
        // gbsMiddle draws the border at g-2 and repaints g-1 in the gutter colour; the other
        // styles draw it at g-1.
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
        // A row is a continuation when the first row of its line is another row.
        for (int row = firstRow; row <= lastRow; ++row)
            if (LineToRow(RowToLine(row)) != row)
                fWordWrapGlyph->Draw(painter, x, VeSaturateToInt(RowToY(row)), rh);
    }

    std::vector<int> offsets;
    // Marks are drawn in slot order, so a later picture covers an earlier one at the same place.
    const std::vector<TGutterMarkSlot> places = GutterMarkSlots(firstRow, lastRow, offsets);
    for (const TGutterMarkSlot &slot : places) {
        if (!slot.Drawn)
            continue;
        const int top = VeSaturateToInt(RowToY(slot.Row));
        if (slot.Internal) {
            if (!fInternalBookmarkImage)
                fInternalBookmarkImage = std::make_unique<TVeInternalImage>(QStringLiteral("VeEditInternalImages"), 10);
            fInternalBookmarkImage->Draw(painter, slot.Mark->ImageIndex(), slot.X, top, rh);
        } else {
            fBookMarkOpts->BookmarkImages()->Draw(painter, slot.X, top, slot.Mark->ImageIndex());
        }
    }
    if (OnGutterPaint) {
        for (int line = firstLine; line <= lastLine; ++line) {
            const int row = LineToRow(line);
            // x is the offset after the marks on the line's first row, or 0 when that row lies
            // outside the painted rows (a line wrapped up from above).
            const int x = row >= firstRow && row <= lastRow ? offsets[std::size_t(row - firstRow)] : 0;
            OnGutterPaint(this, line, x, VeSaturateToInt(RowToY(row)));
        }
    }
}

std::vector<TCustomVeEdit::TGutterMarkSlot> TCustomVeEdit::GutterMarkSlots(int firstRow, int lastRow,
                                                                          std::vector<int> &offsets) const
{
    // The marks of one kind (bookmarks or others, as DrawBookmarksFirst says)
    // come first; each mark takes XOffset pixels after LeftMargin, and the
    // other kind starts one step in when the first kind left the row empty.
    std::vector<TGutterMarkSlot> places;
    // One offset per row, zeroed; none when lastRow is before firstRow.
    offsets.assign(std::size_t(std::max(0, lastRow - firstRow + 1)), 0);
    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    if (!fBookMarkOpts->GlyphsVisible() || Marks()->Count() == 0 || lastLine < firstLine)
        return places;
    const int step = fBookMarkOpts->Xoffset();
    const int margin = fBookMarkOpts->LeftMargin();
    TImageList *images = fBookMarkOpts->BookmarkImages();
    // For image-list marks of the first kind the offset is reset to 0 before each one, so they all
    // sit at the margin. Example with step 12 and margin 2: a bookmark gets X=2 and leaves offset
    // 12, so a second-kind mark on that row gets X=14; alone on its row it gets offset 12 and
    // likewise X=14. Indexes past the list's count get no slot.
    auto place = [&](TVeEditMark *mark, bool drawnFirstKind) {
        const int row = LineToRow(mark->Line());
        if (row < firstRow || row > lastRow)
            return;
        int &offset = offsets[std::size_t(row - firstRow)];
        if (images && !mark->InternalImage()) {
            if (mark->ImageIndex() < images->Count()) {
                if (drawnFirstKind)
                    offset = 0;
                else if (offset == 0)
                    offset = step;
                places.push_back(TGutterMarkSlot{mark, row, margin + offset, true, false});
                offset += step;
            }
        } else if (mark->ImageIndex() >= 0 && mark->ImageIndex() <= 9) {
            // The built-in pictures show only the first mark of a row.
            places.push_back(TGutterMarkSlot{mark, row, margin + offset, offset == 0, true});
            offset += step;
        }
    };
    const bool bookmarksFirst = fBookMarkOpts->DrawBookmarksFirst();
    bool otherSeen = false;
    for (int i = 0; i < Marks()->Count(); ++i) {
        TVeEditMark *mark = Marks()->Items(i);
        if (!mark->Visible() || mark->Line() < firstLine || mark->Line() > lastLine)
            continue;
        // The first pass places the first kind and notes whether any other kind is visible; the
        // second pass runs only then.
        if (mark->IsBookmark() == bookmarksFirst)
            place(mark, true);
        else
            otherSeen = true;
    }
    if (otherSeen) {
        for (int i = 0; i < Marks()->Count(); ++i) {
            TVeEditMark *mark = Marks()->Items(i);
            if (mark->Visible() && mark->Line() >= firstLine && mark->Line() <= lastLine &&
                mark->IsBookmark() != bookmarksFirst)
                place(mark, false);
        }
    }
    return places;
}

void TCustomVeEdit::DoOnGutterClick(TMouseButton button, int x, int y)
{
    // The clicked mark is the one drawn under the click (the last drawn there
    // when pictures overlap), else the first whose place the click is before:
    // the order and the places of the gutter's own drawing.
    if (!OnGutterClick)
        return;
    // The click's line comes from its pixel position; clicks below the last line report nothing.
    const int line = DisplayToBufferPos(PixelsToRowColumn(x, y)).Line;
    if (line > Lines()->GetCount())
        return;
    const int row = LineToRow(line);
    const int step = fBookMarkOpts->Xoffset();
    std::vector<int> offsets;
    TVeEditMark *under = nullptr;
    TVeEditMark *before = nullptr;
    // A slot is hit when x lies in [X, X + step); later slots overwrite `under`, so the last one
    // drawn wins. Example: slots at 2 and 14 with step 12: x=16 hits the second, x=1 has none
    // under it and gives the first slot as `before`.
    for (const TGutterMarkSlot &place : GutterMarkSlots(row, row, offsets)) {
        if (x >= place.X && x < place.X + step)
            under = place.Mark;
        else if (!before && x < place.X + step)
            before = place.Mark;
    }
    TVeEditMark *clicked = under ? under : before;
    OnGutterClick(this, button, x, y, line, clicked);
}

// ---------------------------------------------------------------- text

namespace {

// The core's rows under word wrap, as the line painter asks for them.
class TCoreRows : public TVeLineRows
{
public:
    // This adapter hands the core's row mapping to the line painter; it is installed only under
    // word wrap.
    explicit TCoreRows(const TVeEditCore &core) : m_core(core) {}
    int LineToRow(int line) const override { return m_core.LineToRow(line); }
    int RowToLine(int row) const override { return m_core.RowToLine(row); }
    int RowLength(int row) const override { return m_core.RowLength(row); }
    int DisplayLineCount() const override { return m_core.DisplayLineCount(); }

private:
    const TVeEditCore &m_core;
};

} // namespace

TVeLinePaintView TCustomVeEdit::LinePaintView() const
{
    // A snapshot of the core's settings for one paint; TopY is 0 because rows are counted from the
    // viewport's top.
    TVeLinePaintView view;
    view.Lines = Lines();
    view.Highlighter = Highlighter();
    view.TabWidth = TabWidth();
    view.CellWidth = CellWidth();
    view.RowHeight = RowHeight();
    view.TextOffset = TextOffset();
    view.TopRow = TopLine();
    view.TopY = 0;
    view.FontColor = fFontColor;
    view.FontStyle = FontStylesOf(fFont);
    view.Color = fColor;
    view.ActiveLineColor = ActiveLineColor();
    view.CaretLine = CaretY();
    view.SelectedForeground = fSelectedColor->Foreground();
    view.SelectedBackground = fSelectedColor->Background();
    view.ShowSpecialChars = HasOption(eoShowSpecialChars);
    view.SpecialLineDefaultFg = HasOption(eoSpecialLineDefaultFg);
    view.RightEdge = RightEdge();
    view.RightEdgeColor = RightEdgeColor();
    return view;
}

void TCustomVeEdit::PaintTextLines(QPainter &painter, QRect clip, int firstRow, int lastRow, int firstCol,
                                   int lastCol)
{
    const int g = GutterWidth();
    TVeLinePaintView view = LinePaintView();
    TCoreRows rows(*this);
    if (WordWrap())
        view.Rows = &rows;
    // The lambda captures this, so it is valid only while this paint runs.
    view.SpecialLineColors = [this](int line, TColor &foreground, TColor &background) {
        return DoOnSpecialLineColors(line, foreground, background);
    };
    TVeLinePainter linePainter(painter, *fTextDrawer, view);

    // The 2-pixel gap after the gutter is filled with the painter's background, and the text clip
    // starts after it.
    if (clip.left() < g + 2) {
        const int left = std::max(clip.left(), g);
        painter.fillRect(QRect(left, clip.top(), g + 2 - left, clip.height()),
                         VeQColor(linePainter.EditorBackground(0)));
        clip.setLeft(g + 2);
    }
    if (clip.width() <= 0)
        return;

    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    // The painter starts each line from the range stored for the one before,
    // or, where the colouring has not got that far, from states worked out
    // for this paint (corrected by a repaint once the colouring is there).
    std::vector<TVeRange> states;
    // StatesFrom lies one line before firstLine, matching the stored range of the line before each
    // painted line.
    if (PaintStartStates(firstLine, lastLine, states)) {
        view.StartStates = &states;
        view.StatesFrom = firstLine - 1;
    }
    const TBufferCoord bb = BlockBegin();
    const TBufferCoord be = BlockEnd();
    TVePaintSelection &selection = view.Selection;
    selection.Mode = ActiveSelectionMode();
    // The selection shows unless HideSelection is on without focus; it must be non-empty and
    // overlap the painted lines.
    if (!(HideSelection() && !ViewFocused()) && !(bb == be) && be.Line >= firstLine && bb.Line <= lastLine) {
        selection.Visible = true;
        selection.Start = BufferToDisplayPos(bb);
        selection.End = BufferToDisplayPos(be);
        // In column mode the display columns are ordered: a block dragged from column 10 back to
        // column 4 paints as 4..10.
        if (selection.Mode == smColumn && selection.Start.Column > selection.End.Column)
            std::swap(selection.Start.Column, selection.End.Column);
    }
    linePainter.PaintRows(clip, firstRow, lastRow, firstCol, lastCol);
}
