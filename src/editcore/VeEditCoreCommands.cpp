// The command pipeline: key strokes through the keystroke table, typed
// characters, the command processor with the application's events and the
// hooked command handlers, and ExecuteCommand for the commands of the caret,
// scrolling, modes and bookmarks. Text-editing commands beyond typing at the
// caret hook in here as they are added.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------- hooked handlers

void TVeEditCore::RegisterCommandHandler(const THookedCommandEvent &handler, void *handlerData)
{
    // Null handlers and handlers already registered are ignored. Each entry is held by a shared
    // pointer, so a snapshot taken while handlers run keeps it alive.
    if (!handler || FindHookedCmdEvent(handler) >= 0)
        return;
    auto entry = std::make_shared<THookedCommandHandlerEntry>();
    entry->Event = handler;
    entry->Data = handlerData;
    fHookedCommandHandlers.push_back(std::move(entry));
}

void TVeEditCore::UnregisterCommandHandler(const THookedCommandEvent &handler)
{
    for (auto it = fHookedCommandHandlers.begin(); it != fHookedCommandHandlers.end(); ++it) {
        if ((*it)->Event == handler) {
            (*it)->Removed = true;
            fHookedCommandHandlers.erase(it);
            return;
        }
    }
}

int TVeEditCore::FindHookedCmdEvent(const THookedCommandEvent &handler) const
{
    // Searches from the last entry down and returns the index, or -1 when the handler is not
    // registered.
    for (int i = int(fHookedCommandHandlers.size()) - 1; i >= 0; --i)
        if (fHookedCommandHandlers[std::size_t(i)]->Event == handler)
            return i;
    return -1;
}

// Every live handler runs in registration order and shares one handled flag. If any handler sets
// the flag, the command becomes ecNone only after all handlers have run. Handlers can also change
// command and aChar through their references.
void TVeEditCore::NotifyHookedCommandHandlers(bool afterProcessing, TVeEditorCommand &command, QChar &aChar,
                                              const TVeCommandData &data)
{
    bool handled = false;
    // A snapshot: handlers may register or unregister handlers while they run.
    const auto snapshot = fHookedCommandHandlers;
    for (const auto &entry : snapshot) {
        if (entry->Removed)
            continue;
        entry->Event(this, afterProcessing, handled, command, aChar, data, entry->Data);
    }
    if (handled)
        command = ecNone;
}

// ---------------------------------------------------------------- processing

void TVeEditCore::DoOnProcessCommand(TVeEditorCommand &command, QChar &aChar, const TVeCommandData &data)
{
    // Commands below ecUserFirst go to OnProcessCommand and the others to OnProcessUserCommand.
    // Either event can cancel the command by setting it to ecNone.
    if (command < ecUserFirst) {
        if (OnProcessCommand)
            OnProcessCommand(this, command, aChar, data);
    } else if (OnProcessUserCommand) {
        OnProcessUserCommand(this, command, aChar, data);
    }
}

void TVeEditCore::DoOnCommandProcessed(TVeEditorCommand &command, QChar &aChar, const TVeCommandData &data)
{
    if (OnCommandProcessed)
        OnCommandProcessed(this, command, aChar, data);
}

// The order is: the application event, the hooked handlers before, the built-in action (non-user
// commands only), then the hooked handlers after. RecordTrimmedBlanks and OnCommandProcessed run
// even for a cancelled command. For example, OnProcessCommand setting ecNone skips the handlers
// and ExecuteCommand, but OnCommandProcessed still receives ecNone.
void TVeEditCore::CommandProcessor(TVeEditorCommand command, QChar aChar, const TVeCommandData &data)
{
    DoOnProcessCommand(command, aChar, data);
    if (command != ecNone) {
        NotifyHookedCommandHandlers(false, command, aChar, data);
        if (command != ecNone && command < ecUserFirst)
            ExecuteCommand(command, aChar, data);
        if (command != ecNone)
            NotifyHookedCommandHandlers(true, command, aChar, data);
    }
    RecordTrimmedBlanks();
    DoOnCommandProcessed(command, aChar, data);
}

