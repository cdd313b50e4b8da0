// The editor's reactions to its buffer's change events, the upkeep of the
// highlighter's per-line ranges, the attribute at a position, mark
// bookkeeping and the ten bookmarks.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"
#include "editcore/VeWordWrapPlugin.h"

#include <algorithm>
#include <climits>

// Handles the editor's responses to notifications from its line buffer: each change handler drops
// the cached line layout, tells background workers where the text changed, shifts the per-line
// highlighter ranges and pending width measurements, rescans highlighting from the changed line
// and invalidates from there down. Trailing blanks stripped on store are collected in
// fTrimmedBlanks and later turned into undo items by RecordTrimmedBlanks, so undo can bring them
// back. Marks move with inserted and deleted lines, and the ten bookmark slots hold pointers to
// marks owned by fMarkList.
QString VeTrimTrailingSpaces(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
        --n;
    return n == text.size() ? text : text.left(n);
}

// ---------------------------------------------------------------- buffer notifications

void TVeEditCore::LinesChanging()
{
    fLinesChanging = true;
    DropLayout();
}

void TVeEditCore::LinesChanged()
{
    fLinesChanging = false;
    DropLayout();
    // Every change of the text ends without a selection (with or without a window).
    const TVeSelectionMode mode = fActiveSelectionMode;
    // Setting the block begin at the caret collapses any selection; the selection mode is saved
    // and restored around it so that clearing the selection does not also change the mode.
    SetBlockBegin(CaretXY());
    fActiveSelectionMode = mode;
    // The pending invalidation is taken out before the handle check, so a change made without a
    // window never leaves an old rectangle to repaint later.
    const QRect pending = fInvalidateRect;
    fInvalidateRect = QRect();
    if (!HandleAllocated())
        return;
    if (fViewBatch > 0) {
        // The scroll bars, the gutter and the top line follow once, at the batch's end.
        fBatchRect = fBatchRect.united(pending);
        fBatchLinesChanged = true;
        return;
    }
    UpdateScrollBars();
    if (!pending.isEmpty())
        fView->ViewInvalidateRect(pending);
    if (GutterShowsLineNumbers())
        GutterChanged();
    // Without eoScrollPastEof, passing the current top line again lets SetTopLine clamp it to the
    // new text; 100 lines in a 20-row window allow a top line of at most 81.
    if (!HasOption(eoScrollPastEof))
        SetTopLine(fTopLine);
}

void TVeEditCore::ListCleared()
{
    DropLayout();
    // Everything derived from the text is reset here: scan progress, the range worker, wrapped
    // rows, undo history and line widths, since none of it describes the emptied buffer.
    fScannedTo = 0;
    StopRangeWorker();
    fHaveRangeGuess = false;
    if (fWordWrapPlugin)
        fWordWrapPlugin->Reset();
    ClearUndo();
    fWidestLine = 0;
    fWidthsFrom = fWidthsTo = 0;
    StopLineWidthWorker();
    fInvalidateRect = QRect();
    if (HandleAllocated())
        fView->ViewInvalidateRect(QRect(0, 0, std::max(1, fClientWidth), std::max(1, fClientHeight)));
    SetCaretXY(TBufferCoord{1, 1});
    SetTopLine(1);
    SetLeftChar(1);
    StatusChanged(scAll);
}

void TVeEditCore::ListDeleted(int index, int count)
{
    DropLayout();
    WorkerTextChanged(index);
    if (fWordWrapPlugin)
        fWordWrapPlugin->LinesDeleted(index, count);
    // Lines deleted from outside never leave the caret below the text.
    const int lastLine = std::max(1, fLines->GetCount());
    if (CaretY() > lastLine)
        SetCaretXY(TBufferCoord{CaretX(), lastLine});
    // Ranges and pending width lines are shifted first, so both line up with the shortened buffer
    // before ScanFrom reads them.
    RangesDeleted(index, count);
    WidthsDeleted(index, count);
    if (fHighlighter && fLines->GetCount() > 0)
        ScanFrom(index);
    // InvalidateLines takes 1-based lines, hence index + 1; INT_MAX reaches the end because every
    // line below moved up.
    InvalidateLines(index + 1, INT_MAX);
    InvalidateGutterLines(index + 1, INT_MAX);
}

void TVeEditCore::ListInserted(int index, int count)
{
    DropLayout();
    WorkerTextChanged(index);
    RangesInserted(index, count);
    WidthsInserted(index, count);
    // Only one insert covering the entire buffer, index 0 with count equal to the line count,
    // counts as a whole load.
    if (index == 0 && count == fLines->GetCount() && LazyScanning())
        StartRangeWorker(); // a whole text loaded: threads scan it from now on
    // The rows first: the scan shows the lines it changes, which asks rows of them.
    if (fWordWrapPlugin) {
        fWordWrapPlugin->LinesInserted(index, count);
        if (fWordWrapPlugin->PendingLines() > 0)
            ScheduleRangeScan(); // the lines left pending are wrapped in idle time
    }
    if (fHighlighter && fLines->GetCount() > 0) {
        // Each pass resumes one past the index ScanFrom returns, until every inserted line is
        // covered; with index 3 and count 4, a scan returning 5 leads to a second pass from 6.
        int i = index;
        do {
            i = ScanFrom(i) + 1;
        } while (i < index + count);
    }
    InvalidateLines(index + 1, INT_MAX);
    InvalidateGutterLines(index + 1, INT_MAX);
    NoteLineWidths(index, count);
    if (HasOption(eoAutoSizeMaxScrollWidth)) {
        const int length = fLines->GetExpandedStringLength(index);
        if (length > fMaxScrollWidth)
            SetMaxScrollWidth(length);
    }
}

