// Construction, properties and options, the paint lock with its status
// reports, the modified state and undo frame, repaint requests and the
// selection ends.

#include "editcore/VeEditCore.h"
#include "editcore/VeRangeScanWorker.h"

#include "platform/VeAssert.h"
#include "editcore/VeEditCorePrivate.h"
#include "editcore/VeWordWrapPlugin.h"
#include "text/VeSavePulse.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <climits>

namespace {

// A function-local static holds the one door shared by every editor and is built on first use.
TVeEditCore::TLongStepDoor &LongStepDoor()
{
    static TVeEditCore::TLongStepDoor door;
    return door;
}

// Whether a step runs through the door on this thread.
thread_local bool t_inLongStep = false;

} // namespace

void TVeEditCore::SetLongStepDoor(TLongStepDoor door) { LongStepDoor() = std::move(door); }

bool TVeEditCore::ThroughLongStepDoor(const std::function<void()> &step)
{
    const TLongStepDoor &door = LongStepDoor();
    // With no door set, or with a step already inside the door on this thread, the caller must run
    // the step itself; the flag keeps a step from passing through the door again from within
    // itself.
    if (!door || t_inLongStep)
        return false;
    // The guard clears the flag even when the door throws.
    struct TInside {
        TInside() { t_inLongStep = true; }
        ~TInside() { t_inLongStep = false; }
    } inside;
    // Returns true once the door has been handed the step; when and how it runs the step is up to
    // the door.
    door(step);
    return true;
}

TVeEditCore::TVeEditCore(QObject *owner) : fOwner(owner)
{
    fLines = std::make_unique<TVeEditStringList>();
    // Each buffer event is routed to the editor; the destructor unhooks all of them before the
    // members go.
    fLines->OnChange = [this](TVeEditStringList *) { LinesChanged(); };
    fLines->OnChanging = [this](TVeEditStringList *) { LinesChanging(); };
    fLines->OnCleared = [this](TVeEditStringList *) { ListCleared(); };
    fLines->OnDeleted = [this](TVeEditStringList *, int index, int count) { ListDeleted(index, count); };
    fLines->OnInserted = [this](TVeEditStringList *, int index, int count) { ListInserted(index, count); };
    fLines->OnPutted = [this](TVeEditStringList *, int index, int count) { ListPutted(index, count); };
    fUndoList = std::make_unique<TVeEditUndoList>();
    fUndoList->OnItemAdded = [this](TVeEditUndoList *sender) { UndoRedoAdded(sender); };
    fRedoList = std::make_unique<TVeEditUndoList>();
    fRedoList->OnItemAdded = [this](TVeEditUndoList *sender) { UndoRedoAdded(sender); };
    // Both lists start with the group-undo setting of the initial options; SetOptions keeps them
    // in step with later changes.
    fUndoList->SetGroupUndo(HasOption(eoGroupUndo));
    fRedoList->SetGroupUndo(HasOption(eoGroupUndo));
    // Computed once here so that the text offset has a value before any geometry is set.
    UpdateTextOffset();
    fKbdHandler = std::make_unique<TVeEditKbdHandler>();
    fKeystrokes = std::make_unique<TVeEditKeyStrokes>(owner);
    fMarkList = std::make_unique<TVeEditMarkList>(this);
    fMarkList->OnChange = [this](TVeEditMarkList *) { MarkListChange(); };
    // A mark being removed is cleared from every bookmark slot that holds it, so no slot keeps a
    // pointer to a removed mark.
    fMarkList->OnRemoving = [this](TVeEditMark *mark) {
        for (TVeEditMark *&slot : fBookMarks)
            if (slot == mark)
                slot = nullptr;
    };
    // The qualified call always runs this class's own version.
    TVeEditCore::SetDefaultKeystrokes();
}

TVeEditCore::~TVeEditCore()
{
    // The threads are asked to stop and left to end on their own.
    StopRangeWorker();
    StopLineWidthWorker();
    // The timer is destroyed so that it starts no more scans on the editor being torn down.
    fRangeScanTimer.reset();
    // The buffer's events must not reach a half-destroyed editor.
    fLines->OnChange = nullptr;
    fLines->OnChanging = nullptr;
    fLines->OnCleared = nullptr;
    fLines->OnDeleted = nullptr;
    fLines->OnInserted = nullptr;
    fLines->OnPutted = nullptr;
    fMarkList->OnChange = nullptr;
    fMarkList->OnRemoving = nullptr;
    fUndoList->OnItemAdded = nullptr;
    fRedoList->OnItemAdded = nullptr;
    fView = nullptr;
}

