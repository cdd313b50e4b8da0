#pragma once
// TVeEditCore: the editor without a screen. It owns the line buffer, the undo
// and redo lists, the keystroke table, the handler chains and the marks, and
// keeps the caret, the selection, the view state (TopLine, LeftChar, visible
// rows and columns), the status changes, range scanning and the command
// processor. The screen is reached only through small interfaces: the cell
// metrics (cells per character), a view (repaints, scrolling, scroll bars and
// caret) and a clipboard. Without a view it runs headless.
//
// Positions are 1-based (TBufferCoord, TDisplayCoord); pixel positions are
// client coordinates of the control. Pixel arithmetic is 64-bit and saturates
// to int at the edge.

#include "platform/Color.h"
#include "platform/ShiftState.h"
#include "platform/VirtualKeys.h"
#include "text/MethodList.h"
#include "editcore/VeCellLayout.h"
#include "text/VeCellMetrics.h"
#include "editcore/VeEditCoreTypes.h"
#include "text/VeEditHighlighter.h"
#include "editcore/VeEditKbdHandler.h"
#include "editcore/VeEditKeyStrokes.h"
#include "editcore/VeEditMark.h"
#include "text/VeEditSearchCustom.h"
#include "text/VeEditStringList.h"
#include "text/VeEditTypes.h"
#include "text/VeEditUndoList.h"
#include "editcore/VeEditView.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeLineWidthWorker.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

class QObject;
class QTimer;
class TVeRangeScanWorker;
class QElapsedTimer;
class TVeAutoCorrectTarget;
class TVeEditCore;
class TVeEditCoreAutoCorrectTarget;
class TVeWordWrapPlugin;

// The payload of an editor command: nothing, a position (ecGotoXY,
// ecSelGotoXY, ecSetMarker0..9) or a text with its length (ecImeStr; a U+0000
// inside it is text). A command whose payload is missing or of another kind
// ignores it.
using TVeCommandData = std::variant<std::monostate, TBufferCoord, QString>;

using THookedCommandEvent =
    TBoundMethod<void(TVeEditCore *sender, bool afterProcessing, bool &handled, TVeEditorCommand &command,
                      QChar &aChar, const TVeCommandData &data, void *handlerData)>;

class TVeEditCore
{
public:
    using TNotifyEvent = std::function<void(TVeEditCore *sender)>;
    using TStatusChangeEvent = std::function<void(TVeEditCore *sender, TVeStatusChanges changes)>;
    // The handler may replace the new mark or drop it (reset); the editor owns what remains.
    using TPlaceMarkEvent = std::function<void(TVeEditCore *sender, std::unique_ptr<TVeEditMark> &mark)>;
    using TClearMarkEvent = std::function<void(TVeEditCore *sender, TVeEditMark *mark)>;
    using TProcessCommandEvent =
        std::function<void(TVeEditCore *sender, TVeEditorCommand &command, QChar &aChar, const TVeCommandData &data)>;
    using TScrollEvent = std::function<void(TVeEditCore *sender, TScrollBarKind scrollBar)>;
    using TContextHelpEvent = std::function<void(TVeEditCore *sender, const QString &word)>;
    using TKeyPressEvent = std::function<void(TVeEditCore *sender, QChar &key)>;

    // The owner is the QObject handed to key and mouse handlers as sender
    // (the control); none for a headless editor.
    explicit TVeEditCore(QObject *owner = nullptr);
    virtual ~TVeEditCore();
    TVeEditCore(const TVeEditCore &) = delete;
    TVeEditCore &operator=(const TVeEditCore &) = delete;

    QObject *Owner() const { return fOwner; }

    // ---- attachments
    TVeEditView *View() const { return fView; }
    void SetView(TVeEditView *view) { fView = view; }
    TVeEditClipboard *Clipboard() const { return fClipboard; }
    void SetClipboard(TVeEditClipboard *clipboard) { fClipboard = clipboard; }
    const TVeCellMetrics *CellMetrics() const { return fCellMetrics; }
    // Also the buffer's; every line's width is measured anew.
    void SetCellMetrics(const TVeCellMetrics *metrics);
    // Character widths changed (font): cached widths are dropped.
    void CellMetricsChanged();
    TVeEditHighlighter *EditHighlighter() const { return fHighlighter; }
    // A different highlighter rescans every line (HighlighterAttrChanged).
    void SetEditHighlighter(TVeEditHighlighter *highlighter);
    // The highlighter's attributes changed; fromHighlighter rescans the ranges.
    virtual void HighlighterAttrChanged(bool fromHighlighter);

    // ---- buffer, undo, keys, marks
    TVeEditStringList *Lines() const { return fLines.get(); }
    void SetLines(const TUnicodeStrings &value) { fLines->Assign(value); }
    QString Text() const { return fLines->GetTextStr(); }
    void SetText(const QString &value) { fLines->SetTextStr(value); }
    QString LineText() const;
    TVeEditUndoList *UndoList() const { return fUndoList.get(); }
    TVeEditUndoList *RedoList() const { return fRedoList.get(); }
    TVeEditKeyStrokes *Keystrokes() const { return fKeystrokes.get(); }
    // Copies the given table; none clears it.
    void SetKeystrokes(const TVeEditKeyStrokes *value);
    virtual void SetDefaultKeystrokes();
    TVeEditKbdHandler *KbdHandler() const { return fKbdHandler.get(); }
    TVeEditMarkList *Marks() const { return fMarkList.get(); }
    // Bookmark slot n (0..9), or none.
    TVeEditMark *BookMark(int n) const { return (n >= 0 && n < 10) ? fBookMarks[std::size_t(n)] : nullptr; }
    bool GetBookMark(int n, int &x, int &y) const;
    bool IsBookmark(int n) const { return BookMark(n) != nullptr; }

    // ---- geometry
    int CellWidth() const { return fCellWidth; }
    int RowHeight() const { return fRowHeight; }
    // The measured cell (text drawer); ExtraLineSpacing is already in rowHeight.
    void SetCharExtent(int cellWidth, int rowHeight);
    int ClientWidth() const { return fClientWidth; }
    int ClientHeight() const { return fClientHeight; }
    // The size of the client area; SizeOrFontChanged follows the caller's resize.
    void SetClientSize(int width, int height);
    int GutterWidth() const { return fGutterWidth; }
    virtual void SetGutterWidth(int value);
    // The client x of display column 1.
    std::int64_t TextOffset() const { return fTextOffset; }
    int VisibleColumns() const { return fCharsInWindow; }
    int VisibleRows() const { return fLinesInWindow; }
    virtual void SizeOrFontChanged(bool fontChanged);
    // The control's gutter: whether it shows line numbers, and its width to
    // be recomputed (font, line count).
    virtual bool GutterShowsLineNumbers() const { return false; }
    virtual void GutterChanged() {}
    // eoDropFiles changed: the control accepts or refuses dropped files.
    virtual void DropFilesOptionChanged() {}