void TVeEditCore::KeyDown(TVirtualKey &key, TShiftState shift)
{
    // Only the modifier bits take part in the keystroke lookup.
    shift &= ssModifiers;
    fKbdHandler->ExecuteKeyDown(fOwner, key, shift);
    TVeCommandData data;
    const TVeEditorCommand command = TranslateKeyCode(key, shift, data);
    if (command != ecNone) {
        // Clearing the key and setting fIgnoreNextChar stops the character event of the same
        // keystroke from also being typed.
        key = 0;
        fIgnoreNextChar = true;
        CommandProcessor(command, QChar(0), data);
    } else {
        fIgnoreNextChar = false;
    }
}

void TVeEditCore::KeyPressW(QChar &key)
{
    // Swallows exactly one character after a key that was mapped to a command.
    if (fIgnoreNextChar) {
        fIgnoreNextChar = false;
        return;
    }
    fKbdHandler->ExecuteKeyPress(fOwner, key);
    CommandProcessor(ecChar, key);
}

TVeEditorCommand TVeEditCore::TranslateKeyCode(TVirtualKey code, TShiftState shift, TVeCommandData &data)
{
    data = TVeCommandData();
    TVeEditorCommand result = ecNone;
    // A two-key chord of the previous key and this one is tried before the single key.
    int i = fKeystrokes->FindKeycode2(fLastKey, fLastShiftState, code, shift);
    if (i >= 0) {
        result = fKeystrokes->Items(i)->Command();
    } else {
        i = fKeystrokes->FindKeycode(code, shift);
        if (i >= 0)
            result = fKeystrokes->Items(i)->Command();
    }
    // A key that maps to no command and falls in this code range is kept as the possible first key
    // of a chord. Any other key clears it, so a chord needs two consecutive strokes.
    if (result == ecNone && code >= 0x1E && code <= 0x91) {
        fLastKey = code;
        fLastShiftState = shift;
    } else {
        fLastKey = 0;
        fLastShiftState = 0;
    }
    return result;
}

// ---------------------------------------------------------------- caret moves

void TVeEditCore::MoveCaretAndSelection(const TBufferCoord &ptBefore, const TBufferCoord &ptAfter,
                                        bool selectionCommand)
{
    // With group undo, a caret move puts a break in the undo list, so edits before and after the
    // move are not undone together.
    if (HasOption(eoGroupUndo) && fUndoList->CanUndo())
        fUndoList->AddGroupBreak();
    TVePaintLockScope lock(*this);
    if (selectionCommand) {
        // The anchor is set only when there is no selection yet, so extending a selection keeps
        // its first anchor.
        if (!SelAvail())
            SetBlockBegin(ptBefore);
        SetBlockEnd(ptAfter);
    } else {
        SetBlockBegin(ptAfter);
    }
    InternalSetCaretXY(ptAfter);
}

void TVeEditCore::SetCaretAndSelection(const TBufferCoord &ptCaret, const TBufferCoord &ptBefore,
                                       const TBufferCoord &ptAfter)
{
    // Restore puts the active selection mode back on exit, whatever setting the block begin and
    // end did to it.
    const TVeSelectionMode mode = fActiveSelectionMode;
    struct Restore {
        TVeEditCore &edit;
        TVeSelectionMode mode;
        ~Restore() { edit.fActiveSelectionMode = mode; }
    } restore{*this, mode};
    TVePaintLockScope lock(*this);
    InternalSetCaretXY(ptCaret);
    SetBlockBegin(ptBefore);
    SetBlockEnd(ptAfter);
}