// ---------------------------------------------------------------- attachments

void TVeEditCore::SetCellMetrics(const TVeCellMetrics *metrics)
{
    fCellMetrics = metrics;
    fLines->SetCellMetrics(metrics);
    // Cached layouts depend on cell widths, so they are dropped before the line widths are
    // recomputed.
    DropLayout();
    LineCellsChanged();
    // Rows are counted in cells: new widths wrap anew.
    if (fWordWrapPlugin)
        fWordWrapPlugin->Reset();
}

void TVeEditCore::CellMetricsChanged()
{
    // A font change keeps the metrics object but changes its widths, so the buffer is told, and
    // the same layout and wrap resets follow as in SetCellMetrics.
    fLines->FontChanged();
    DropLayout();
    LineCellsChanged();
    if (fWordWrapPlugin)
        fWordWrapPlugin->Reset();
}

void TVeEditCore::SetEditHighlighter(TVeEditHighlighter *highlighter)
{
    if (highlighter == fHighlighter)
        return;
    fHighlighter = highlighter;
    // Word breaks may come from the highlighter, so switching highlighters can change where rows
    // wrap.
    WordBreaksChanged();
    HighlighterAttrChanged(true);
}

void TVeEditCore::SetAdditionalWordBreakChars(const QString &value) { SetOwnWordChars(fAdditionalWordBreakChars, value); }

void TVeEditCore::SetAdditionalIdentChars(const QString &value) { SetOwnWordChars(fAdditionalIdentChars, value); }

void TVeEditCore::SetOwnWordChars(QString &chars, const QString &value)
{
    if (value == chars)
        return;
    chars = value;
    if (!fHighlighter) // else the highlighter's word breaks count
        WordBreaksChanged();
}

void TVeEditCore::WordBreaksChanged()
{
    // Rows end at word breaks: other word-break characters wrap anew.
    if (fWordWrapPlugin) {
        fWordWrapPlugin->Reset();
        UpdateScrollBars();
    }
}

void TVeEditCore::HighlighterAttrChanged(bool fromHighlighter)
{
    if (fromHighlighter && LazyScanning()) {
        // What is shown is scanned when it is painted, the rest by threads
        // over the loaded text when they can, else in idle time.
        fScannedTo = 0;
        fHaveRangeGuess = false;
        StartRangeWorker();
        ScheduleRangeScan();
    } else if (fromHighlighter) {
        StopRangeWorker();
        fLines->BeginUpdate();
        // On an exception the update lock is released before the exception goes on, so BeginUpdate
        // and EndUpdate always stay paired.
        try {
            ScanRanges();
        } catch (...) {
            fLines->EndUpdate();
            throw;
        }
        fLines->EndUpdate();
    }
    InvalidateAll();
}

QString TVeEditCore::LineText() const
{
    // fCaretY is 1-based; a caret on no line gives an empty string.
    if (fCaretY >= 1 && fCaretY <= fLines->GetCount())
        return fLines->Get(fCaretY - 1);
    return QString();
}

void TVeEditCore::SetKeystrokes(const TVeEditKeyStrokes *value)
{
    // A null set clears every keystroke rather than restoring the defaults.
    if (value)
        fKeystrokes->Assign(*value);
    else
        fKeystrokes->Clear();
}

void TVeEditCore::SetDefaultKeystrokes() { fKeystrokes->ResetDefaults(); }

bool TVeEditCore::GetBookMark(int n, int &x, int &y) const
{
    const TVeEditMark *mark = BookMark(n);
    if (!mark)
        return false;
    x = mark->Char();
    y = mark->Line();
    return true;
}

// ---------------------------------------------------------------- geometry

void TVeEditCore::SetCharExtent(int cellWidth, int rowHeight)
{
    // Negative sizes are taken as zero; a zero width or height makes the visible-area, resize and
    // repaint code skip their work.
    fCellWidth = std::max(0, cellWidth);
    fRowHeight = std::max(0, rowHeight);
    UpdateTextOffset();
}

