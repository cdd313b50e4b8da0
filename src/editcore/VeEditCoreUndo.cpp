// Undo and redo: a whole step (the items that share a change number, a group
// of one kind, or a bracketed paste) comes off one list; each item is
// replayed on the text and its mirror recorded on the other list, so that
// undo and redo alternate for ever.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"

#include <algorithm>

namespace {

// Items replayed between two looks at the pulse of long work.
constexpr int kItemsPerBeat = 64;

TBufferCoord Earlier(const TBufferCoord &a, const TBufferCoord &b)
{
    return (b.Line < a.Line || (b.Line == a.Line && b.Char < a.Char)) ? b : a;
}

// Sets a list's block number for a scope.
class TBlockNumberScope
{
public:
    TBlockNumberScope(TVeEditUndoList &list, std::int32_t number) : m_list(list), m_saved(list.BlockNumber())
    {
        m_list.SetBlockNumber(number);
    }
    ~TBlockNumberScope() { m_list.SetBlockNumber(m_saved); }
    TBlockNumberScope(const TBlockNumberScope &) = delete;
    TBlockNumberScope &operator=(const TBlockNumberScope &) = delete;

private:
    TVeEditUndoList &m_list;
    std::int32_t m_saved;
};

} // namespace

TBufferCoord TVeEditCore::InsertedRangeEnd(const TBufferCoord &start, TVeSelectionMode mode,
                                           TVeSelectionMode &rangeMode) const
{
    rangeMode = mode;
    if (mode != smLine)
        return CaretXY();
    // Whole lines end before the caret line; a text that ran into the caret
    // line is a normal range from the start of its first line.
    if (fCaretX == 1 && fCaretY > start.Line)
        return TBufferCoord{std::max(1, fCharsInWindow), fCaretY - 1};
    rangeMode = smNormal;
    return CaretXY();
}

void TVeEditCore::SetReplaySelection(const TBufferCoord &caret, const TBufferCoord &anchor, const TBufferCoord &end,
                                     TVeSelectionMode mode)
{
    TVePaintLockScope lock(*this);
    InternalSetCaretXY(caret);
    if (SelAvail())
        InvalidateSelection();
    TBufferCoord a = anchor;
    TBufferCoord b = end;
    ClampToText(a, mode == smNormal);
    ClampToText(b, mode == smNormal);
    fBlockBegin = a;
    fBlockEnd = b;
    fActiveSelectionMode = mode;
    if (SelAvail())
        InvalidateSelection();
    StatusChanged(scSelection);
}

void TVeEditCore::InsertBlock(const TBufferCoord &blockBegin, const TBufferCoord &blockEnd, QStringView text,
                              bool addToUndoList)
{
    Q_UNUSED(blockEnd);
    TVePaintLockScope lock(*this);
    TVeOptionScope pastEol(fOptions, eoScrollPastEol, true);
    InternalSetCaretXY(blockBegin);
    // Both ends at the insertion point: nothing is selected, so nothing is deleted.
    fBlockBegin = CaretXY();
    fBlockEnd = CaretXY();
    fActiveSelectionMode = smColumn;
    SetSelTextPrimitiveEx(smColumn, text, addToUndoList);
    StatusChanged(scSelection);
}

// ---------------------------------------------------------------- one item

void TVeEditCore::ReplayItem(TVeEditUndoList &from, TVeEditUndoList &to, bool redo)
{
    std::unique_ptr<TVeEditUndoItem> item = from.PopItem();
    if (!item)
        return;
    const TVeSelectionMode mode = item->SelectionMode;
    fActiveSelectionMode = mode;
    // Redo's own recordings must not clear the redo list.
    struct TInRedoScope {
        TVeEditUndoList &list;
        bool on;
        ~TInRedoScope()
        {
            if (on)
                list.SetInRedo(false);
        }
    } inRedo{to, redo};
    if (redo)
        to.SetInRedo(true);
    TVePaintLockScope lock(*this);
    TVeOptionScope pastEol(fOptions, eoScrollPastEol, true);
    // A replay puts back exactly what was recorded: cut blanks have items of their own.
    TVeOptionScope noTrim(fOptions, eoTrimTrailingSpaces, false);
    if (item->Shift) {
        // A block indent or unindent is one record, undone and redone whole.
        ReplayLineShift(*item->Shift, redo, mode);
        if (!to.Locked())
            to.PushItem(std::move(item));
        return;
    }
    const TBufferCoord start = item->StartPos;
    const TBufferCoord end = item->EndPos;
    switch (item->Reason) {
    case crIndent:
        SetReplaySelection(end, start, end, mode);
        to.AddChange(crIndent, start, end, item->Text, mode);
        break;
    case crCaret: {
        const TBufferCoord caret = CaretXY();
        to.AddChange(crCaret, caret, caret, QString(), fActiveSelectionMode);
        InternalSetCaretXY(start);
        break;
    }
    case crSelection:
        to.AddChange(crSelection, fBlockBegin, fBlockEnd, QString(), fActiveSelectionMode);
        SetReplaySelection(CaretXY(), start, end, mode);
        break;
    default:
        if (redo)
            RedoItem(*item);
        else
            UndoItem(*item);
        break;
    }
}