void TVeEditCore::MoveCaretHorz(int dx, bool selectionCommand)
{
    // With word wrap, one buffer position can show at the end of a row or at the start of the
    // next; fCaretAtEdgeOfRow picks the end. These two branches switch sides without moving in the
    // buffer.
    if (WordWrap()) {
        // At a row boundary the caret first changes sides: end of the row
        // before, start of the next.
        if (dx > 0 && fCaretAtEdgeOfRow) {
            TVePaintLockScope lock(*this);
            fCaretAtEdgeOfRow = false;
            UpdateLastCaretX();
            fCaretUpdatePending = true;
            return;
        }
        if (dx < 0 && !fCaretAtEdgeOfRow && fCaretX > 1 && DisplayX() == 1 && DisplayY() != LineToRow(fCaretY)) {
            TVePaintLockScope lock(*this);
            fCaretAtEdgeOfRow = true;
            UpdateLastCaretX();
            // Keeps the caret column at most just past the text area.
            if (DisplayX() > fCharsInWindow + 1)
                SetInternalDisplayXY(TDisplayCoord{fCharsInWindow + 1, DisplayY()});
            else
                fCaretUpdatePending = true;
            return;
        }
    }
    const int count = fLines->GetCount();
    const int lineLength = fCaretY <= count ? int(fLines->GetView(fCaretY - 1).size()) : 0;
    TBufferCoord dest = CaretXY();
    // Without eoScrollPastEol, a one-step move wraps: left at column 1 goes to the previous line's
    // end, and right past the end goes to the next line's start. Larger steps are clamped instead.
    if (!HasOption(eoScrollPastEol) && dx == -1 && fCaretX <= 1 && fCaretY > 1) {
        dest = TBufferCoord{int(fLines->GetView(fCaretY - 2).size()) + 1, fCaretY - 1};
    } else if (!HasOption(eoScrollPastEol) && dx == 1 && fCaretX > lineLength && fCaretY < count) {
        dest = TBufferCoord{1, fCaretY + 1};
    } else {
        // 64-bit arithmetic keeps large steps such as page moves from overflowing. The column
        // never drops below 1.
        std::int64_t c = std::max<std::int64_t>(1, std::int64_t(fCaretX) + dx);
        if (dx > 0 && !HasOption(eoScrollPastEol))
            c = std::min<std::int64_t>(c, lineLength + 1);
        // A surrogate pair is one character: the caret never stops inside it.
        if (c >= 2 && c <= lineLength) {
            const QStringView line = fLines->GetView(fCaretY - 1);
            if (line[c - 2].isHighSurrogate() && line[c - 1].isLowSurrogate())
                c += dx > 0 ? 1 : -1;
        }
        dest.Char = VeSaturateToInt(c);
    }
    MoveCaretAndSelection(fBlockBegin, dest, selectionCommand);
    // When a move right lands at column 1 of a continuation row, the caret first shows at the end
    // of the row before; the next move right clears the flag. Past the window, it jumps to the
    // next row's start.
    if (WordWrap() && dx > 0 && fCaretY <= count && fCaretX < int(fLines->GetView(fCaretY - 1).size())) {
        const TDisplayCoord d = DisplayXY();
        if (d.Column == 1 && LineToRow(fCaretY) != d.Row) {
            TVePaintLockScope lock(*this);
            fCaretAtEdgeOfRow = true;
            UpdateLastCaretX();
            fCaretUpdatePending = true;
        } else if (d.Column > fCharsInWindow + 1) {
            InternalSetCaretXY(DisplayToBufferPos(TDisplayCoord{1, d.Row + 1}));
        }
    }
}