void TVeEditCore::SetClientSize(int width, int height)
{
    fClientWidth = std::max(0, width);
    fClientHeight = std::max(0, height);
}

void TVeEditCore::UpdateTextOffset()
{
    // The x of the text's first column is the gutter plus 2, moved left by the columns scrolled
    // off. Example: gutter 40, left char 3 and cell width 8 give 40 + 2 - 16 = 26; the 64-bit
    // product keeps a far scroll from overflowing.
    fTextOffset = std::int64_t(fGutterWidth) + 2 - std::int64_t(fLeftChar - 1) * fCellWidth;
}

void TVeEditCore::ComputeVisibleArea()
{
    if (fCellWidth > 0)
        fCharsInWindow = std::max(0, (fClientWidth - fGutterWidth - 2) / fCellWidth);
    if (fRowHeight > 0)
        fLinesInWindow = fClientHeight / fRowHeight;
}

void TVeEditCore::SetGutterWidth(int value)
{
    value = std::max(0, value);
    if (fGutterWidth == value)
        return;
    fGutterWidth = value;
    UpdateTextOffset();
    // Without a window, only the text offset is updated.
    if (HandleAllocated()) {
        if (fCellWidth > 0)
            fCharsInWindow = std::max(0, (fClientWidth - fGutterWidth - 2) / fCellWidth);
        if (fWordWrapPlugin)
            fWordWrapPlugin->DisplayChanged();
        UpdateScrollBars();
        InvalidateAll();
    }
}

void TVeEditCore::SizeOrFontChanged(bool fontChanged)
{
    // A zero cell width means there are no font measures yet, so nothing can be laid out.
    if (!HandleAllocated() || fCellWidth == 0)
        return;
    ComputeVisibleArea();
    if (fWordWrapPlugin) {
        fWordWrapPlugin->DisplayChanged();
        InvalidateAll();
    }
    if (fontChanged) {
        if (GutterShowsLineNumbers())
            GutterChanged();
        else
            UpdateScrollBars();
        InitializeCaret();
        // The caret was just rebuilt, so the pending caret update is dropped.
        fCaretUpdatePending = false;
        InvalidateAll();
    } else {
        UpdateScrollBars();
    }
    // The scroll bars were just updated on both paths, so their pending flag is cleared.
    fScrollBarUpdatePending = false;
    // Setting the view position again clamps it to the new window size when scrolling past the end
    // is off.
    if (!HasOption(eoScrollPastEol))
        SetLeftChar(fLeftChar);
    if (!HasOption(eoScrollPastEof))
        SetTopLine(fTopLine);
}

// ---------------------------------------------------------------- properties

void TVeEditCore::SetOptions(TVeEditorOptions value)
{
    if (value == fOptions)
        return;
    const TVeEditorOptions old = fOptions;
    // (old ^ value) keeps only the bits that differ; only a change in one of these flags needs the
    // scroll bars updated.
    const TVeEditorOptions scrollFlags = eoDisableScrollArrows | eoHideShowScrollbars | eoScrollPastEof | eoScrollPastEol;
    const bool scrollChanged = ((old ^ value) & scrollFlags) != 0;
    const bool specialCharsChanged = ((old ^ value) & eoShowSpecialChars) != 0;
    const bool dropFilesChanged = ((old ^ value) & eoDropFiles) != 0;
    fOptions = value;
    // The lists draw the borders of steps as the replay does.
    fUndoList->SetGroupUndo(HasOption(eoGroupUndo));
    fRedoList->SetGroupUndo(HasOption(eoGroupUndo));
    // The view position is clamped under the new rules.
    if (!HasOption(eoScrollPastEol))
        SetLeftChar(fLeftChar);
    if (!HasOption(eoScrollPastEof))
        SetTopLine(fTopLine);
    // Setting the caret again clamps it under the new options.
    InternalSetCaretXY(CaretXY());
    // The ends are set again through their setters, which clamp each one to the text under the new
    // options. Begin goes first because SetBlockBegin moves both ends.
    if (HasOption(eoScrollPastEol)) {
        const TBufferCoord begin = fBlockBegin;
        const TBufferCoord end = fBlockEnd;
        SetBlockBegin(begin);
        SetBlockEnd(end);
    }
    if (dropFilesChanged)
        DropFilesOptionChanged();
    if (specialCharsChanged)
        InvalidateAll();
    if (scrollChanged)
        UpdateScrollBars();
}