QString TVeEditCore::CutReplacedRange(const TBufferCoord &start, const TBufferCoord &end, TVeSelectionMode mode)
{
    if (mode != smLine && start == end)
        return QString();
    QString removed = GetTextRange(start, end, mode, true);
    DeleteRange(start, end, mode);
    return removed;
}

bool TVeEditCore::ReplaceWithinLine(const TBufferCoord &start, const TBufferCoord &end, TVeSelectionMode mode,
                                    QStringView text, QString &removed)
{
    if (mode != smNormal || start.Line != end.Line || start.Line < 1 || start.Line > fLines->GetCount() ||
        start.Char < 1 || end.Char < start.Char)
        return false;
    for (QChar c : text)
        if (c == u'\n' || c == u'\r')
            return false;
    const int index = start.Line - 1;
    // A line still in its loaded form is read through scratch, not decoded
    // into a buffer of its own (its new text gets one anyway).
    QString scratch;
    const QStringView line = fLines->PeekView(index, scratch);
    if (end.Char - 1 > line.size())
        return false;
    const qsizetype from = start.Char - 1, to = end.Char - 1;
    if (to == from && text.isEmpty()) {
        removed.clear();
        return true; // nothing to take away, nothing to put: the line stays
    }
    const QStringView cut = line.mid(from, to - from);
    if (cut != QStringView(fReplayRemoved))
        fReplayRemoved = cut.toString();
    removed = fReplayRemoved;
    QString now;
    now.reserve(line.size() - (to - from) + text.size());
    now += line.left(from);
    now += text;
    now += line.mid(to);
    // The replay keeps blanks as recorded (their cuts are items of their own).
    fLines->Put(index, now);
    return true;
}

void TVeEditCore::UndoItem(const TVeEditUndoItem &item)
{
    const TVeSelectionMode mode = item.SelectionMode;
    const TBufferCoord start = item.StartPos;
    const TBufferCoord end = item.EndPos;
    switch (item.Reason) {
    case crInsert:
    case crPaste:
    case crDragDropInsert: {
        QString removed;
        TBufferCoord restoredEnd = start;
        // Nothing put back is an empty normal range (a line range names a line).
        TVeSelectionMode mirrorMode = smNormal;
        if (ReplaceWithinLine(start, end, mode, item.Text, removed)) {
            restoredEnd.Char += int(item.Text.size());
        } else {
            {
                TUnicodeUpdateScope update(*fLines);
                removed = CutReplacedRange(start, end, mode);
                InternalSetCaretXY(start);
                if (!item.Text.isEmpty()) {
                    InsertAtCaret(mode, item.Text, false);
                    restoredEnd = CaretXY();
                }
            }
            if (!(restoredEnd == start))
                restoredEnd = InsertedRangeEnd(start, mode, mirrorMode);
        }
        SetReplaySelection(start, start, start, mode);
        // Redo replaces what now stands from start to restoredEnd.
        fRedoList->AddChange(item.Reason, start, restoredEnd, removed, mirrorMode);
        break;
    }
    case crDelete:
    case crSilentDelete:
    case crDeleteAfterCaret:
    case crSilentDeleteAfterCaret: {
        const bool afterCaret = item.Reason == crDeleteAfterCaret || item.Reason == crSilentDeleteAfterCaret;
        TBufferCoord p = Earlier(start, end);
        if (mode == smColumn)
            p = TBufferCoord{std::min(start.Char, end.Char), std::min(start.Line, end.Line)};
        {
            TUnicodeUpdateScope update(*fLines);
            if (afterCaret)
                while (fLines->GetCount() < p.Line)
                    fLines->Add(QString());
            InternalSetCaretXY(p);
            InsertAtCaret(mode, item.Text, false);
        }
        const TBufferCoord caret = afterCaret ? start : end;
        if (item.Reason == crSilentDelete || item.Reason == crSilentDeleteAfterCaret)
            SetReplaySelection(caret, caret, caret, mode);
        else
            SetReplaySelection(caret, start, end, mode);
        EnsureCursorPosVisible();
        fRedoList->AddChange(item.Reason, start, end, QString(), mode);
        break;
    }
    case crLineBreak: {
        QString below;
        {
            TUnicodeUpdateScope update(*fLines);
            InternalSetCaretXY(start);
            const int y = fCaretY;
            QString line = fLines->Get(y - 1);
            const QString &text = item.Text;
            // Blanks that trimming cut before the break come back.
            if (!text.isEmpty() && text[0] != u' ' && text[0] != u'\t' && line.size() < start.Char - 1)
                line += QString(start.Char - 1 - line.size(), u' ');
            ProperSetLine(y - 1, line + text);
            if (end.Line < fLines->GetCount()) {
                below = fLines->Get(end.Line);
                fLines->Delete(end.Line);
                DoLinesDeleted(y, 1);
            }
        }
        SetReplaySelection(start, start, start, mode);
        // Redo puts the deleted line back below a plain split.
        fRedoList->AddChange(crLineBreak, start, end, below, smNormal);
        break;
    }
    case crUnindent: {
        const int x = mode == smColumn ? std::min(start.Char, end.Char) : 1;
        InsertBlock(TBufferCoord{x, start.Line}, TBufferCoord{x, end.Line}, item.Text, false);
        SetReplaySelection(start, start, end, mode);
        fRedoList->AddChange(crUnindent, start, end, item.Text, mode);
        break;
    }
    case crWhitespaceAdd: {
        const QString removed = GetTextRange(start, end, smNormal, true);
        {
            TUnicodeUpdateScope update(*fLines);
            DeleteRange(start, end, smNormal);
            InsertAtCaret(smNormal, item.Text, true);
        }
        SetReplaySelection(start, start, start, mode);
        fRedoList->AddChange(crWhitespaceAdd, start, end, removed, mode);
        break;
    }
    default:
        break;
    }
}