void TVeEditCore::ListPutted(int index, int count)
{
    DropLayout();
    WorkerTextChanged(index);
    int last = index + count;
    // A nonzero result from LinesPutted makes the repaint reach the end of the text and repaints
    // the gutter from the first put line too.
    if (fWordWrapPlugin && fWordWrapPlugin->LinesPutted(index, count) != 0) {
        last = INT_MAX;
        InvalidateGutterLines(index + 1, last);
    }
    if (fHighlighter)
        last = std::max(last, (count == 1 ? ScanFrom(index) : ScanPutLines(index, count)) + 1);
    InvalidateLines(index + 1, last);
    NoteLineWidths(index, count);
    if (HasOption(eoAutoSizeMaxScrollWidth)) {
        // Every put line is compared, since any of them may have grown.
        int widest = 0;
        for (int k = index; k < index + count; ++k)
            widest = std::max(widest, fLines->GetExpandedStringLength(k));
        if (widest > fMaxScrollWidth)
            SetMaxScrollWidth(widest);
    }
}

// ---------------------------------------------------------------- ranges

bool TVeEditCore::GetHighlighterAttriAtRowCol(const TBufferCoord &pos, QString &token,
                                              TVeHighlighterAttributes *&attri)
{
    int tokenType = 0;
    int start = 0;
    return GetHighlighterAttriAtRowColEx(pos, token, tokenType, start, attri);
}

bool TVeEditCore::GetHighlighterAttriAtRowColEx(const TBufferCoord &pos, QString &token, int &tokenType, int &start,
                                                TVeHighlighterAttributes *&attri)
{
    const int index = pos.Line - 1;
    if (fHighlighter && index >= 0 && index < fLines->GetCount()) {
        // The highlighter starts in the range state stored for this line before it walks the line
        // token by token.
        SetStartStateOf(index);
        const QString line = fLines->Get(index);
        fHighlighter->SetLine(line, index);
        if (pos.Char >= 1 && pos.Char <= line.size()) {
            while (!fHighlighter->GetEol()) {
                // Token positions are 0-based while pos.Char is 1-based: a token at position 4 of
                // length 3 covers chars 5 to 7.
                start = fHighlighter->GetTokenPos() + 1;
                const int length = fHighlighter->GetTokenLen();
                if (pos.Char >= start && pos.Char < start + length) {
                    token = fHighlighter->GetToken();
                    attri = fHighlighter->GetTokenAttribute();
                    tokenType = fHighlighter->GetTokenKind();
                    return true;
                }
                fHighlighter->Next();
            }
        }
    }
    // No highlighter, a line out of range, a char past the line's end or no matching token all end
    // here with an empty token and a null attribute.
    token.clear();
    attri = nullptr;
    return false;
}

void TVeEditCore::ProperSetLine(int index, const QString &text) { fLines->Put(index, TrimForStore(index, text)); }

QString TVeEditCore::TrimForStore(int index, const QString &text)
{
    // Without the option the text is stored as given and nothing is recorded.
    if (!HasOption(eoTrimTrailingSpaces))
        return text;
    QString kept = VeTrimTrailingSpaces(text);
    if (kept.size() < text.size() && !fUndoList->Locked())
        fTrimmedBlanks.push_back(TTrimmedBlanks{index + 1, int(kept.size()), text.mid(kept.size())});
    return kept;
}

void TVeEditCore::InsertStoredLines(int index, std::span<QStringView> texts)
{
    if (HasOption(eoTrimTrailingSpaces)) {
        for (std::size_t k = 0; k < texts.size(); ++k) {
            // The caller's views are trimmed in place through the reference, so afterwards the
            // span holds the texts as stored; lines are recorded 1-based as index + k + 1.
            QStringView &text = texts[k];
            qsizetype n = text.size();
            while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
                --n;
            if (n < text.size() && !fUndoList->Locked())
                fTrimmedBlanks.push_back(TTrimmedBlanks{index + int(k) + 1, int(n), text.mid(n).toString()});
            text = text.left(n);
        }
    }
    fLines->InsertLines(index, texts);
}

