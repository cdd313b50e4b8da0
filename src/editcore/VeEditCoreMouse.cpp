// The mouse: placing the caret and selecting (double-click, Shift, Alt),
// the right button, gutter clicks, automatic scrolling while the button is
// held outside the text area, and dragging selected text within one editor or
// between two. The control turns its mouse and drag events into these calls.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Turns mouse presses, moves, releases and double-clicks into caret placement and selection, and
// carries selected text between editors by drag and drop. MouseDown places the caret and starts or
// extends the block, MouseMove stretches it while the press holds the capture, and MouseUp
// releases it and settles a click on the selection that never became a drag. ComputeScroll sets
// fScrollDeltaX and fScrollDeltaY from how far the pointer lies outside the text area and switches
// the view's scroll timer; ScrollTimerHandler then scrolls by those deltas and pulls the caret
// along. DragDrop inserts, or moves, the source's selection inside one undo block.
int ClampRange(int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); }

// How many cells (of size cell) a point at v lies before low or at and past
// high, negative before; 0 between them.
int EdgeDistance(int v, int low, int high, int cell)
{
    // Division truncates toward zero, so the extra step keeps any point outside at least one cell
    // away: with low 40 and cell 10, v 35 gives -1 and v 25 gives -2; with high 400, v 400 gives 1
    // and v 415 gives 2.
    if (v < low)
        return (v - low) / cell - 1;
    if (v >= high)
        return (v - high) / cell + 1;
    return 0;
}

} // namespace

void TVeEditCore::ComputeCaret(int x, int y)
{
    TDisplayCoord p = PixelsToNearestRowColumn(x, y);
    // A click below the last line lands on the last line.
    p.Row = ClampRange(p.Row, 1, DisplayLineCount());
    SetInternalDisplayXY(p);
}

void TVeEditCore::ComputeScroll(int x, int y)
{
    // The pointer only scrolls while a press holds the capture or a drag is under way; otherwise
    // the timer is stopped.
    if (!fMouseCaptured && !fDragging) {
        if (fView)
            fView->ViewSetScrollTimer(false);
        return;
    }
    // At least 1, so the divisions in EdgeDistance never divide by zero.
    const int cellWidth = std::max(1, fCellWidth);
    const int rowHeight = std::max(1, fRowHeight);
    fScrollDeltaX = EdgeDistance(x, fGutterWidth, fGutterWidth + fCharsInWindow * cellWidth, cellWidth);
    fScrollDeltaY = EdgeDistance(y, 0, fLinesInWindow * rowHeight, rowHeight);
    if (fView)
        fView->ViewSetScrollTimer(fScrollDeltaX != 0 || fScrollDeltaY != 0);
}

void TVeEditCore::ScrollTimerHandler(int x, int y, TShiftState shift)
{
    TDisplayCoord p = PixelsToRowColumn(x, y);
    p.Row = ClampRange(p.Row, 1, DisplayLineCount());
    if (fScrollDeltaX != 0) {
        SetLeftChar(VeSaturateToInt(std::int64_t(fLeftChar) + fScrollDeltaX));
        // Scrolling left puts the column at the new left edge; scrolling right puts it one window
        // width past it.
        p.Column = fLeftChar + (fScrollDeltaX > 0 ? fCharsInWindow : 0);
    }
    if (fScrollDeltaY != 0) {
        // Shift scrolls whole windows: a delta of 2 with 30 lines in the window moves 60 lines per
        // tick.
        const std::int64_t step = (shift & ssShift) ? std::int64_t(fScrollDeltaY) * fLinesInWindow : fScrollDeltaY;
        SetTopLine(VeSaturateToInt(fTopLine + step));
        p.Row = ClampRange(fTopLine + (fScrollDeltaY > 0 ? fLinesInWindow - 1 : 0), 1, DisplayLineCount());
    }
    const TBufferCoord target = DisplayToBufferPos(p);
    if (!(target == CaretXY())) {
        TVePaintLockScope lock(*this);
        InternalSetCaretXY(target);
        // During a drag-over only the caret follows; the block end moves only under the capture.
        if (fMouseCaptured)
            SetBlockEnd(CaretXY());
    }
    // Recomputed from the same point, so the timer stops here once neither capture nor drag
    // remains.
    ComputeScroll(x, y);
}