void TVeEditCore::SetReadOnly(bool value)
{
    if (fReadOnly == value)
        return;
    fReadOnly = value;
    // Read-only and frozen text report the same status change.
    StatusChanged(scReadOnly);
}

void TVeEditCore::SetTextFrozen(bool value)
{
    if (fLines->Frozen() == value)
        return;
    fLines->SetFrozen(value);
    StatusChanged(scReadOnly);
}

void TVeEditCore::SetInsertMode(bool value)
{
    if (fInserting == value)
        return;
    fInserting = value;
    InitializeCaret();
    StatusChanged(scInsertMode);
}

void TVeEditCore::SetInsertCaret(TVeEditCaretType value)
{
    if (fInsertCaret == value)
        return;
    fInsertCaret = value;
    InitializeCaret();
}

void TVeEditCore::SetOverwriteCaret(TVeEditCaretType value)
{
    if (fOverwriteCaret == value)
        return;
    fOverwriteCaret = value;
    InitializeCaret();
}

void TVeEditCore::SetMaxScrollWidth(int value)
{
    // Example: 0 becomes 1, and INT_MAX becomes INT_MAX - 1.
    value = std::clamp(value, 1, INT_MAX - 1);
    if (fMaxScrollWidth == value)
        return;
    fMaxScrollWidth = value;
    // The scroll width matters only when scrolling past the line end is on.
    if (HasOption(eoScrollPastEol))
        UpdateScrollBars();
}

void TVeEditCore::SetMaxUndo(int value)
{
    // A negative limit is ignored, and both lists keep theirs.
    if (value < 0)
        return;
    fUndoList->SetMaxUndoActions(value);
    fRedoList->SetMaxUndoActions(value);
}

void TVeEditCore::SetTabWidth(int value)
{
    // Tab widths run from 1 to 256: 0 becomes 1 and 300 becomes 256.
    value = std::clamp(value, 1, 256);
    if (value == fTabWidth)
        return;
    fTabWidth = value;
    fLines->SetTabWidth(value);
    // A new tab width moves every cell offset after a tab, so layouts, line widths and wrapped
    // rows are all rebuilt.
    DropLayout();
    LineCellsChanged();
    InvalidateAll();
    if (fWordWrapPlugin) {
        fWordWrapPlugin->Reset();
        InvalidateGutter();
    }
}

void TVeEditCore::SetRightEdge(int value)
{
    if (fRightEdge == value)
        return;
    fRightEdge = value;
    InvalidateAll();
}

void TVeEditCore::SetRightEdgeColor(TColor value)
{
    if (fRightEdgeColor == value)
        return;
    fRightEdgeColor = value;
    // Only a strip three wide is repainted, starting one to the left of the x of the column after
    // the edge.
    if (HandleAllocated() && fRightEdge > 0 && fCellWidth > 0) {
        const std::int64_t x = ColumnToX(std::int64_t(fRightEdge) + 1);
        InvalidateRect(QRect(VeSaturateToInt(x - 1), 0, 3, fClientHeight));
    }
}

void TVeEditCore::SetActiveLineColor(TColor value)
{
    if (fActiveLineColor == value)
        return;
    fActiveLineColor = value;
    InvalidateLine(fCaretY);
}

void TVeEditCore::SetHideSelection(bool value)
{
    if (fHideSelection == value)
        return;
    fHideSelection = value;
    InvalidateSelection();
}

void TVeEditCore::SetScrollBars(TScrollStyle value)
{
    if (fScrollBars == value)
        return;
    fScrollBars = value;
    UpdateScrollBars();
    InvalidateAll();
}

void TVeEditCore::SetAlwaysShowCaret(bool value)
{
    if (fAlwaysShowCaret == value)
        return;
    fAlwaysShowCaret = value;
    // A focused editor shows its caret anyway, so only an unfocused one changes here.
    if (Focused())
        return;
    if (value) {
        InitializeCaret();
    } else {
        HideCaret();
        if (fView)
            fView->ViewDestroyCaret();
    }
}

// ---------------------------------------------------------------- paint lock, status, modified