void TVeEditCore::RecordTrimmedBlanks()
{
    if (fTrimmedBlanks.empty() || fRecordingTrims || fHoldTrims > 0)
        return;
    // The list is moved out and then cleared, so fTrimmedBlanks starts empty for trims made while
    // recording.
    const std::vector<TTrimmedBlanks> trimmed = std::move(fTrimmedBlanks);
    fTrimmedBlanks.clear();
    // fRecordingTrims stops a call reached while the undo items below are added from recording
    // again.
    fRecordingTrims = true;
    const TVeEditUndoItem *last = fUndoList->PeekItem();
    const std::int32_t saved = fUndoList->BlockNumber();
    // With no block open, the cuts take the last item's change number so undo reverts them
    // together with that change; a group break as the last item keeps them apart.
    if (last && last->Reason != crGroupBreak && saved == 0)
        fUndoList->SetBlockNumber(last->ChangeNumber);
    // Each cut becomes a silent delete of the blanks after the kept text: Kept 2 with three blanks
    // spans chars 3 to 6 of its line.
    for (const TTrimmedBlanks &cut : trimmed)
        fUndoList->AddChange(crSilentDeleteAfterCaret, TBufferCoord{cut.Kept + 1, cut.Line},
                             TBufferCoord{cut.Kept + 1 + int(cut.Blanks.size()), cut.Line}, cut.Blanks, smNormal);
    // Redo ends with the caret where undo found it, not at the last cut.
    fUndoList->AddChange(crCaret, CaretXY(), CaretXY(), QString(), smNormal);
    // The block number in effect before is restored whether or not it was changed above.
    fUndoList->SetBlockNumber(saved);
    fRecordingTrims = false;
}

// ---------------------------------------------------------------- marks

void TVeEditCore::DoLinesInserted(int firstLine, int count)
{
    for (int i = 0; i < fMarkList->Count(); ++i) {
        TVeEditMark *mark = fMarkList->Items(i);
        if (mark->Line() >= firstLine)
            mark->SetLine(mark->Line() + count);
    }
}

void TVeEditCore::DoLinesDeleted(int firstLine, int count)
{
    for (int i = 0; i < fMarkList->Count(); ++i) {
        TVeEditMark *mark = fMarkList->Items(i);
        // A mark never leaves the text: one on a deleted first line stays on line 1.
        if (mark->Line() >= firstLine + count)
            mark->SetLine(std::max(1, mark->Line() - count));
        else if (mark->Line() > firstLine)
            mark->SetLine(std::max(1, firstLine));
    }
}

void TVeEditCore::DoOnPlaceMark(std::unique_ptr<TVeEditMark> &mark)
{
    // The handler gets the mark by reference and may reset it to refuse the placement.
    if (OnPlaceBookmark)
        OnPlaceBookmark(this, mark);
}

void TVeEditCore::DoOnClearBookmark(TVeEditMark *mark)
{
    if (OnClearBookmark)
        OnClearBookmark(this, mark);
}

void TVeEditCore::SetBookMark(int bookMark, int x, int y)
{
    if (bookMark < 0 || bookMark > 9 || y < 1 || y > std::max(1, fLines->GetCount()))
        return;
    auto mark = std::make_unique<TVeEditMark>(this);
    mark->SetLine(y);
    mark->SetChar(x);
    mark->SetImage(bookMark);
    mark->SetBookmarkNumber(bookMark);
    mark->SetVisible(true);
    mark->SetInternalImage(!HasBookmarkImages());
    DoOnPlaceMark(mark);
    if (!mark)
        return;
    // A slot already in use is cleared first, which removes its previous mark from fMarkList.
    if (fBookMarks[std::size_t(bookMark)])
        ClearBookMark(bookMark);
    // fMarkList takes ownership, and the slot keeps the raw pointer Add returns.
    fBookMarks[std::size_t(bookMark)] = fMarkList->Add(std::move(mark));
}

void TVeEditCore::ClearBookMark(int bookMark)
{
    if (bookMark < 0 || bookMark > 9)
        return;
    TVeEditMark *mark = fBookMarks[std::size_t(bookMark)];
    if (!mark)
        return;
    // The handler sees the mark while it is still listed; the slot is emptied before Remove.
    DoOnClearBookmark(mark);
    fBookMarks[std::size_t(bookMark)] = nullptr;
    fMarkList->Remove(mark);
}

void TVeEditCore::GotoBookMark(int bookMark)
{
    const TVeEditMark *mark = BookMark(bookMark);
    // A bookmark left below the last line is ignored instead of moving the caret.
    if (!mark || mark->Line() > fLines->GetCount())
        return;
    TVePaintLockScope lock(*this);
    // The caret is set without the usual scrolling so EnsureCursorPosVisibleEx can center it, and
    // the selection is collapsed by setting both block ends directly rather than through
    // SetCaretXY.
    SetCaretXYEx(false, TBufferCoord{mark->Char(), mark->Line()});
    EnsureCursorPosVisibleEx(true);
    if (SelAvail())
        InvalidateSelection();
    fBlockBegin = CaretXY();
    fBlockEnd = CaretXY();
}

void TVeEditCore::GotoLineAndCenter(int line)
{
    TVePaintLockScope lock(*this);
    // SetCaretXYEx clamps the line into the text, so a line past the end lands on the last line.
    SetCaretXYEx(false, TBufferCoord{1, line});
    if (SelAvail())
        InvalidateSelection();
    fBlockBegin = CaretXY();
    fBlockEnd = CaretXY();
    EnsureCursorPosVisibleEx(true);
}