void TVeEditCore::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const TBufferCoord oldBegin = fBlockBegin;
    const TBufferCoord oldEnd = fBlockEnd;
    bool pressOnSelection = false;
    // The press point is kept only with a selection to drag; MouseMove measures the drag threshold
    // from it, and DragOver returns the caret there on leaving.
    if (button == mbLeft && SelAvail()) {
        pressOnSelection = true;
        fMouseDownX = x;
        fMouseDownY = y;
    }
    fMousePos = QPoint(x, y);
    fMouseShift = shift;
    fKbdHandler->ExecuteMouseDown(fOwner, button, shift, x, y);
    if (button == mbLeft) {
        ComputeCaret(x, y);
    } else if (button == mbRight) {
        if (!HasOption(eoRightMouseMovesCursor))
            return;
        const TBufferCoord at = DisplayToBufferPos(PixelsToRowColumn(x, y));
        // A right click inside the selection keeps it.
        if (SelAvail() && IsPointInSelection(at))
            return;
        InvalidateSelection();
        // The old block collapses to its begin before the caret moves.
        SetBlockEnd(fBlockBegin);
        ComputeCaret(x, y);
    }
    if (button == mbLeft) {
        // The caret move must not lose a selection that may be dragged.
        fBlockBegin = oldBegin;
        fBlockEnd = oldEnd;
        fMouseCaptured = true;
        fWaitForDragging = false;
        // Dragging is armed only for a press right of the gutter by more than 2 pixels, in normal
        // mode, with the caret landing inside the selection.
        const bool armed = pressOnSelection && HasOption(eoDragDropEditing) && x >= fGutterWidth + 2 &&
                           fSelectionMode == smNormal && IsPointInSelection(CaretXY());
        if (armed) {
            fWaitForDragging = true;
        } else if (!fDblClicked) {
            if (shift & ssShift) {
                SetBlockEnd(CaretXY());
            } else {
                // Alt chooses column mode, unless line mode is active.
                if (HasOption(eoAltSetsColumnMode) && fActiveSelectionMode != smLine)
                    SetSelectionMode((shift & ssAlt) ? smColumn : smNormal);
                SetBlockBegin(CaretXY());
            }
        }
    }
    if (x < fGutterWidth) {
        fGutterClick = true;
        // A right press reports the gutter click now; other buttons report it on release in
        // MouseUp.
        if (button == mbRight)
            DoOnGutterClick(button, x, y);
    }
    if (fView)
        fView->ViewSetFocus();
}

void TVeEditCore::MouseMove(TShiftState shift, int x, int y)
{
    fMousePos = QPoint(x, y);
    fMouseShift = shift;
    if (fMouseCaptured && fWaitForDragging) {
        const int threshold = fView ? fView->ViewDragThreshold() : 4;
        // With a threshold of 4 and a press at (100,50), a move to (103,54) starts the drag
        // through its 4-pixel vertical change; the capture is dropped so later moves no longer
        // extend the block.
        if (std::abs(x - fMouseDownX) >= threshold || std::abs(y - fMouseDownY) >= threshold) {
            fWaitForDragging = false;
            fMouseCaptured = false;
            if (fView)
                fView->ViewBeginDrag();
        }
        return;
    }
    if ((shift & ssLeft) && fMouseCaptured) {
        ComputeScroll(x, y);
        TDisplayCoord p = PixelsToNearestRowColumn(x, y);
        p.Row = ClampRange(p.Row, 1, DisplayLineCount());
        // Outside the text area the timer alone moves the caret that way.
        if (fScrollDeltaX != 0)
            p.Column = DisplayX();
        if (fScrollDeltaY != 0)
            p.Row = DisplayY();
        TVePaintLockScope lock(*this);
        InternalSetCaretXY(DisplayToBufferPos(p));
        SetBlockEnd(CaretXY());
    }
}