void TVeEditCore::DecPaintLock()
{
    // Each decrease must pair with an earlier increase of the lock; the deferred work below runs
    // only when the outermost lock ends.
    VE_ASSERT(fPaintLock > 0);
    --fPaintLock;
    if (fPaintLock > 0)
        return;
    if (HandleAllocated()) {
        if (fScrollBarUpdatePending)
            UpdateScrollBars();
        // With word wrap, a caret that moved while standing beyond the window's columns plus one
        // cannot lie within a row, so it is corrected.
        if (fWordWrapPlugin && (fStatusChanges & (scCaretX | scCaretY)) != 0 && fCharsInWindow >= 1 &&
            DisplayX() > fCharsInWindow + 1) {
            // The caret may not stand past the end of a wrapped row.
            if (fCaretAtEdgeOfRow) {
                fCaretAtEdgeOfRow = false;
            } else if (fStatusChanges & scCaretY) {
                // Only a vertical move pulls the caret back to the last column of its row, and the
                // x change is reported along with it.
                fCaretX = DisplayToBufferPos(TDisplayCoord{fCharsInWindow + 1, DisplayY()}).Char;
                fStatusChanges = TVeStatusChanges(fStatusChanges | scCaretX);
                UpdateLastCaretX();
            }
            fCaretUpdatePending = true;
        }
        if (fCaretUpdatePending)
            UpdateCaret();
    }
    // Status reports need no window: a headless editor reports them as well.
    if (fStatusChanges != 0)
        DoOnStatusChange(fStatusChanges);
}

void TVeEditCore::EndViewBatch()
{
    VE_ASSERT(fViewBatch > 0);
    if (--fViewBatch > 0)
        return;
    // The batch fields are taken and reset first, so any batch started by the work below starts
    // empty.
    const QRect pending = std::exchange(fBatchRect, QRect());
    const bool linesChanged = std::exchange(fBatchLinesChanged, false);
    const bool caretToView = std::exchange(fBatchCaretToView, false);
    const bool lastCaretX = std::exchange(fBatchLastCaretX, false);
    const bool changed = std::exchange(fBatchChanged, false);
    {
        // The scroll bar, caret and status updates triggered below are released together at the
        // end of this one paint lock.
        TVePaintLockScope lock(*this);
        if (HandleAllocated()) {
            InvalidateRect(pending);
            if (linesChanged) {
                UpdateScrollBars();
                if (GutterShowsLineNumbers())
                    GutterChanged();
                if (!HasOption(eoScrollPastEof))
                    SetTopLine(fTopLine);
            }
        }
        if (lastCaretX)
            UpdateLastCaretX();
        if (caretToView)
            EnsureCursorPosVisible();
    }
    // DoChange runs after the paint lock has ended, so its handlers see finished status and scroll
    // state.
    if (changed)
        DoChange();
}

void TVeEditCore::ViewBatchBeat()
{
    // Nothing happens unless the pulse says a beat is due, so most calls cost only that test.
    if (!TVeSavePulse::Due())
        return;
    // The area gathered by the batch so far is painted now rather than at the batch's end.
    if (fViewBatch > 0 && HandleAllocated() && !fBatchRect.isEmpty())
        fView->ViewInvalidateRect(std::exchange(fBatchRect, QRect()));
    // What the beat serves finds the text half-replayed: it may read and
    // paint it, never change it.
    const TVeEditStringList::TSaveHold hold(*fLines);
    TVeSavePulse::Beat();
}

void TVeEditCore::StatusChanged(TVeStatusChanges changes)
{
    // Changes accumulate; while the paint lock is held they wait for DecPaintLock to report them
    // together.
    fStatusChanges = TVeStatusChanges(fStatusChanges | changes);
    if (fPaintLock == 0)
        DoOnStatusChange(fStatusChanges);
}

void TVeEditCore::DoOnStatusChange(TVeStatusChanges changes)
{
    if (!OnStatusChange)
        return;
    // The pending set is cleared only when a handler exists, so without one the changes keep
    // gathering.
    fStatusChanges = 0;
    OnStatusChange(this, changes);
}

void TVeEditCore::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TVeEditCore::SetModified(bool value)
{
    if (value == fModified)
        return;
    fModified = value;
    // With group undo, a break goes in first so that the edits before and after the unmodified
    // point are not grouped into one step.
    if (!value && HasOption(eoGroupUndo) && fUndoList->CanUndo())
        fUndoList->AddGroupBreak();
    // The undo list records which of its states is the unmodified one; UpdateModifiedStatus reads
    // it back from there.
    fUndoList->SetInitialState(!value);
    StatusChanged(scModified);
}