void TVeEditCore::MoveCaretVert(int dy, bool selectionCommand)
{
    TDisplayCoord p = DisplayXY();
    const int oldRow = p.Row;
    // Moving down past the text stops at the last display row, or row 1 when there is none. Moving
    // up stops at row 1.
    std::int64_t row = std::int64_t(p.Row) + dy;
    if (dy >= 0) {
        if (RowToLine(VeSaturateToInt(row)) > fLines->GetCount())
            row = std::max(1, DisplayLineCount());
    } else if (row < 1) {
        row = 1;
    }
    p.Row = VeSaturateToInt(row);
    if (p.Row != oldRow && HasOption(eoKeepCaretX))
        p.Column = fLastCaretX;
    const TBufferCoord dest = DisplayToBufferPos(p);
    // The remembered column survives short rows: with 40 remembered, passing a 10-character row
    // and then a 50-character row lands at 40 again.
    const int savedLastCaretX = fLastCaretX;
    {
        TVePaintLockScope lock(*this);
        MoveCaretAndSelection(fBlockBegin, dest, selectionCommand);
        if (WordWrap()) {
            // A row shorter than the column leaves the caret at its end.
            const TDisplayCoord d = BufferToDisplayPos(dest);
            // A destination shown at column 1 of a row other than the target means the target row
            // was shorter than the column, so the caret is placed at that row's end.
            fCaretAtEdgeOfRow = d.Column == 1 && d.Row != p.Row;
            fCaretUpdatePending = true;
        }
    }
    fLastCaretX = savedLastCaretX;
}

void TVeEditCore::DoHomeKey(bool selection)
{
    int newChar = 1;
    // Enhanced Home applies only on the first row of a line. With word wrap, the indent scan stops
    // inside that row.
    if (HasOption(eoEnhanceHomeKey) && fCaretY <= fLines->GetCount() && LineToRow(fCaretY) == DisplayY()) {
        const QStringView s = fLines->GetView(fCaretY - 1);
        const qsizetype limit = WordWrap() ? std::min<qsizetype>(s.size(), LastCharInRow() - 1) : s.size();
        int f = 0;
        while (f < limit && (s[f] == u' ' || s[f] == u'\t'))
            ++f;
        const int n = fCaretX - 1;
        // Toggles between the indent and column 1. For example, with "    x" (f=4), column 8 goes
        // to 5, column 5 goes to 1, and column 1 goes to 5.
        newChar = (n > f || n == 0) ? f + 1 : 1;
    }
    if (!WordWrap()) {
        MoveCaretAndSelection(CaretXY(), TBufferCoord{newChar, fCaretY}, selection);
        return;
    }
    // On the caret's own row.
    const int column = BufferToDisplayPos(TBufferCoord{newChar, fCaretY}).Column;
    MoveCaretAndSelection(CaretXY(), DisplayToBufferPos(TDisplayCoord{column, DisplayY()}), selection);
}

void TVeEditCore::DoEndKey(bool selection)
{
    const QStringView t = fCaretY <= fLines->GetCount() ? fLines->GetView(fCaretY - 1) : QStringView();
    int newChar = int(t.size()) + 1;
    const bool enhanced = HasOption(eoEnhanceEndKey) && CaretInLastRow();
    if (enhanced) {
        const int floor = WordWrap() ? std::max(0, FirstCharInRow() - 1) : 0;
        int last = int(t.size());
        while (last > floor && (t[last - 1] == u' ' || t[last - 1] == u'\t'))
            --last;
        // Toggles between the end of the text and the line's end. For example, with "ab  "
        // (last=2), column 3 goes to 5 and any other column goes to 3. The floor keeps the scan
        // inside the current row.
        newChar = fCaretX - 1 == last ? int(t.size()) + 1 : last + 1;
    }
    if (!WordWrap()) {
        MoveCaretAndSelection(CaretXY(), TBufferCoord{newChar, fCaretY}, selection);
        return;
    }
    // On the caret's own row, at most just past the text area.
    const int row = DisplayY();
    int column = enhanced ? BufferToDisplayPos(TBufferCoord{newChar, fCaretY}).Column : RowLength(row) + 1;
    column = std::min(column, fCharsInWindow + 1);
    const TDisplayCoord target{std::max(1, column), row};
    TVePaintLockScope lock(*this);
    MoveCaretAndSelection(CaretXY(), DisplayToBufferPos(target), selection);
    // Setting the display position again keeps the caret on this row, even when the same buffer
    // position also starts the next row.
    SetInternalDisplayXY(target);
}