void TVeEditCore::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    fMousePos = QPoint(x, y);
    fScrollDeltaX = 0;
    fScrollDeltaY = 0;
    if (fView)
        fView->ViewSetScrollTimer(false);
    // Returns before the capture and the click flags are cleared.
    if (button == mbRight && (shift & ssModifiers) == 0 && HasPopupMenu())
        return;
    fMouseCaptured = false;
    if (fGutterClick && x < fGutterWidth && button != mbRight) {
        DoOnGutterClick(button, x, y);
    } else if (fWaitForDragging && !fDblClicked) {
        // A click on the selection that did not become a drag.
        TVePaintLockScope lock(*this);
        ComputeCaret(x, y);
        // Shift keeps the block's begin, so the click extends the selection to the caret.
        if (!(shift & ssShift))
            SetBlockBegin(CaretXY());
        SetBlockEnd(CaretXY());
        fWaitForDragging = false;
    }
    fDblClicked = false;
    fGutterClick = false;
}

void TVeEditCore::DblClick(int x, int y)
{
    Q_UNUSED(y);
    // The same 2-pixel margin past the gutter as the drag check in MouseDown.
    if (x < fGutterWidth + 2)
        return;
    if (!HasOption(eoNoSelection))
        SetWordBlock(CaretXY());
    // Makes the next MouseDown leave the block alone and MouseUp skip the click-on-selection path.
    fDblClicked = true;
    fMouseCaptured = false;
}

void TVeEditCore::SetWordBlock(TBufferCoord value)
{
    const int count = fLines->GetCount();
    value.Line = std::clamp(value.Line, 1, std::max(1, count));
    if (HasOption(eoScrollPastEol) && !WordWrap())
        value.Char = int(std::clamp<std::int64_t>(value.Char, 1, PastEndLimit(value.Line)));
    else
        value.Char = std::max(value.Char, 1);
    const QStringView line = value.Line <= count ? fLines->GetView(value.Line - 1) : QStringView();
    // The position just past the last character is valid: "abc" gives 4, and a click at 7 only
    // puts the caret at 4 with nothing selected.
    const int length = int(line.size()) + 1; // with the terminating U+0000
    auto charAt = [&line](int i) { return i <= line.size() ? line[i - 1] : QChar(); };
    TVePaintLockScope lock(*this);
    if (value.Char > length) {
        SetCaretXY(TBufferCoord{length, value.Line});
        return;
    }
    // In "foo bar", char 6 grows forward to 8 and back to 5, selecting "bar"; on the space at 4
    // the forward scan stops at once and the backward one reaches 1, selecting "foo".
    int end = value.Char;
    while (end <= line.size() && IsIdentChar(charAt(end)))
        ++end;
    int start = value.Char;
    while (start > 1 && IsIdentChar(charAt(start - 1)))
        --start;
    SetCaretAndSelection(TBufferCoord{end, value.Line}, TBufferCoord{start, value.Line},
                         TBufferCoord{end, value.Line});
    InvalidateLine(value.Line);
    StatusChanged(scSelection);
}

void TVeEditCore::DoOnGutterClick(TMouseButton button, int x, int y)
{
    if (!OnGutterClick)
        return;
    const int line = DisplayToBufferPos(PixelsToRowColumn(x, y)).Line;
    if (line > fLines->GetCount())
        return;
    TVeEditMarks marks{};
    fMarkList->GetMarksForLine(line, marks);
    TVeEditMark *clicked = nullptr;
    int offset = 0;
    // Each mark takes BookmarkXOffset pixels from the gutter's left edge: with 12, x 15 hits the
    // second mark; null entries take no width.
    for (TVeEditMark *mark : marks) {
        if (!mark)
            continue;
        offset += BookmarkXOffset();
        if (x < offset) {
            clicked = mark;
            break;
        }
    }
    OnGutterClick(this, button, x, y, line, clicked);
}