void TVeEditCore::UpdateModifiedStatus()
{
    const bool modified = !fUndoList->InitialState();
    if (modified == fModified)
        return;
    fModified = modified;
    StatusChanged(scModified);
}

void TVeEditCore::UndoRedoAdded(TVeEditUndoList *sender)
{
    // Blanks cut by the edit this item describes join its step.
    if (sender == fUndoList.get())
        RecordTrimmedBlanks();
    UpdateModifiedStatus();
    // A new undo item that is neither a group break nor added during a redo makes the redo list
    // invalid, so it is emptied.
    if (sender == fUndoList.get() && !fUndoList->InRedo()) {
        const TVeEditUndoItem *top = fUndoList->PeekItem();
        if (top && top->Reason != crGroupBreak)
            fRedoList->Clear();
    }
    // No change is reported while the sender is inside a block.
    if (sender->BlockDepth() != 0)
        return;
    // Inside a view batch, the change is reported at EndViewBatch.
    if (fViewBatch > 0)
        fBatchChanged = true;
    else
        DoChange();
}

void TVeEditCore::LockUndo()
{
    fUndoList->Lock();
    fRedoList->Lock();
}

void TVeEditCore::UnlockUndo()
{
    fUndoList->Unlock();
    fRedoList->Unlock();
}

void TVeEditCore::ClearUndo()
{
    fUndoList->Clear();
    fRedoList->Clear();
    // Trimmed blanks belong to undo steps, so they are discarded along with them.
    fTrimmedBlanks.clear();
}

void TVeEditCore::ClearAll()
{
    fLines->Clear();
    fMarkList->Clear();
    fBookMarks.fill(nullptr);
    ClearUndo();
    // Clearing the modified state after the lists are emptied makes the empty undo list's state
    // the unmodified one.
    SetModified(false);
}

// ---------------------------------------------------------------- repainting

void TVeEditCore::InvalidateRect(const QRect &rect)
{
    if (rect.isEmpty())
        return;
    // Repaints are deferred, first to an open view batch and then to a pending line change; both
    // only grow a union rectangle.
    if (fViewBatch > 0) {
        fBatchRect = fBatchRect.united(rect);
        return;
    }
    if (fLinesChanging) {
        fInvalidateRect = fInvalidateRect.united(rect);
        return;
    }
    if (HandleAllocated())
        fView->ViewInvalidateRect(rect);
}

void TVeEditCore::InvalidateAll()
{
    // At least one pixel in each direction, since InvalidateRect drops an empty rectangle.
    if (HandleAllocated())
        InvalidateRect(QRect(0, 0, std::max(1, fClientWidth), std::max(1, fClientHeight)));
}

void TVeEditCore::InvalidateRowSpan(int firstRow, int lastRow, bool gutter)
{
    if (fRowHeight <= 0)
        return;
    // Rows are clipped to the window; fLinesInWindow counts only whole rows, so the row after them
    // is allowed in order to repaint a partly visible one.
    firstRow = std::max(firstRow, fTopLine);
    lastRow = std::min<std::int64_t>(lastRow, std::int64_t(fTopLine) + fLinesInWindow);
    if (lastRow < firstRow)
        return;
    const std::int64_t top = RowToY(firstRow);
    const std::int64_t bottom = RowToY(std::int64_t(lastRow) + 1);
    const int left = gutter ? 0 : fGutterWidth;
    const int right = gutter ? fGutterWidth : fClientWidth;
    // A QRect built from two points includes both corners, hence right - 1 and bottom - 1.
    InvalidateRect(QRect(QPoint(left, VeSaturateToInt(top)), QPoint(right - 1, VeSaturateToInt(bottom - 1))));
}

void TVeEditCore::InvalidateLine(int line)
{
    if (!HandleAllocated() || !ViewVisible() || line < 1 || line > fLines->GetCount())
        return;
    if (fWordWrapPlugin) {
        InvalidateLines(line, line);
        return;
    }
    if (line >= fTopLine && line <= std::int64_t(fTopLine) + fLinesInWindow)
        InvalidateRowSpan(line, line, false);
}