void TVeEditCore::RedoItem(const TVeEditUndoItem &item)
{
    const TVeSelectionMode mode = item.SelectionMode;
    const TBufferCoord start = item.StartPos;
    const TBufferCoord end = item.EndPos;
    switch (item.Reason) {
    case crInsert:
    case crPaste:
    case crDragDropInsert: {
        // What stands between start and end (an overwritten text) is
        // replaced by the item's text again.
        QString removed;
        TBufferCoord insertedEnd;
        const bool withinLine = ReplaceWithinLine(start, end, mode, item.Text, removed);
        if (withinLine) {
            insertedEnd = TBufferCoord{start.Char + int(item.Text.size()), start.Line};
        } else {
            TUnicodeUpdateScope update(*fLines);
            removed = CutReplacedRange(start, end, mode);
            InternalSetCaretXY(start);
            InsertAtCaret(mode, item.Text, false);
            insertedEnd = CaretXY();
        }
        if (item.Reason == crDragDropInsert)
            SetReplaySelection(insertedEnd, start, insertedEnd, mode);
        else
            SetReplaySelection(insertedEnd, insertedEnd, insertedEnd, mode);
        TVeSelectionMode mirrorMode = mode;
        const TBufferCoord mirrorEnd = withinLine ? insertedEnd : InsertedRangeEnd(start, mode, mirrorMode);
        fUndoList->AddChange(item.Reason, start, mirrorEnd, removed, mirrorMode);
        break;
    }
    case crDeleteAfterCaret:
    case crSilentDeleteAfterCaret:
    case crDelete:
    case crSilentDelete: {
        const bool afterCaret = item.Reason == crDeleteAfterCaret || item.Reason == crSilentDeleteAfterCaret;
        const QString removed = GetTextRange(start, end, mode, true);
        {
            TUnicodeUpdateScope update(*fLines);
            DeleteRange(start, end, mode);
            if (!item.Text.isEmpty())
                InsertAtCaret(mode, item.Text, false);
        }
        const TBufferCoord caret = afterCaret ? end : start;
        SetReplaySelection(caret, caret, caret, mode);
        fUndoList->AddChange(item.Reason, start, end, removed, mode);
        break;
    }
    case crLineBreak: {
        // A plain split: no hooks, no indentation typed again (the line
        // below comes back as it was).
        InternalSetCaretXY(start);
        const QString moved = SplitLineAtCaret(item.Text);
        fUndoList->AddChange(crLineBreak, start, start, moved, smNormal);
        const TBufferCoord caret{1, start.Line + 1};
        SetReplaySelection(caret, caret, caret, mode);
        break;
    }
    case crUnindent: {
        const int x = mode == smColumn ? std::min(start.Char, end.Char) : 1;
        int lastLength = 0;
        {
            TUnicodeUpdateScope update(*fLines);
            int line = start.Line;
            for (QStringView piece : VeSplitAtBreaks(item.Text)) {
                if (!piece.isEmpty() && line <= fLines->GetCount()) {
                    QString s = fLines->Get(line - 1);
                    s.remove(x - 1, piece.size());
                    ProperSetLine(line - 1, s);
                }
                lastLength = int(piece.size());
                ++line;
            }
        }
        if (mode == smColumn)
            SetReplaySelection(start, start, end, mode);
        else
            SetReplaySelection(TBufferCoord{start.Char - fTabWidth, start.Line},
                               TBufferCoord{start.Char - fTabWidth, start.Line},
                               TBufferCoord{end.Char - lastLength, end.Line}, mode);
        fUndoList->AddChange(crUnindent, start, end, item.Text, mode);
        break;
    }
    case crWhitespaceAdd:
        fUndoList->AddChange(crWhitespaceAdd, start, end, QString(), mode);
        {
            TUnicodeUpdateScope update(*fLines);
            InternalSetCaretXY(end);
            InsertAtCaret(smNormal, item.Text, true);
        }
        SetReplaySelection(start, start, start, mode);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- whole steps

bool TVeEditCore::ReplayStep(TVeEditUndoList &from, TVeEditUndoList &to, TVeChangeReason opening,
                             TVeChangeReason closing, bool redo)
{
    const TVeEditUndoItem *first = from.PeekItem();
    if (!first)
        return false;
    TVeChangeReason last = first->Reason;
    const bool pasting = last == opening;
    TBlockNumberScope number(to, first->ChangeNumber);
    std::int32_t n = first->ChangeNumber;
    for (int replayed = 1;; ++replayed) {
        ReplayItem(from, to, redo);
        // Under the pulse of long work the window repaints meanwhile.
        if (replayed % kItemsPerBeat == 0)
            ViewBatchBeat();
        const TVeEditUndoItem *item = from.PeekItem();
        if (!item)
            break;
        if (pasting) {
            if (item->Reason == closing)
                break;
        } else if (!from.JoinsStep(*item, n, last)) {
            break;
        }
        // A step that grouping joins is replayed whole, never half of a block.
        n = item->ChangeNumber;
        last = item->Reason;
    }
    fReplayRemoved = QString();
    if (!pasting || from.LastChangeReason() != closing)
        return false;
    ReplayItem(from, to, redo);
    fReplayRemoved = QString();
    return true;
}

void TVeEditCore::Undo()
{
    // Group breaks alone change nothing: they stay where they are.
    if (!CanUndo() || ThroughLongStepDoor([this] { Undo(); }))
        return;
    TVePaintLockScope lock(*this);
    // One transient drawing around the whole step's replay.
    struct TTransientScope {
        TVeEditCore &edit;
        explicit TTransientScope(TVeEditCore &e) : edit(e) { edit.BeginTransientOperation(); }
        ~TTransientScope() { edit.EndTransientOperation(); }
    } transient(*this);
    // The step is one change to the view: one repaint, the caret placed once.
    TVeViewBatchScope batch(*this);
    if (fUndoList->LastChangeReason() == crGroupBreak) {
        const std::unique_ptr<TVeEditUndoItem> item = fUndoList->PopItem();
        TBlockNumberScope number(*fRedoList, item->ChangeNumber);
        fRedoList->AddGroupBreak();
    }
    if (ReplayStep(*fUndoList, *fRedoList, crPasteEnd, crPasteBegin, false))
        UpdateModifiedStatus();
}

void TVeEditCore::Redo()
{
    if (!CanRedo() || ThroughLongStepDoor([this] { Redo(); }))
        return;
    TVePaintLockScope lock(*this);
    // One transient drawing around the whole step's replay.
    struct TTransientScope {
        TVeEditCore &edit;
        explicit TTransientScope(TVeEditCore &e) : edit(e) { edit.BeginTransientOperation(); }
        ~TTransientScope() { edit.EndTransientOperation(); }
    } transient(*this);
    // The step is one change to the view: one repaint, the caret placed once.
    TVeViewBatchScope batch(*this);
    ReplayStep(*fRedoList, *fUndoList, crPasteBegin, crPasteEnd, true);
    if (fRedoList->LastChangeReason() == crGroupBreak) {
        const std::unique_ptr<TVeEditUndoItem> item = fRedoList->PopItem();
        {
            TBlockNumberScope number(*fUndoList, item->ChangeNumber);
            fUndoList->AddGroupBreak();
        }
        UpdateModifiedStatus();
    }
}