// ---------------------------------------------------------------- drag and drop

bool TVeEditCore::DragOver(TVeEditCore *source, int x, int y, bool leaving, bool copy)
{
    Q_UNUSED(copy);
    if (!source || ReadOnly())
        return false;
    if (source == this) {
        if (leaving) {
            ComputeCaret(fMouseDownX, fMouseDownY);
        } else {
            TDisplayCoord p = PixelsToNearestRowColumn(x, y);
            // The caret stays inside the window; a pointer outside it scrolls through the timer
            // instead.
            p.Column = ClampRange(p.Column, fLeftChar, fLeftChar + fCharsInWindow - 1);
            p.Row = ClampRange(p.Row, fTopLine, fTopLine + fLinesInWindow - 1);
            InternalSetCaretXY(DisplayToBufferPos(p));
            ComputeScroll(x, y);
        }
    } else {
        ComputeCaret(x, y);
    }
    return true;
}

bool TVeEditCore::DragDrop(TVeEditCore *source, int x, int y, TShiftState shift)
{
    if (ReadOnly() || !source || !source->SelAvail())
        return false;
    TVePaintLockScope lock(*this);
    ComputeCaret(x, y);
    TBufferCoord n = CaretXY();
    bool move;
    bool drop;
    bool after = false;
    const TBufferCoord bb = source->BlockBegin();
    const TBufferCoord be = source->BlockEnd();
    if (source != this) {
        // Text is never taken out of a read-only editor.
        move = (shift & ssShift) && !source->ReadOnly();
        drop = true;
    } else {
        move = !(shift & ssCtrl);
        // A drop is refused inside the selection; a copy may also land exactly on either block
        // edge. With a block from (3,2) to (8,2), a move to (8,2) is refused, a copy there goes
        // after.
        after = n.Line > be.Line || (n.Line == be.Line && (n.Char > be.Char || (!move && n.Char == be.Char)));
        drop = after || n.Line < bb.Line || (n.Line == bb.Line && (n.Char < bb.Char || (!move && n.Char == bb.Char)));
    }
    if (!drop)
        return false;
    {
        TVeUndoBlockScope block(*fUndoList);
        const QString text = source->GetSelText();
        if (move) {
            if (source != this) {
                source->SetSelText(QString());
            } else {
                SetSelTextExternal(QString());
                if (after) {
                    // Removing the selection shifts a target behind it: that block with a drop at
                    // (12,2) lands at (7,2).
                    if (n.Line == be.Line)
                        n.Char -= be.Char - bb.Char;
                    if (be.Line > bb.Line)
                        n.Line -= be.Line - bb.Line;
                }
            }
        }
        {
            // Past-end positions are allowed for the insertion; RecordPaddingBefore records the
            // blanks that fill up to the caret.
            TVeOptionScope pastEol(fOptions, eoScrollPastEol, true);
            InternalSetCaretXY(n);
            SetBlockBegin(n);
            n = CaretXY();
            RecordPaddingBefore(n);
            // Normal mode without recording: the item below describes it.
            SetSelTextPrimitiveEx(smNormal, text, false);
        }
        // One undo item covers the insertion from n to fInsertedEnd, tagged as a drag-drop insert
        // within the same editor.
        fUndoList->AddChange(source == this ? crDragDropInsert : crInsert, n, fInsertedEnd, QString(), smNormal);
        SetBlockEnd(CaretXY());
        CommandProcessor(ecSelGotoXY, QChar(), n);
    }
    return true;
}

void TVeEditCore::DragCanceled()
{
    // Clearing the deltas and stopping the timer ends any automatic scrolling left by the drag.
    fScrollDeltaX = 0;
    fScrollDeltaY = 0;
    if (fView)
        fView->ViewSetScrollTimer(false);
}