void TVeEditCore::InvalidateLines(int firstLine, int lastLine)
{
    if (!HandleAllocated() || !ViewVisible())
        return;
    // The pair -1, -1 means the whole text area beside the gutter.
    if (firstLine == -1 && lastLine == -1) {
        InvalidateRect(QRect(fGutterWidth, 0, std::max(1, fClientWidth - fGutterWidth), std::max(1, fClientHeight)));
        return;
    }
    firstLine = std::max(firstLine, 1);
    lastLine = std::max(lastLine, 1);
    if (lastLine < firstLine)
        std::swap(firstLine, lastLine);
    // The last line of the text, or one beyond it, repaints down to the bottom; with word wrap, a
    // line ends on the row before the next line's first row.
    int lastRow = INT_MAX;
    if (lastLine < fLines->GetCount())
        lastRow = fWordWrapPlugin ? LineToRow(lastLine + 1) - 1 : lastLine;
    InvalidateRowSpan(LineToRow(firstLine), lastRow, false);
}

void TVeEditCore::InvalidateGutterLines(int firstLine, int lastLine)
{
    if (!HandleAllocated() || !ViewVisible() || fGutterWidth <= 0)
        return;
    if (firstLine == -1 && lastLine == -1) {
        InvalidateRect(QRect(0, 0, fGutterWidth, std::max(1, fClientHeight)));
        return;
    }
    firstLine = std::max(firstLine, 1);
    lastLine = std::max(lastLine, 1);
    if (lastLine < firstLine)
        std::swap(firstLine, lastLine);
    // Marks and line numbers sit on a line's first row.
    const int lastRow = lastLine >= fLines->GetCount() ? INT_MAX : LineToRow(lastLine);
    InvalidateRowSpan(LineToRow(firstLine), lastRow, true);
}

void TVeEditCore::InvalidateSelection() { InvalidateLines(BlockBegin().Line, BlockEnd().Line); }

void TVeEditCore::MarkListChange() { InvalidateGutter(); }

void TVeEditCore::DoOnPaintTransient(TTransientType transientType)
{
    if (fView && fTransientOperations == 0)
        fView->ViewPaintTransient(transientType);
}

void TVeEditCore::BeginTransientOperation()
{
    DoOnPaintTransient(ttBefore);
    ++fTransientOperations;
}

void TVeEditCore::EndTransientOperation()
{
    if (fTransientOperations > 0)
        --fTransientOperations;
    DoOnPaintTransient(ttAfter);
}

// ---------------------------------------------------------------- selection ends

TBufferCoord TVeEditCore::BlockBegin() const
{
    // The ends are stored in the order they were set; this and BlockEnd return them in text order.
    if (fBlockEnd.Line < fBlockBegin.Line || (fBlockEnd.Line == fBlockBegin.Line && fBlockEnd.Char < fBlockBegin.Char))
        return fBlockEnd;
    return fBlockBegin;
}

TBufferCoord TVeEditCore::BlockEnd() const
{
    if (fBlockEnd.Line < fBlockBegin.Line || (fBlockEnd.Line == fBlockBegin.Line && fBlockEnd.Char < fBlockBegin.Char))
        return fBlockBegin;
    return fBlockEnd;
}

bool TVeEditCore::SelAvail() const
{
    if (fBlockBegin == fBlockEnd)
        return false;
    // A column selection with both ends in the same column is empty, however many lines it spans.
    return !(fActiveSelectionMode == smColumn && fBlockBegin.Char == fBlockEnd.Char);
}

void TVeEditCore::ClampToText(TBufferCoord &value, bool normalMode) const
{
    const int count = fLines->GetCount();
    value.Line = std::clamp(value.Line, 1, std::max(1, count));
    // Going past the line end is allowed only without word wrap, and only up to PastEndLimit.
    if (HasOption(eoScrollPastEol) && !WordWrap())
        value.Char = int(std::clamp<std::int64_t>(value.Char, 1, PastEndLimit(value.Line)));
    else
        value.Char = std::max(value.Char, 1);
    if (normalMode) {
        // In normal mode a position may go at most one past its line's last unit; a line past the
        // text allows only column 1.
        const int limit = value.Line <= count ? fLines->LineUnits(value.Line - 1) + 1 : 1;
        value.Char = std::min(value.Char, limit);
    }
}