// ---------------------------------------------------------------- selection

void TVeEditCore::SelectAll()
{
    const int count = fLines->GetCount();
    // An empty buffer selects from {1,1} to {1,1}.
    const TBufferCoord last = count > 0 ? TBufferCoord{int(fLines->GetView(count - 1).size()) + 1, count}
                                        : TBufferCoord{1, 1};
    SetCaretAndSelection(last, TBufferCoord{1, 1}, last);
    StatusChanged(scSelection);
}

// ---------------------------------------------------------------- built-in commands

void TVeEditCore::ExecuteCommand(TVeEditorCommand command, QChar aChar, const TVeCommandData &data)
{
    TVePaintLockScope lock(*this);
    // Relies on all selecting movement commands lying between ecSelLeft and ecSelGotoXY.
    const bool select = command >= ecSelLeft && command <= ecSelGotoXY;
    // Repaints at once after vertical moves and scrolls, only when a window handle exists.
    auto updateNow = [this] {
        if (HandleAllocated())
            fView->ViewUpdate();
    };
    switch (command) {
    case ecLeft:
    case ecSelLeft:
        MoveCaretHorz(-1, select);
        break;
    case ecRight:
    case ecSelRight:
        MoveCaretHorz(1, select);
        break;
    case ecUp:
    case ecSelUp:
        MoveCaretVert(-1, select);
        updateNow();
        break;
    case ecDown:
    case ecSelDown:
        MoveCaretVert(1, select);
        updateNow();
        break;
    case ecWordLeft:
    case ecSelWordLeft:
        MoveCaretAndSelection(CaretXY(), PrevWordPos(), select);
        break;
    case ecWordRight:
    case ecSelWordRight:
        MoveCaretAndSelection(CaretXY(), NextWordPos(), select);
        break;
    case ecLineStart:
    case ecSelLineStart:
        DoHomeKey(select);
        break;
    case ecLineEnd:
    case ecSelLineEnd:
        DoEndKey(select);
        break;
    case ecPageUp:
    case ecPageDown:
    case ecSelPageUp:
    case ecSelPageDown: {
        // For example, 30 visible lines with half-page and one-less give 14. The top line moves
        // first and the caret follows by the same count, so it keeps its place in the window.
        int n = fLinesInWindow;
        if (HasOption(eoHalfPageScroll))
            n /= 2;
        if (HasOption(eoScrollByOneLess))
            --n;
        if (command == ecPageUp || command == ecSelPageUp)
            n = -n;
        SetTopLine(VeSaturateToInt(std::int64_t(fTopLine) + n));
        MoveCaretVert(n, command == ecSelPageUp || command == ecSelPageDown);
        updateNow();
        break;
    }
    case ecPageLeft:
    case ecSelPageLeft:
        MoveCaretHorz(-fCharsInWindow, select);
        break;
    case ecPageRight:
    case ecSelPageRight:
        MoveCaretHorz(fCharsInWindow, select);
        break;
    case ecPageTop:
    case ecSelPageTop:
        MoveCaretAndSelection(CaretXY(), DisplayToBufferPos(TDisplayCoord{DisplayX(), fTopLine}), select);
        updateNow();
        break;
    case ecPageBottom:
    case ecSelPageBottom:
        MoveCaretAndSelection(
            CaretXY(),
            DisplayToBufferPos(TDisplayCoord{DisplayX(), VeSaturateToInt(std::int64_t(fTopLine) + fLinesInWindow - 1)}),
            select);
        updateNow();
        break;
    case ecEditorTop:
    case ecSelEditorTop:
        MoveCaretAndSelection(CaretXY(), TBufferCoord{1, 1}, select);
        updateNow();
        break;
    case ecEditorBottom:
    case ecSelEditorBottom: {
        const int count = fLines->GetCount();
        const TBufferCoord dest =
            count > 0 ? TBufferCoord{int(fLines->GetView(count - 1).size()) + 1, count} : TBufferCoord{1, 0};
        MoveCaretAndSelection(CaretXY(), dest, select);
        updateNow();
        break;
    }
    case ecGotoXY:
    case ecSelGotoXY:
        // Does nothing unless the command data holds a TBufferCoord.
        if (const TBufferCoord *pos = std::get_if<TBufferCoord>(&data)) {
            MoveCaretAndSelection(CaretXY(), *pos, select);
            updateNow();
        }
        break;
    case ecSelectAll:
        SelectAll();
        break;
    case ecScrollUp:
    case ecScrollDown: {
        const int row = DisplayY();
        // A caret outside the window is only brought into view, without scrolling.
        if (row < fTopLine || row >= std::int64_t(fTopLine) + fLinesInWindow) {
            EnsureCursorPosVisible();
            break;
        }
        if (command == ecScrollUp) {
            SetTopLine(fTopLine - 1);
            // For example, with top 10, 20 visible lines and the caret on row 29, the new top is
            // 9, so the caret moves up one to row 28, the last visible row.
            if (row > std::int64_t(fTopLine) + fLinesInWindow - 1)
                MoveCaretVert(VeSaturateToInt(std::int64_t(fTopLine) + fLinesInWindow - 1 - row), false);
        } else {
            SetTopLine(fTopLine + 1);
            if (row < fTopLine)
                MoveCaretVert(fTopLine - row, false);
        }
        EnsureCursorPosVisible();
        updateNow();
        break;
    }
    case ecScrollLeft:
        SetLeftChar(fLeftChar - 1);
        updateNow();
        break;
    case ecScrollRight:
        SetLeftChar(VeSaturateToInt(std::int64_t(fLeftChar) + 1));
        updateNow();
        break;
    case ecInsertMode:
        SetInsertMode(true);
        break;
    case ecOverwriteMode:
        SetInsertMode(false);
        break;
    case ecToggleMode:
        SetInsertMode(!fInserting);
        break;
    case ecNormalSelect:
        SetSelectionMode(smNormal);
        break;
    case ecColumnSelect:
        SetSelectionMode(smColumn);
        break;
    case ecLineSelect:
        SetSelectionMode(smLine);
        break;
    case ecGotoMarker0:
    case ecGotoMarker1:
    case ecGotoMarker2:
    case ecGotoMarker3:
    case ecGotoMarker4:
    case ecGotoMarker5:
    case ecGotoMarker6:
    case ecGotoMarker7:
    case ecGotoMarker8:
    case ecGotoMarker9:
        if (BookmarkKeysEnabled())
            GotoBookMark(command - ecGotoMarker0);
        break;
    case ecSetMarker0:
    case ecSetMarker1:
    case ecSetMarker2:
    case ecSetMarker3:
    case ecSetMarker4:
    case ecSetMarker5:
    case ecSetMarker6:
    case ecSetMarker7:
    case ecSetMarker8:
    case ecSetMarker9:
        if (BookmarkKeysEnabled()) {
            const int n = command - ecSetMarker0;
            const TBufferCoord *given = std::get_if<TBufferCoord>(&data);
            const TBufferCoord pos = given ? *given : CaretXY();
            // Setting a marker on the line it already marks only clears it. A marker on another
            // line is moved, and a missing one is set. The position comes from the command data
            // when given.
            if (TVeEditMark *mark = BookMark(n)) {
                const bool sameLine = mark->Line() == pos.Line;
                ClearBookMark(n);
                if (!sameLine)
                    SetBookMark(n, pos.Char, pos.Line);
            } else {
                SetBookMark(n, pos.Char, pos.Line);
            }
        }
        break;
    default:
        // Text editing, clipboard, undo, indentation, case and brackets;
        // ecNone, ecCommentBlock, ecString, ecAutoCompletion and numbers
        // without a built-in action do nothing.
        ExecuteEditCommand(command, aChar, data);
        break;
    }
}
