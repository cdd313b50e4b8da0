// Word wrap in the editor: switching it, lines and rows, and the caret's
// place at the end of a wrapped row.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"
#include "editcore/VeWordWrapPlugin.h"

#include <algorithm>

// Switches word wrap on and off and converts between buffer lines and display rows: without a wrap
// plugin a row number equals its line number, and with one the plugin maps them. A switch reads
// the top line before the plugin changes and writes it back as a row afterwards, so the same text
// stays on top. fCaretAtEdgeOfRow marks a caret shown past the end of a wrapped row rather than at
// the start of the next one, and is cleared when wrap is turned off. Wrapping in timed slices
// keeps the top row on its line.
void TVeEditCore::SetWordWrap(bool value)
{
    if (value == WordWrap())
        return;
    InvalidateAll();
    const bool caretWasInView = CaretInView();
    // Taken as a line, because the row number of the same text changes with the layout.
    const int topLine = RowToLine(fTopLine);
    if (value) {
        fWordWrapPlugin = std::make_unique<TVeWordWrapPlugin>(this);
        SetLeftChar(1);
    } else {
        fWordWrapPlugin.reset();
        fCaretAtEdgeOfRow = false;
    }
    SetTopLine(LineToRow(topLine));
    UpdateScrollBars();
    if (HasOption(eoScrollPastEol)) {
        const TBufferCoord begin = fBlockBegin;
        const TBufferCoord end = fBlockEnd;
        // Re-applies the caret and then the saved block ends under the new layout.
        InternalSetCaretXY(CaretXY());
        SetBlockBegin(begin);
        SetBlockEnd(end);
    }
    if (caretWasInView)
        EnsureCursorPosVisible();
}

int TVeEditCore::LineToRow(int line) const
{
    if (!fWordWrapPlugin || line < 1)
        return line;
    return fWordWrapPlugin->BufferToDisplayPos(TBufferCoord{1, line}).Row;
}

int TVeEditCore::RowToLine(int row) const
{
    if (!fWordWrapPlugin || row < 1)
        return row;
    return fWordWrapPlugin->DisplayToBufferPos(TDisplayCoord{1, row}).Line;
}

int TVeEditCore::DisplayLineCount() const
{
    if (!fWordWrapPlugin)
        return fLines->GetCount();
    return fLines->GetCount() == 0 ? 0 : fWordWrapPlugin->RowCount();
}

int TVeEditCore::RowLength(int row) const
{
    if (!fWordWrapPlugin || row < 1 || row > fWordWrapPlugin->RowCount())
        return 0;
    return fWordWrapPlugin->GetRowLength(row);
}

void TVeEditCore::SetInternalDisplayXY(const TDisplayCoord &pos)
{
    TVePaintLockScope lock(*this);
    InternalSetCaretXY(DisplayToBufferPos(pos));
    // The caret sits at a row's edge when the asked column lies past that row's length and the
    // caret's display row then differs from the asked row.
    const bool atEdge = fWordWrapPlugin && pos.Row >= 1 && pos.Row <= fWordWrapPlugin->RowCount() &&
                        fWordWrapPlugin->GetRowLength(pos.Row) < pos.Column && DisplayXY().Row != pos.Row;
    if (atEdge != fCaretAtEdgeOfRow) {
        fCaretAtEdgeOfRow = atEdge;
        fCaretUpdatePending = true;
    }
    UpdateLastCaretX();
}

int TVeEditCore::FirstCharInRow() const
{
    return DisplayToBufferPos(TDisplayCoord{1, DisplayY()}).Char;
}

int TVeEditCore::LastCharInRow() const
{
    if (fLines->GetCount() == 0)
        return 1;
    const int row = DisplayY();
    // Clamped to 1..fCharsInWindow: a 10-character row in an 80-column window gives column 11.
    const int column = std::max(1, std::min(fCharsInWindow, RowLength(row) + 1));
    return DisplayToBufferPos(TDisplayCoord{column, row}).Char;
}

bool TVeEditCore::CaretInLastRow() const
{
    if (!fWordWrapPlugin)
        return true;
    // Begins at the caret line's last row (the row before the next line's first) and steps back
    // over empty rows of the same line.
    int row = LineToRow(fCaretY + 1) - 1;
    while (row > 1 && RowLength(row) == 0 && RowToLine(row) == fCaretY)
        --row;
    return DisplayY() == row;
}

void TVeEditCore::WrapSliceKeepingView(int budgetMs)
{
    // Pending lines above the text area gain rows as they are wrapped: the
    // top row follows its line, so what the screen shows stays as it is.
    const bool anchored = fWordWrapPlugin->PendingLines() > 0 && fLines->GetCount() > 0;
    int topLine = 0;
    int intoLine = 0;
    if (anchored) {
        topLine = RowToLine(fTopLine);
        intoLine = fTopLine - LineToRow(topLine);
    }
    fWordWrapPlugin->WrapSlice(budgetMs);
    if (anchored)
        fTopLine = std::max(1, LineToRow(topLine) + intoLine); // the same text: nothing to repaint
    UpdateScrollBars();
}