void TVeEditCore::SetBlockBegin(TBufferCoord value)
{
    fActiveSelectionMode = fSelectionMode;
    ClampToText(value, fSelectionMode == smNormal);
    const bool hadSelection = SelAvail();
    // Collapsing an empty selection onto the same point reports nothing.
    const bool changed = !(fBlockBegin == value && fBlockEnd == value);
    if (hadSelection) {
        // The repaint spans both old ends and the new point, so the old highlight is painted away.
        const int first = std::min({fBlockBegin.Line, fBlockEnd.Line, value.Line});
        const int last = std::max({fBlockBegin.Line, fBlockEnd.Line, value.Line});
        fBlockBegin = value;
        fBlockEnd = value;
        InvalidateLines(first, last);
    } else {
        fBlockBegin = value;
        fBlockEnd = value;
    }
    if (hadSelection || changed)
        StatusChanged(scSelection);
}

void TVeEditCore::SetBlockEnd(TBufferCoord value)
{
    fActiveSelectionMode = fSelectionMode;
    // With selection disabled the end never moves, though the active mode is still set first.
    if (HasOption(eoNoSelection))
        return;
    ClampToText(value, fSelectionMode == smNormal);
    if (value == fBlockEnd)
        return;
    // When a column selection changes column, every line between the three ends is repainted,
    // since each line's highlight moves.
    if (fActiveSelectionMode == smColumn && value.Char != fBlockEnd.Char) {
        const int first = std::min({fBlockBegin.Line, fBlockEnd.Line, value.Line});
        const int last = std::max({fBlockBegin.Line, fBlockEnd.Line, value.Line});
        fBlockEnd = value;
        InvalidateLines(first, last);
    } else {
        const int first = std::min(fBlockEnd.Line, value.Line);
        const int last = std::max(fBlockEnd.Line, value.Line);
        fBlockEnd = value;
        // A column selection with equal columns shows nothing on screen, so there is nothing to
        // repaint.
        if (fActiveSelectionMode != smColumn || fBlockBegin.Char != fBlockEnd.Char)
            InvalidateLines(first, last);
    }
    StatusChanged(scSelection);
}

void TVeEditCore::SetSelectionMode(TVeSelectionMode value)
{
    if (fSelectionMode == value)
        return;
    fSelectionMode = value;
    SetActiveSelectionMode(value);
}

void TVeEditCore::SetActiveSelectionMode(TVeSelectionMode value)
{
    if (fActiveSelectionMode == value)
        return;
    // Repainted under the old mode and again under the new one, since each mode covers different
    // cells.
    if (SelAvail())
        InvalidateSelection();
    fActiveSelectionMode = value;
    if (SelAvail())
        InvalidateSelection();
    StatusChanged(scSelection);
}

bool TVeEditCore::IsPointInSelection(const TBufferCoord &value) const
{
    const TBufferCoord begin = BlockBegin();
    const TBufferCoord end = BlockEnd();
    if (begin == end || value.Line < begin.Line || value.Line > end.Line)
        return false;
    switch (fActiveSelectionMode) {
    case smLine:
        return true;
    case smColumn: {
        const int lo = std::min(fBlockBegin.Char, fBlockEnd.Char);
        const int hi = std::max(fBlockBegin.Char, fBlockEnd.Char);
        // Column selections are half-open: the right-hand column lies outside.
        return lo != hi && value.Char >= lo && value.Char < hi;
    }
    case smNormal:
        break;
    }
    // A normal selection runs from begin inclusive to end exclusive.
    return (value.Line > begin.Line || value.Char >= begin.Char) && (value.Line < end.Line || value.Char < end.Char);
}

// ---------------------------------------------------------------- focus controls

void TVeEditCore::AddFocusControl(QObject *control)
{
    // A null control is not added; FocusControls skips entries that read as null.
    if (control)
        fFocusList.emplace_back(control);
}

void TVeEditCore::RemoveFocusControl(QObject *control)
{
    for (auto it = fFocusList.begin(); it != fFocusList.end(); ++it) {
        if (it->data() == control) {
            // Only the first matching entry is removed, so a control added twice keeps one entry.
            fFocusList.erase(it);
            return;
        }
    }
}

std::vector<QObject *> TVeEditCore::FocusControls() const
{
    std::vector<QObject *> result;
    for (const auto &control : fFocusList)
        if (control)
            result.push_back(control.data());
    return result;
}