    // ---- properties
    TVeEditorOptions Options() const { return fOptions; }
    virtual void SetOptions(TVeEditorOptions value);
    bool HasOption(TVeEditorOption option) const { return (fOptions & option) != 0; }
    // A frozen text is also read-only.
    virtual bool GetReadOnly() const { return fReadOnly || fLines->Frozen(); }
    bool ReadOnly() const { return GetReadOnly(); }
    virtual void SetReadOnly(bool value);
    // While a full-window view shows the text, nothing changes it, whoever
    // asks: the buffer refuses every change (TVeEditStringList::SetFrozen),
    // and the editor's own ways of changing it do nothing.
    void SetTextFrozen(bool value);
    bool TextFrozen() const { return fLines->Frozen(); }
    bool InsertMode() const { return fInserting; }
    void SetInsertMode(bool value);
    TVeEditCaretType InsertCaret() const { return fInsertCaret; }
    void SetInsertCaret(TVeEditCaretType value);
    TVeEditCaretType OverwriteCaret() const { return fOverwriteCaret; }
    void SetOverwriteCaret(TVeEditCaretType value);
    int MaxScrollWidth() const { return fMaxScrollWidth; }
    void SetMaxScrollWidth(int value);
    int MaxUndo() const { return fUndoList->MaxUndoActions(); }
    void SetMaxUndo(int value);
    int TabWidth() const { return fTabWidth; }
    void SetTabWidth(int value);
    int RightEdge() const { return fRightEdge; }
    void SetRightEdge(int value);
    TColor RightEdgeColor() const { return fRightEdgeColor; }
    void SetRightEdgeColor(TColor value);
    TColor ActiveLineColor() const { return fActiveLineColor; }
    void SetActiveLineColor(TColor value);
    bool HideSelection() const { return fHideSelection; }
    void SetHideSelection(bool value);
    TScrollStyle ScrollBars() const { return fScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TScrollHintFormat ScrollHintFormat() const { return fScrollHintFormat; }
    void SetScrollHintFormat(TScrollHintFormat value) { fScrollHintFormat = value; }
    bool WantReturns() const { return fWantReturns; }
    void SetWantReturns(bool value) { fWantReturns = value; }
    bool WantTabs() const { return fWantTabs; }
    void SetWantTabs(bool value) { fWantTabs = value; }
    bool AlwaysShowCaret() const { return fAlwaysShowCaret; }
    void SetAlwaysShowCaret(bool value);
    // Word wrap: each line shows as rows no wider than the text area.
    bool WordWrap() const { return fWordWrapPlugin != nullptr; }
    virtual void SetWordWrap(bool value);
    TVeWordWrapPlugin *WordWrapPlugin() const { return fWordWrapPlugin.get(); }

    // ---- paint lock and status
    void IncPaintLock() { ++fPaintLock; }
    void DecPaintLock();
    void BeginUpdate() { IncPaintLock(); }
    void EndUpdate() { DecPaintLock(); }
    int PaintLock() const { return fPaintLock; }
    // Around a step of many changes (the replay of an undo or redo step): the
    // view hears of it once, when the outermost batch ends. Meanwhile the
    // rectangles to repaint are united into one, a scroll is no pixel move
    // but part of that repaint, the caret is brought into view once (where
    // the step leaves it), its column for vertical moves taken once, and
    // OnChange fires once. Nests.
    void BeginViewBatch() { ++fViewBatch; }
    void EndViewBatch();
    // Inside long work under a pulse (TVeSavePulse) whose beat is due: hands
    // the view what the batch changed so far and lets the pulse run, so that
    // the window repaints the text as the work has left it so far.
    void ViewBatchBeat();
    void StatusChanged(TVeStatusChanges changes);
    TVeStatusChanges PendingStatusChanges() const { return fStatusChanges; }
    virtual void DoOnStatusChange(TVeStatusChanges changes);
    virtual void DoChange();
    bool Modified() const { return fModified; }
    void SetModified(bool value);
    void UpdateModifiedStatus();

    // ---- undo frame
    void BeginUndoBlock() { fUndoList->BeginBlock(); }
    void EndUndoBlock() { fUndoList->EndBlock(); }
    void LockUndo();
    void UnlockUndo();
    void ClearUndo();
    void ClearAll();
    bool CanUndo() const { return !ReadOnly() && fUndoList->CanUndo(); }
    bool CanRedo() const { return !ReadOnly() && fRedoList->CanUndo(); }

    // ---- repainting
    // Client rectangle; united into the pending rectangle while lines change.
    virtual void InvalidateRect(const QRect &rect);
    void InvalidateAll();
    void InvalidateLine(int line);
    // 1-based lines; -1, -1 is the whole text area (gutter).
    void InvalidateLines(int firstLine, int lastLine);
    void InvalidateGutterLines(int firstLine, int lastLine);
    void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
    void InvalidateSelection();
    void InvalidateGutterLine(int line) { InvalidateGutterLines(line, line); }
    bool LinesChangingNow() const { return fLinesChanging; }

    // ---- rows (word wrap maps lines to several rows; VeEditCoreWordWrap.cpp)
    int LineToRow(int line) const;
    int RowToLine(int row) const;
    int DisplayLineCount() const;
    // The length of a 1-based row with word wrap; 0 for a row beyond the rows.
    int RowLength(int row) const;
    // Moves the caret to a display position; with word wrap a column past the
    // end of a wrapped row keeps the caret at that row's end.
    void SetInternalDisplayXY(const TDisplayCoord &pos);
    // The caret stands at the end of a wrapped row, not at the next one's start.
    bool CaretAtEdgeOfRow() const { return fCaretAtEdgeOfRow; }

    // ---- coordinates
    TDisplayCoord BufferToDisplayPos(const TBufferCoord &p) const;
    TBufferCoord DisplayToBufferPos(const TDisplayCoord &p) const;
    TDisplayCoord PixelsToRowColumn(int x, int y) const;
    TDisplayCoord PixelsToNearestRowColumn(int x, int y) const;
    QPoint RowColumnToPixels(const TDisplayCoord &rowCol) const;
    // Unsaturated client x of a column, y of a row.
    std::int64_t ColumnToX(std::int64_t column) const { return (column - 1) * fCellWidth + fTextOffset; }
    std::int64_t RowToY(std::int64_t row) const { return (row - fTopLine) * std::int64_t(fRowHeight); }
    TDisplayCoord DisplayXY() const { return GetDisplayXY(); }
    TDisplayCoord GetDisplayXY() const;
    int DisplayX() const { return GetDisplayXY().Column; }
    int DisplayY() const { return GetDisplayXY().Row; }
    bool CaretInView() const;
    bool IsPointInSelection(const TBufferCoord &value) const;
    // The cell layout of a line (0-based index), cached for the last line asked.
    const TVeCellLayout &LineLayout(int index) const;

    // ---- caret
    int CaretX() const { return fCaretX; }
    int CaretY() const { return fCaretY; }
    TBufferCoord CaretXY() const { return TBufferCoord{fCaretX, fCaretY}; }
    TBufferCoord GetCaretXY() const { return CaretXY(); }
    void SetCaretX(int value);
    void SetCaretY(int value);
    // Moves the caret and collapses the selection onto it.
    virtual void SetCaretXY(const TBufferCoord &value);
    // Moves the caret, scrolling it into view, and leaves the selection alone.
    virtual void InternalSetCaretXY(const TBufferCoord &value);
    void InternalSetCaretX(int value);
    void InternalSetCaretY(int value);
    // The one place where the caret moves.
    virtual void SetCaretXYEx(bool callEnsureCursorPos, TBufferCoord value);
    void UpdateLastCaretX();
    int LastCaretX() const { return fLastCaretX; }
    void InitializeCaret();
    void UpdateCaret();
    void ShowCaret();
    void HideCaret();
    bool CaretShown() const { return fCaretShown; }
    // Caret rectangle size and its offset from the cell's corner.
    QSize CaretSize() const { return fCaretSize; }
    QPoint CaretOffset() const { return fCaretOffset; }

    // ---- scrolling
    int TopLine() const { return fTopLine; }
    virtual void SetTopLine(int value);
    int LeftChar() const { return fLeftChar; }
    virtual void SetLeftChar(int value);
    void EnsureCursorPosVisible() { EnsureCursorPosVisibleEx(false); }
    void EnsureCursorPosVisibleEx(bool forceToMiddle);
    void UpdateScrollBars();
    // What UpdateScrollBars gives the bar.
    TVeScrollBarInfo ComputeScrollBar(TScrollBarKind kind) const;
    // The mouse wheel; always handled.
    bool DoMouseWheel(TShiftState shift, int wheelDelta);
    // A scroll-bar action (line, page, thumb, ends) with the thumb position.
    void HandleScroll(TScrollBarKind kind, TVeScrollCode code, int pos);
    // The vertical scroll hint's text for the current TopLine.
    QString ScrollHintText() const;

    // ---- selection
    TBufferCoord BlockBegin() const;
    TBufferCoord BlockEnd() const;
    TBufferCoord GetBlockBegin() const { return BlockBegin(); }
    TBufferCoord GetBlockEnd() const { return BlockEnd(); }
    // The raw anchor and end.
    TBufferCoord RawBlockBegin() const { return fBlockBegin; }
    TBufferCoord RawBlockEnd() const { return fBlockEnd; }
    void SetBlockBegin(TBufferCoord value);
    void SetBlockEnd(TBufferCoord value);
    bool SelAvail() const;
    bool GetSelAvail() const { return SelAvail(); }
    TVeSelectionMode SelectionMode() const { return fSelectionMode; }
    void SetSelectionMode(TVeSelectionMode value);
    TVeSelectionMode ActiveSelectionMode() const { return fActiveSelectionMode; }
    void SetActiveSelectionMode(TVeSelectionMode value);
    void MoveCaretAndSelection(const TBufferCoord &ptBefore, const TBufferCoord &ptAfter, bool selectionCommand);
    void SetCaretAndSelection(const TBufferCoord &ptCaret, const TBufferCoord &ptBefore, const TBufferCoord &ptAfter);
    void MoveCaretHorz(int dx, bool selectionCommand);
    void MoveCaretVert(int dy, bool selectionCommand);
    void DoHomeKey(bool selection);
    void SelectAll();
    void DoEndKey(bool selection);

    // ---- buffer notifications and ranges
    virtual void LinesChanging();
    virtual void LinesChanged();
    void ListCleared();
    void ListDeleted(int index, int count);
    void ListInserted(int index, int count);
    void ListPutted(int index, int count);
    // Rescans from the 0-based line until a stored range is unchanged; the
    // index of the last line scanned. It never goes past RangesScannedTo (the
    // lines beyond are scanned later), and in a long text it stops some way
    // below the visible lines and leaves the rest to idle time.
    int ScanFrom(int index);
    // Rescans after `count` lines from the 0-based index changed at once: each
    // of them as ScanFrom would, but in a long text the ones well below the
    // visible lines are left to idle time. The index of the last line scanned.
    int ScanPutLines(int index, int count);
    // Scans every line now.
    void ScanRanges();
    // The stored ranges of the 0-based lines [0, RangesScannedTo()) are those
    // a full scan gives; the ones beyond are not to be trusted (not scanned
    // yet, or left behind by an edit above them).
    int RangesScannedTo() const { return fScannedTo; }
    bool RangesPending() const { return fHighlighter && fScannedTo < fLines->GetCount(); }
    // Ranges to scan or rows to wrap (word wrap) are left for idle time.
    bool IdleWorkPending() const;
    // Scans so that at least the first lineCount lines hold valid ranges:
    // painting, attribute lookups and jumps call it for what they need.
    void EnsureRangesScanned(int lineCount);
    // What painting the 1-based lines firstLine..lastLine starts each line
    // from. False: the stored ranges, scanned now where they were not yet.
    // True while the colouring has not got there (the threads are far from
    // those lines, or a slice's scan did not reach them): `states` holds
    // the state before each line from firstLine on, scanned from a restart
    // point a little above it in the likeliest state, and the text is
    // repainted once the real ranges are in.
    bool PaintStartStates(int firstLine, int lastLine, std::vector<TVeRange> &states);
    // Whether a lookup on the 1-based line answers from such provisional
    // states now (the colouring is still far from it).
    bool RangeProvisionalAt(int line);
    // One slice of idle-time scanning, of about budgetMs milliseconds (at
    // least one line); true while lines remain.
    bool ScanRangesSlice(int budgetMs);
    // One slice of idle-time measuring of line widths for the horizontal
    // scrolling; true while lines remain.
    bool MeasureWidthsSlice(int budgetMs);
    // Whether a thread is measuring the lines of the loaded text.
    bool LineWidthWorkerRunning() const { return bool(fWidthWorker); }
    // Called on that thread before each piece of the text (tests hold it there).
    static void SetLineWidthWorkerHook(TVeLineWidthWorker::THook beforePiece);
    // One idle-time slice of word wrapping; the text area keeps showing the
    // same text while rows above it are added.
    void WrapSliceKeepingView(int budgetMs);
    // A text of at least this many lines (or loaded with at least
    // kLazyScanUnitsPerLine times as many characters: a few long lines) is
    // scanned (and wrapped) lazily: a new highlighter or a loaded text scans only what is
    // shown, the rest follows in idle time slices; a rescan after an edit
    // stops some way below the visible lines. Below it every scan runs to
    // its end at once. 0: always lazily.
    int LazyScanLines() const { return fLazyScanLines; }
    // Whether a text of this many lines (with the loaded length of this
    // one) is a long text: scanned, and wrapped, lazily.
    bool LongText(int lineCount) const
    {
        return lineCount >= fLazyScanLines ||
               fLines->LoadedUnits() >= qsizetype(fLazyScanLines) * kLazyScanUnitsPerLine;
    }
    void SetLazyScanLines(int value) { fLazyScanLines = std::max(0, value); }
    static constexpr int kDefaultLazyScanLines = 20000;
    static constexpr qsizetype kLazyScanUnitsPerLine = 100;
    // Makes a highlighter that scans exactly like the given one (for threads
    // that scan a loaded text from the moment it is there); null when it has
    // none such. One for the program, set by whoever owns the highlighters.
    using THighlighterCopier = std::function<std::unique_ptr<TVeEditHighlighter>(const TVeEditHighlighter &)>;
    static void SetHighlighterCopier(THighlighterCopier copier);
    // A step that may change many lines (an undo, a redo, a block indent or
    // unindent, whichever way it is asked for: a menu, a key of the window,
    // the editor's own key, Tab on a selection) runs whole through this door:
    // the program's door for long work, under which the window paints and
    // timers run while the lines are made and what else arrives waits until
    // the step is done. One for the program, set by whoever runs long work;
    // none: the step runs at once.
    using TLongStepDoor = std::function<void(const std::function<void()> &step)>;
    static void SetLongStepDoor(TLongStepDoor door);
    // Whether threads are scanning the loaded text (their ranges are taken as
    // they come, and a jump waits for them instead of scanning itself).
    bool RangeWorkerRunning() const { return bool(fRangeWorker); }
    // Whether the colouring threads have all ended (their ranges may still
    // wait to be taken).
    bool RangeWorkerFinished() const;
    // The threads it runs: one fewer than the processors the program may use.
    int RangeWorkerThreads() const;
    // The number of those threads; 0: the machine's cores less one.
    void SetRangeScanThreads(int value) { fRangeScanThreads = std::max(0, value); }
    bool GetHighlighterAttriAtRowCol(const TBufferCoord &pos, QString &token, TVeHighlighterAttributes *&attri);
    bool GetHighlighterAttriAtRowColEx(const TBufferCoord &pos, QString &token, int &tokenType, int &start,
                                       TVeHighlighterAttributes *&attri);
    void DoLinesInserted(int firstLine, int count);
    void DoLinesDeleted(int firstLine, int count);
    // Stores a 0-based line, cutting trailing blanks with eoTrimTrailingSpaces.
    void ProperSetLine(int index, const QString &text);
    // The text as the 0-based line will be stored: with eoTrimTrailingSpaces
    // without its trailing blanks, which are kept for the undo list.
    QString TrimForStore(int index, const QString &text);
    // Inserts lines at a 0-based index, each trimmed as TrimForStore does, in
    // one change of the buffer (the views are trimmed in place).
    void InsertStoredLines(int index, std::span<QStringView> texts);
    // Records the blanks cut since the last call as deletions of their own,
    // in the step of the newest undo item: undo gives them back, redo cuts
    // them again. Called after the item that describes the edit that left them.
    void RecordTrimmedBlanks();

    // ---- marks and bookmarks
    void SetBookMark(int bookMark, int x, int y);
    void ClearBookMark(int bookMark);
    virtual void GotoBookMark(int bookMark);
    virtual void GotoLineAndCenter(int line);
    virtual void DoOnPlaceMark(std::unique_ptr<TVeEditMark> &mark);
    virtual void DoOnClearBookmark(TVeEditMark *mark);
    // Bookmark keys work (BookMarkOptions.EnableKeys of the control).
    virtual bool BookmarkKeysEnabled() const { return true; }
    // The control has a bookmark image list (new bookmarks use it).
    virtual bool HasBookmarkImages() const { return false; }

    // ---- commands and keys
    virtual void CommandProcessor(TVeEditorCommand command, QChar aChar, const TVeCommandData &data = {});
    virtual void ExecuteCommand(TVeEditorCommand command, QChar aChar, const TVeCommandData &data);
    virtual void DoOnProcessCommand(TVeEditorCommand &command, QChar &aChar, const TVeCommandData &data);
    virtual void DoOnCommandProcessed(TVeEditorCommand &command, QChar &aChar, const TVeCommandData &data);
    virtual void NotifyHookedCommandHandlers(bool afterProcessing, TVeEditorCommand &command, QChar &aChar,
                                             const TVeCommandData &data);
    void RegisterCommandHandler(const THookedCommandEvent &handler, void *handlerData);
    void UnregisterCommandHandler(const THookedCommandEvent &handler);
    int FindHookedCmdEvent(const THookedCommandEvent &handler) const;
    int GetHookedCommandHandlersCount() const { return int(fHookedCommandHandlers.size()); }
    // A key stroke: the key-down chain, then the keystroke table.
    void KeyDown(TVirtualKey &key, TShiftState shift);
    // A typed character.
    virtual void KeyPressW(QChar &key);
    TVeEditorCommand TranslateKeyCode(TVirtualKey code, TShiftState shift, TVeCommandData &data);
    void AddKeyDownHandler(TVeKeyDownHandler handler) { fKbdHandler->AddKeyDownHandler(std::move(handler)); }
    void RemoveKeyDownHandler(const TVeKeyDownHandler &h) { fKbdHandler->RemoveKeyDownHandler(h); }
    void AddKeyPressHandler(TVeKeyPressHandler handler) { fKbdHandler->AddKeyPressHandler(std::move(handler)); }
    void RemoveKeyPressHandler(const TVeKeyPressHandler &h) { fKbdHandler->RemoveKeyPressHandler(h); }
    void AddMouseDownHandler(TVeMouseDownHandler handler) { fKbdHandler->AddMouseDownHandler(std::move(handler)); }
    void RemoveMouseDownHandler(const TVeMouseDownHandler &h) { fKbdHandler->RemoveMouseDownHandler(h); }
    void AddFocusControl(QObject *control);
    void RemoveFocusControl(QObject *control);
    // The focus controls still alive, oldest first.
    std::vector<QObject *> FocusControls() const;

    // ---- key pipeline (VeEditCoreKeys.cpp)
    // A released key: Alt-code entry on the numeric keypad.
    void KeyUp(TVirtualKey &key, TShiftState shift);
    // A character from the window system: OnKeyPress, then KeyPressW, unless
    // an Alt code already delivered it.
    void DoKeyPressW(QChar key);
    // The text-changing, clipboard, undo, indentation, case and bracket
    // commands of ExecuteCommand.
    void ExecuteEditCommand(TVeEditorCommand command, QChar aChar, const TVeCommandData &data);

    // ---- word boundaries and character indexes (VeEditCoreDispatch.cpp)
    virtual bool IsWordBreakChar(QChar aChar) const;
    virtual bool IsIdentChar(QChar aChar) const;
    virtual bool IsWhiteChar(QChar aChar) const;
    // The editor's own extra word-break and identifier characters (used
    // without a highlighter).
    QString AdditionalWordBreakChars() const { return fAdditionalWordBreakChars; }
    void SetAdditionalWordBreakChars(const QString &value);
    QString AdditionalIdentChars() const { return fAdditionalIdentChars; }
    void SetAdditionalIdentChars(const QString &value);
    virtual TBufferCoord WordStartEx(const TBufferCoord &xy) const;
    virtual TBufferCoord WordEndEx(const TBufferCoord &xy) const;
    virtual TBufferCoord NextWordPosEx(const TBufferCoord &xy) const;
    virtual TBufferCoord PrevWordPosEx(const TBufferCoord &xy) const;
    TBufferCoord WordStart() const { return WordStartEx(CaretXY()); }
    TBufferCoord WordEnd() const { return WordEndEx(CaretXY()); }
    TBufferCoord NextWordPos() const { return NextWordPosEx(CaretXY()); }
    TBufferCoord PrevWordPos() const { return PrevWordPosEx(CaretXY()); }
    // Line breaks count two characters, whatever the file's style.
    std::int64_t RowColToCharIndex(const TBufferCoord &rowCol) const;
    TBufferCoord CharIndexToRowCol(std::int64_t index) const;
    std::int64_t SelStart() const;
    void SetSelStart(std::int64_t value);
    std::int64_t SelLength() const;
    void SetSelLength(std::int64_t value);
    void SetSelWord() { SetWordBlock(CaretXY()); }

    // ---- selection, insertion and deletion (VeEditCoreSelection.cpp)
    // The selection spans lines outside column mode (Tab indents it).
    bool GetSelTabBlock() const;
    // The selection is exactly whole lines up to the caret line's end.
    bool GetSelTabLine() const;
    QString SelText() const { return GetSelText(); }
    QString GetSelText() const;
    // Replaces the selection as one undo step.
    void SetSelText(const QString &value) { SetSelTextExternal(value); }
    void SetSelTextExternal(const QString &value);
    // Gives the lines new text where they differ, as one undo step; the line
    // count must stay. Lines, marks, the caret, the selection and the view
    // stay where they are, and undo gives the caret and selection back as
    // they were. Returns whether anything changed.
    bool ReplaceLinesInPlace(const QStringList &lines);
    // Replaces the selection (or inserts at the caret) in the active mode; a
    // column insertion records its own pieces.
    void SetSelTextPrimitive(const QString &value);
    void SetSelTextPrimitiveEx(TVeSelectionMode mode, QStringView value, bool addToUndoList);
    // The word around the caret; the selection is left alone.
    QString WordAtCursor() const { return GetWordAtCursor(); }
    QString GetWordAtCursor() const;
    void ClearSelection();
    // The text between two positions in a mode. Exact: what a deletion of the
    // range removes (no column filling); otherwise the selection's text as
    // copied.
    QString GetTextRange(const TBufferCoord &anchor, const TBufferCoord &end, TVeSelectionMode mode,
                         bool exact) const;

    // ---- clipboard (VeEditCoreClipboard.cpp)
    void DoCopyToClipboard(const QString &text);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool CanPaste() const { return GetCanPaste(); }
    bool GetCanPaste() const;
    // The block format: the mode byte, the text in the ANSI code page, a zero.
    static QByteArray MakeBlockData(TVeSelectionMode mode, const QString &text);
    // The mode a block names; the fallback for a block that is empty or names
    // no mode.
    static TVeSelectionMode BlockDataMode(const QByteArray &block, TVeSelectionMode fallback);

    // ---- undo and redo (VeEditCoreUndo.cpp)
    void Undo();
    void Redo();
    // Inserts text as a column block between the two positions.
    void InsertBlock(const TBufferCoord &blockBegin, const TBufferCoord &blockEnd, QStringView text,
                     bool addToUndoList);

    // ---- text-editing commands (VeEditCoreEditing.cpp)
    static QString TrimTrailingSpaces(const QString &text);
    // The leading blanks Return indents by: none without Auto Indent; a tab
    // counts as a tab step when asked.
    int LeftSpacesEx(QStringView line, bool wantTabs) const;
    // Every leading blank, one each, whatever the options: the indentation
    // levels Backspace steps back through.
    static int LeftSpaces(QStringView line);
    QString GetLeftSpacing(int charCount, bool wantTabs) const;

    // ---- indentation, case and brackets (VeEditCoreIndent.cpp, VeEditCoreCase.cpp)
    void DoTabKey();
    void DoShiftTabKey();
    void DoBlockIndent();
    void DoBlockUnindent();
    // A block indent or unindent as one change of its lines: each line made
    // anew in one pass and all put in one call. Forwards as the step did it
    // (when recording, what it did goes into the shift: an unindent's pieces,
    // the blanks filled and trimmed), or back.
    void ApplyLineShift(TVeLineShift &shift, bool forwards, bool recording);
    std::unique_ptr<TVeLineShift> NewLineShift(TBufferCoord bb, TBufferCoord be, int last, TVeSelectionMode mode,
                                               bool indents) const;
    void AddLineShiftItem(std::unique_ptr<TVeLineShift> shift, TVeChangeReason reason, TVeSelectionMode mode,
                          TBufferCoord bb, TBufferCoord be);
    // Undoes or redoes a block indent or unindent whole, and places its
    // selection once.
    void ReplayLineShift(TVeLineShift &shift, bool redo, TVeSelectionMode mode);
    void DoCaseChange(TVeEditorCommand cmd);
    virtual void FindMatchingBracket();
    virtual TBufferCoord GetMatchingBracket() { return GetMatchingBracketEx(CaretXY()); }
    virtual TBufferCoord GetMatchingBracketEx(const TBufferCoord &aPoint);

    // ---- mouse and drag-and-drop (VeEditCoreMouse.cpp); pixels are client
    // coordinates of the text area's widget.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void DblClick(int x, int y);
    void ComputeCaret(int x, int y);
    void ComputeScroll(int x, int y);
    // A tick of the scroll timer with the mouse position and the modifiers held.
    void ScrollTimerHandler(int x, int y, TShiftState shift);
    void SetWordBlock(TBufferCoord value);
    virtual void DoOnGutterClick(TMouseButton button, int x, int y);
    bool MouseCaptured() const { return fMouseCaptured; }
    bool WaitingForDrag() const { return fWaitForDragging; }
    int ScrollDeltaX() const { return fScrollDeltaX; }
    int ScrollDeltaY() const { return fScrollDeltaY; }
    // A drag of text from source (an editor, or none) over this editor;
    // leaving: the drag left the control. The copy flag: Ctrl is held.
    bool DragOver(TVeEditCore *source, int x, int y, bool leaving, bool copy);
    // A drop of the source's selection. Shift and Ctrl held at the drop.
    // False when nothing was dropped.
    bool DragDrop(TVeEditCore *source, int x, int y, TShiftState shift);
    void DragCanceled();
    // This editor is the source of a running drag (DragDrop reads it).
    bool Dragging() const { return fDragging; }
    void SetDragging(bool value) { fDragging = value; }
    // The gutter width of one bookmark (BookMarkOptions.XOffset of the control).
    virtual int BookmarkXOffset() const { return 12; }
    // The control has a popup menu (a right-button release leaves it to the menu).
    virtual bool HasPopupMenu() const { return false; }

    // ---- search and replace (VeEditCoreSearch.cpp)
    // The engine is shared: the editor forgets one that is destroyed.
    TVeEditSearchCustom *SearchEngine() const { return fSearchEngine.data(); }
    void SetSearchEngine(TVeEditSearchCustom *value) { fSearchEngine = value; }
    // Finds (and replaces) search from the caret, in the selection or in the
    // whole text; the number of matches handled, skipped ones included. A
    // replace-all without prompting is one undo step. Raises EVeEditError
    // without an engine and passes on the engine's errors.
    int SearchReplace(const QString &search, const QString &replace, TVeSearchOptions options);
    // The answer to the replace prompt: raCancel when nobody answers.
    virtual TVeReplaceAction DoOnReplaceText(const QString &search, const QString &replace, int line, int column);
    // A walk that runs longer than delay ms reports to OnSearchProgress, then
    // at most every interval ms (0 and 0: before every line and after every match).
    void SetSearchProgressTiming(int delayMs, int intervalMs);
    // The last SearchReplace was stopped through OnSearchProgress.
    bool SearchCancelled() const { return fSearchCancelled; }

    // ---- auto-correction (VeEditCoreAutoCorrect.cpp)
    // What an auto-correction component attaches to; it lives as long as the
    // editor, whose end it reports to the component.
    TVeAutoCorrectTarget *AutoCorrectTarget();

    // ---- events
    using TReplaceTextEvent = std::function<void(TVeEditCore *sender, const QString &search, const QString &replace,
                                                 int line, int column, TVeReplaceAction &action)>;
    TReplaceTextEvent OnReplaceText;
    // A long search or replace: done of total lines of its range are walked;
    // setting cancel stops the walk where it is (what was replaced stays
    // replaced, as one undo step for a replace-all). A walk that reported
    // progress reports done = total once it has ended, in any way.
    using TSearchProgressEvent = std::function<void(TVeEditCore *sender, int done, int total, bool &cancel)>;
    TSearchProgressEvent OnSearchProgress;
    TNotifyEvent OnChange;
    TStatusChangeEvent OnStatusChange;
    TPlaceMarkEvent OnPlaceBookmark;
    TClearMarkEvent OnClearBookmark;
    TProcessCommandEvent OnProcessCommand;
    TProcessCommandEvent OnProcessUserCommand;
    TProcessCommandEvent OnCommandProcessed;
    TScrollEvent OnScroll;
    TContextHelpEvent OnContextHelp;
    TKeyPressEvent OnKeyPress;
    // A click in the gutter: button, pixel, line and the mark clicked (or none).
    std::function<void(TVeEditCore *sender, TMouseButton button, int x, int y, int line, TVeEditMark *mark)>
        OnGutterClick;

protected:
    bool HandleAllocated() const { return fView && fView->ViewHandleAllocated(); }
    bool ViewVisible() const { return fView && fView->ViewVisible(); }
    bool Focused() const { return fView && fView->ViewFocused(); }
    void DoOnPaintTransient(TTransientType transientType);
    // Around an operation that moves the caret many times (a replace-all, an
    // undo step): the transient drawing goes once before it and comes once
    // after it, not at every caret move in between.
    void BeginTransientOperation();
    void EndTransientOperation();
    void UndoRedoAdded(TVeEditUndoList *sender);
    void MarkListChange();
    void UpdateTextOffset();
    void ComputeVisibleArea();
    // The buffer char at the start of the caret's row and the one at its end
    // (word wrap); whether the caret is on its line's last row.
    int FirstCharInRow() const;
    int LastCharInRow() const;
    bool CaretInLastRow() const;
    // The largest character index allowed on a line for the caret and the selection.
    void ClampToText(TBufferCoord &value, bool normalMode) const;
    // The columns the horizontal scrolling covers when the caret may pass the
    // line ends: MaxScrollWidth, or the widest line known and the column
    // after it where that is wider, so that every column of every line is
    // reached. Lines are measured as they change (a few at a time) and as
    // the caret reaches them; many lines at once (a loaded text) are
    // measured in idle-time slices.
    int ScrollWidth() const;
    void NoteLineWidth(std::int64_t columns);
    void NoteLineWidths(int index, int count);
    // The lines [fWidthsFrom, fWidthsTo) wait to be measured.
    bool WidthsPending() const { return fWidthsFrom < fWidthsTo; }
    // Those, or the lines of a thread measuring the loaded text.
    bool LineWidthsPending() const { return WidthsPending() || fWidthWorker; }
    void WidthsInserted(int index, int count);
    void WidthsDeleted(int index, int count);
    // The largest character index the caret and the selection reach on a
    // line when they may pass its end.
    std::int64_t PastEndLimit(int line) const;
    void InvalidateRowSpan(int firstRow, int lastRow, bool gutter);

    // ---- editing internals
    // Length of a 1-based line; 0 outside the lines.
    int LineLength(int line) const;
    // Pulls the selection's ends into the text before it is replaced: a normal
    // selection ends at most just after its lines' ends.
    void ClampSelectionToText();
    // The selection as an undo item records it: the exact text a deletion removes.
    QString SelTextForUndo() const { return GetTextRange(fBlockBegin, fBlockEnd, fActiveSelectionMode, true); }
    // Removes the text between two positions in a mode; the caret goes to the start.
    void DeleteRange(const TBufferCoord &anchor, const TBufferCoord &end, TVeSelectionMode mode);
    // Inserts text at the caret in a mode.
    void InsertAtCaret(TVeSelectionMode mode, QStringView text, bool addToUndoList);
    // Records the blanks that an insertion at pos (beyond its line's end) adds.
    void RecordPaddingBefore(const TBufferCoord &pos);
    // Deletes the selection, recorded as crDelete; where a replacement goes.
    // Replacing: a text follows, so the line is trimmed only once it is in.
    TBufferCoord DeleteSelectionRecorded(bool replacing);
    // Deletes the selection (already clamped to the text) and records it
    // under reason.
    void DeleteSelectionAs(TVeChangeReason reason);
    // Deletes the selection and records it (crDelete or crDeleteAfterCaret).
    void SetSelectedTextEmpty();
    void ForceCaretX(int x);
    // Delete past the line's end: the text up to end goes (a line break
    // first), then blanks fill from the line's end to the caret.
    void JoinNextLineAtCaret(const QString &deleted, const TBufferCoord &end);
    // The text-editing commands.
    void DoBackspace();
    void DoDeleteChar();
    void DoDeleteToWordOrLineEnd(TVeEditorCommand command);
    void DoDeleteToWordOrLineStart(TVeEditorCommand command);
    void DoDeleteLine();
    void DoLineBreak(TVeEditorCommand command);
    void DoTypeChar(QChar aChar);
    void DoImeStr(const QString &text);
    // Typing with a selection: the text replaces it, in one undo block.
    void TypeOverSelection(const QString &text);
    // Typing on a line beyond the last: empty lines up to the caret's.
    void AddLinesUpToCaret();
    // Typing past the window's right edge moves the view up to 25 columns on.
    void ScrollToTypedCaret();
    // Replays the newest item of `from` and records its mirror on `to`; the
    // kinds that undo and redo replay differently go to UndoItem or RedoItem.
    void ReplayItem(TVeEditUndoList &from, TVeEditUndoList &to, bool redo);
    // Runs step through the door for long steps (SetLongStepDoor) and
    // answers true, unless there is none or a step already runs through it:
    // false, and the caller does its work itself.
    bool ThroughLongStepDoor(const std::function<void()> &step);
    void UndoItem(const TVeEditUndoItem &item);
    void RedoItem(const TVeEditUndoItem &item);
    // Deletes what an insertion's replay overwrites and returns it: the text
    // from start to end, the lines named in line mode; an empty normal range
    // holds nothing.
    QString CutReplacedRange(const TBufferCoord &start, const TBufferCoord &end, TVeSelectionMode mode);
    // An insertion's replay that stays inside one line (a replacement): the
    // text from start to end becomes `text` in one write of the line, and
    // what stood there goes to `removed`. False, with nothing changed, for
    // any other shape (a range over lines or past the line's end, a text
    // with line breaks, a mode other than normal).
    bool ReplaceWithinLine(const TBufferCoord &start, const TBufferCoord &end, TVeSelectionMode mode,
                           QStringView text, QString &removed);
    // Replays one whole step from `from` (onto `to`, whose block number follows
    // it): the items that grouping joins, or a paste from its `opening` marker
    // to its `closing` one. Returns whether the closing marker was replayed.
    bool ReplayStep(TVeEditUndoList &from, TVeEditUndoList &to, TVeChangeReason opening, TVeChangeReason closing,
                    bool redo);
    // A plain split of the caret line; the new line below holds lineBelow.
    // What left the caret line (its part from the caret, and blanks trimmed).
    QString SplitLineAtCaret(const QString &lineBelow);
    // The end of what an insertion at start just put in, and the mode that
    // names it as a range (a line-mode insertion of whole lines stays lines).
    TBufferCoord InsertedRangeEnd(const TBufferCoord &start, TVeSelectionMode mode,
                                  TVeSelectionMode &rangeMode) const;
    // The selection a replay leaves: raw ends in the item's mode.
    void SetReplaySelection(const TBufferCoord &caret, const TBufferCoord &anchor, const TBufferCoord &end,
                            TVeSelectionMode mode);

    QString fAdditionalWordBreakChars;
    QString fAdditionalIdentChars;
    QString fAltCodeDigits;
    bool fSwallowNextChar = false;
    bool fMouseCaptured = false;
    bool fDragging = false;
    bool fWaitForDragging = false;
    bool fDblClicked = false;
    bool fGutterClick = false;
    int fMouseDownX = 0;
    int fMouseDownY = 0;
    int fScrollDeltaX = 0;
    int fScrollDeltaY = 0;
    // The pointer position the scroll timer reads (the last mouse event's).
    QPoint fMousePos;
    TShiftState fMouseShift = 0;

    QObject *fOwner;
    TVeEditView *fView = nullptr;
    TVeEditClipboard *fClipboard = nullptr;
    const TVeCellMetrics *fCellMetrics = nullptr;
    TVeEditHighlighter *fHighlighter = nullptr;

    std::unique_ptr<TVeEditStringList> fLines;
    std::unique_ptr<TVeEditUndoList> fUndoList;
    std::unique_ptr<TVeEditUndoList> fRedoList;
    // Trailing blanks cut and not yet in the undo list (1-based line, kept length).
    struct TTrimmedBlanks {
        int Line;
        int Kept;
        QString Blanks;
    };
    std::vector<TTrimmedBlanks> fTrimmedBlanks;
    // While a step is replayed: the text its last replacement took away, which
    // the mirror records of the same words share.
    QString fReplayRemoved;
    bool fRecordingTrims = false;
    // Above 0 while an edit is described by several items: its cut blanks
    // follow the last of them.
    int fHoldTrims = 0;
    int fTransientOperations = 0;
    // Where the last InsertAtCaret's text ends in the line as it was before
    // trailing blanks were cut (the caret may stand elsewhere).
    TBufferCoord fInsertedEnd{};
    std::unique_ptr<TVeEditKeyStrokes> fKeystrokes;
    std::unique_ptr<TVeEditKbdHandler> fKbdHandler;
    std::unique_ptr<TVeEditMarkList> fMarkList;
    std::array<TVeEditMark *, 10> fBookMarks{};
    std::unique_ptr<TVeWordWrapPlugin> fWordWrapPlugin;

    struct THookedCommandHandlerEntry {
        THookedCommandEvent Event;
        void *Data = nullptr;
        bool Removed = false;
    };
    std::vector<std::shared_ptr<THookedCommandHandlerEntry>> fHookedCommandHandlers;
    std::vector<QPointer<QObject>> fFocusList;

    // View and caret state.
    int fCaretX = 1;
    int fCaretY = 1;
    int fLastCaretX = 1;
    TBufferCoord fBlockBegin{1, 1};
    TBufferCoord fBlockEnd{1, 1};
    TVeSelectionMode fSelectionMode = smNormal;
    TVeSelectionMode fActiveSelectionMode = smNormal;
    int fTopLine = 1;
    int fLeftChar = 1;
    int fCharsInWindow = 0;
    int fLinesInWindow = 0;
    int fCellWidth = 0;
    int fRowHeight = 0;
    int fClientWidth = 0;
    int fClientHeight = 0;
    int fGutterWidth = 0;
    std::int64_t fTextOffset = 2;
    int fPaintLock = 0;
    // The view batch (BeginViewBatch): its depth, the rectangle to repaint at
    // its end, and what else is due then.
    int fViewBatch = 0;
    QRect fBatchRect;
    bool fBatchLinesChanged = false;
    bool fBatchCaretToView = false;
    bool fBatchLastCaretX = false;
    bool fBatchChanged = false;
    TVeStatusChanges fStatusChanges = 0;
    bool fCaretUpdatePending = false;
    bool fScrollBarUpdatePending = false;
    bool fLinesChanging = false;
    bool fIgnoreNextChar = false;
    bool fCaretShown = false;
    mutable bool fCaretAtEdgeOfRow = false;
    QRect fInvalidateRect;
    bool fInserting = true;
    TVeEditCaretType fInsertCaret = ctVerticalLine;
    TVeEditCaretType fOverwriteCaret = ctBlock;
    QSize fCaretSize;
    QPoint fCaretOffset;
    bool fAlwaysShowCaret = false;
    bool fReadOnly = false;
    bool fModified = false;
    int fMouseWheelAccumulator = 0;
    TVeEditorOptions fOptions = VE_DEFAULT_OPTIONS;
    int fMaxScrollWidth = 1024;
    int fWidestLine = 0; // the widest line seen since the text was loaded
    int fWidthsFrom = 0, fWidthsTo = 0; // lines still to measure
    // The thread measuring the lines of the loaded text: it measures the
    // ASCII ones, this thread the others it hands over.
    std::unique_ptr<TVeLineWidthWorker> fWidthWorker;
    TVeLineWidthWorker::TProgress fWidthProgress;
    std::size_t fWidthOthersAt = 0; // the next of fWidthProgress.Others to measure
    // While the text is as loaded (the stamp), fWidthsFrom follows the thread.
    std::uint64_t fWidthStamp = 0;
    // Starts it over the given text, or the text as loaded; false when
    // that cannot be had.
    bool StartLineWidthWorker(std::shared_ptr<const TVeTextSnapshot> text = nullptr);
    void StopLineWidthWorker();
    // The cells changed: a thread still measuring starts anew.
    void LineCellsChanged();
    // Takes what the thread found and measures the lines it handed over, for
    // up to budgetMs; ends it once it is done.
    void FollowLineWidthWorker(int budgetMs);
    // Measures the line in the font (a character not measured yet at a
    // time); false when the time was up before the line was done.
    bool MeasureLineWidth(int line, QString &text, const QElapsedTimer &clock, int budgetMs, int &widest);
    bool MeasureUnmeasured(const QString &text, const QElapsedTimer &clock, int budgetMs);
    int fTabWidth = 8;
    int fRightEdge = 80;
    TColor fRightEdgeColor = clSilver;
    TColor fActiveLineColor = clNone;
    bool fHideSelection = false;
    TScrollStyle fScrollBars = ssBoth;
    TScrollHintFormat fScrollHintFormat = shfTopLineOnly;
    bool fWantReturns = true;
    bool fWantTabs = false;
    TVirtualKey fLastKey = 0;
    TShiftState fLastShiftState = 0;

    // Range scanning (VeEditCoreRangeScan.cpp).
    int fScannedTo = 0;
    int fLazyScanLines = kDefaultLazyScanLines;
    std::unique_ptr<QTimer> fRangeScanTimer;
    std::unique_ptr<TVeRangeScanWorker> fRangeWorker;
    // Whether threads work: idle time then looks now and then.
    bool BackgroundThreads() const;
    int fWorkerValidTo = 0; // lines from here on changed since the worker's snapshot
    std::uint64_t fWorkerStamp = 0;
    int fRangeScanThreads = 0;
    // Lines painted from provisional states end here (0: none); the text is
    // repainted once the scan has passed it.
    int fProvisionalTo = 0;
    // Repaints what was painted from provisional states, once the scan has passed it.
    void RepaintProvisional();
    // Starts the threads over the text as loaded, when a copy of the
    // highlighter can be had and the text is long.
    void StartRangeWorker();
    void StopRangeWorker();
    // Takes the worker's confirmed ranges from fScannedTo on, below
    // lineCount, until budgetMs have passed (all of them when negative).
    // Never waits for the worker.
    void AdoptWorkerRanges(int lineCount, int budgetMs);
    // Takes what the threads have and scans on for a slice's time; true when
    // the first lineCount lines are still beyond the colouring.
    bool RangesFarBehind(int lineCount);
    // The likeliest state at a line not scanned yet.
    TVeRange ProvisionalGuess() const;
    // The states before the 0-based lines [first, end), scanned from a
    // known state or from a restart point a little above in the guess.
    void ProvisionalStates(int first, int end, std::vector<TVeRange> &states);
    // Sets the highlighter to the state before the 0-based line: the real
    // one, or a provisional one far beyond the colouring (no wait for it).
    void SetStartStateOf(int index);
    TVeRange fRangeGuess = 0;
    bool fHaveRangeGuess = false;
    // Provisional states of the lines from fGuessFirst on, for the text of fGuessStamp.
    std::vector<TVeRange> fGuessStates;
    int fGuessFirst = 0;
    std::uint64_t fGuessStamp = 0;
    // A change of the text from the 0-based line on.
    void WorkerTextChanged(int index);
    bool LazyScanning() const { return LongText(fLines->GetCount()); }
    // Scans the lines from fScannedTo on, up to (not including) the line
    // `end`, or, with a budget, until budgetMs milliseconds have passed.
    void ScanTail(int end, int budgetMs);
    // Starts (or keeps) the idle-time scanning of the rest, and wrapping.
    void ScheduleRangeScan();
    // The mark after lines were inserted or deleted.
    void RangesInserted(int index, int count);
    void RangesDeleted(int index, int count);

    // The cached layout of one line.
    mutable int fLayoutIndex = -1;
    mutable TVeCellLayout fLayout;
    void DropLayout() const { fLayoutIndex = -1; }
    // The word-break characters changed: the rows are wrapped anew.
    void WordBreaksChanged();
    // Sets one of the editor's own extra word-break or identifier character sets.
    void SetOwnWordChars(QString &chars, const QString &value);

    friend class TVeEditCoreSearchTarget;
    friend class TVeEditCoreAutoCorrectTarget;
    friend class TVeTypingAids;
    // Selects begin..end as a normal block (whatever the selection mode and
    // eoNoSelection say) and puts the caret at caret, scrolling it into view.
    void SelectRange(const TBufferCoord &begin, const TBufferCoord &end, const TBufferCoord &caret);
    QPointer<TVeEditSearchCustom> fSearchEngine;
    int fSearchProgressDelay = 300;
    int fSearchProgressInterval = 40;
    bool fSearchCancelled = false;
    // Last, so that it goes first and components forget the editor while it is whole.
    std::shared_ptr<TVeEditCoreAutoCorrectTarget> fAutoCorrectTarget;
};
