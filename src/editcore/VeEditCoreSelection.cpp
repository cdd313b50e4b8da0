// The selection's text, deleting and inserting text in the three selection
// modes (the primitive under every editing command, paste, drop and undo), and
// the operations that replace the selection as one undo step.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"

#include <algorithm>
#include <climits>

namespace {

// Every line break in text returned by GetTextRange is this two-unit pair, whatever break the
// buffer's lines were split at, so size estimates below add 2 per break.
const QString kCopiedLineBreak = QStringLiteral("\r\n");

// The units from a 0-based start, at most count of them; empty outside.
QStringView Slice(QStringView s, qsizetype start, qsizetype count = -1)
{
    // A negative start counts from the line's beginning, so Slice("abc", -2) gives "abc" rather
    // than failing.
    if (start < 0)
        start = 0;
    if (start >= s.size())
        return QStringView();
    // A negative count or one running past the end takes the rest: Slice("abcdef", 4, 10) gives
    // "ef".
    if (count < 0 || count > s.size() - start)
        count = s.size() - start;
    return s.sliced(start, count);
}

void Order(TBufferCoord &a, TBufferCoord &b)
{
    // After the call a is not after b in line-then-character order; equal ends are left as they
    // are.
    if (b.Line < a.Line || (b.Line == a.Line && b.Char < a.Char))
        std::swap(a, b);
}

} // namespace

std::vector<QStringView> VeSplitAtBreaks(QStringView text)
{
    // Splits at CR, LF or a CRLF pair, so the result always has one more piece than there are
    // breaks; callers take size minus one as the break count.
    std::vector<QStringView> pieces;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        pieces.push_back(text.sliced(start, i - start));
        // A CR followed by LF is one break: "a\r\nb" gives two pieces, while "a\n\rb" gives three.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The trailing piece is pushed even when empty, so "a\n" gives "a" and "", and empty text
    // gives one empty piece.
    pieces.push_back(text.sliced(start));
    return pieces;
}

int TVeEditCore::LineLength(int line) const
{
    // Takes a 1-based line; any line outside the buffer reads as length 0, which callers use for
    // lines past the end.
    return line >= 1 && line <= fLines->GetCount() ? fLines->LineUnits(line - 1) : 0;
}

bool TVeEditCore::GetSelTabBlock() const
{
    // Counts as a block only when it spans more than one line and is not a column selection.
    return fBlockBegin.Line != fBlockEnd.Line && fActiveSelectionMode != smColumn;
}

bool TVeEditCore::GetSelTabLine() const
{
    // Whole-line test: the selection starts at column 1 and its end lies past the end of the
    // caret's line.
    return BlockBegin().Char == 1 && BlockEnd().Char > LineLength(fCaretY) && SelAvail();
}

QString TVeEditCore::GetSelText() const
{
    if (!SelAvail())
        return QString();
    // Passes exact as false, so a column selection is copied as its on-screen rectangle rather
    // than by character columns.
    return GetTextRange(fBlockBegin, fBlockEnd, fActiveSelectionMode, false);
}

QString TVeEditCore::GetTextRange(const TBufferCoord &anchor, const TBufferCoord &end, TVeSelectionMode mode,
                                  bool exact) const
{
    const int count = fLines->GetCount();
    if (count == 0)
        return QString();
    TBufferCoord bb = anchor;
    TBufferCoord be = end;
    Order(bb, be);
    // Ends are ordered first, then clamped to the buffer; a range lying wholly past the last line
    // yields empty text.
    const int first = std::max(1, bb.Line);
    const int last = std::min(be.Line, count);
    if (first > last)
        return QString();
    QString result;
    switch (mode) {
    case smNormal: {
        if (bb == be)
            return QString();
        // An end below the last line is pulled back to just past the last line's text.
        if (be.Line > count)
            be = TBufferCoord{LineLength(count) + 1, count};
        if (bb.Line == be.Line)
            return Slice(fLines->GetView(bb.Line - 1), bb.Char - 1, qsizetype(be.Char) - bb.Char).toString();
        // Head is the first line from the start column on; tail is the last line's first be.Char-1
        // units.
        const QStringView head = Slice(fLines->GetView(first - 1), bb.Char - 1);
        const QStringView tail = Slice(fLines->GetView(last - 1), 0, std::max(0, be.Char - 1));
        // Each of the last-first breaks adds 2 units, so the reserve matches the result exactly.
        qsizetype size = head.size() + tail.size() + 2 * qsizetype(last - first);
        for (int line = first + 1; line < last; ++line)
            size += fLines->GetView(line - 1).size();
        result.reserve(size);
        result += head;
        for (int line = first + 1; line < last; ++line) {
            result += kCopiedLineBreak;
            result += fLines->GetView(line - 1);
        }
        result += kCopiedLineBreak;
        result += tail;
        return result;
    }
    case smLine: {
        qsizetype size = 0;
        for (int line = first; line <= last; ++line)
            size += fLines->GetView(line - 1).size() + 2;
        result.reserve(size);
        for (int line = first; line <= last; ++line) {
            result += fLines->GetView(line - 1);
            if (line < count)
                result += kCopiedLineBreak;
        }
        return result;
    }
    case smColumn:
        break;
    }
    if (exact) {
        // What a column deletion removes: the same characters of every line.
        const int c1 = std::min(anchor.Char, end.Char);
        const int c2 = std::max(anchor.Char, end.Char);
        if (c1 == c2)
            return QString();
        result.reserve(qsizetype(last - first + 1) * (c2 - c1 + 2));
        for (int line = first; line <= last; ++line) {
            if (line > first)
                result += kCopiedLineBreak;
            result += Slice(fLines->GetView(line - 1), c1 - 1, c2 - c1);
        }
        return result;
    }
    // The rectangle between the ends' display positions, row by row (a
    // wrapped line gives a piece per row); short rows filled.
    const TDisplayCoord da = BufferToDisplayPos(anchor);
    const TDisplayCoord db = BufferToDisplayPos(end);
    const int x1 = std::min(da.Column, db.Column);
    const int x2 = std::max(da.Column, db.Column);
    if (x1 == x2)
        return QString();
    const int firstRow = std::max(1, std::min(da.Row, db.Row));
    // The last row is bounded by the row before the one a line past the end would start, so rows
    // below the text are not copied.
    const int lastRow = std::min(std::max(da.Row, db.Row), LineToRow(count + 1) - 1);
    // Short rows are padded with blanks only when trailing spaces are kept.
    const bool fill = !HasOption(eoTrimTrailingSpaces);
    result.reserve(qsizetype(std::max(0, lastRow - firstRow + 1)) * (x2 - x1 + 2));
    for (int row = firstRow; row <= lastRow; ++row) {
        if (row > firstRow)
            result += kCopiedLineBreak;
        // Each row maps both display columns back to buffer characters, so tabs and wide
        // characters decide how many units a row contributes.
        const TBufferCoord p1 = DisplayToBufferPos(TDisplayCoord{x1, row});
        const TBufferCoord p2 = DisplayToBufferPos(TDisplayCoord{x2, row});
        const QStringView text = fLines->GetView(p1.Line - 1);
        result += Slice(text, p1.Char - 1, qsizetype(p2.Char) - p1.Char);
        if (!fill)
            continue;
        // The column just after the row's text; cells past it are one per character.
        const int textEnd = WordWrap() && row <= DisplayLineCount()
                                ? RowLength(row) + 1
                                : BufferToDisplayPos(TBufferCoord{int(text.size()) + 1, p1.Line}).Column;
        // Pads from the later of x1 and the text end up to x2: x1 5, x2 10, text ending at 7 adds
        // three blanks.
        if (textEnd < x2)
            result += QString(x2 - std::max(x1, textEnd), u' ');
    }
    return result;
}

// ---------------------------------------------------------------- deleting

void TVeEditCore::ClampSelectionToText()
{
    const int count = fLines->GetCount();
    for (TBufferCoord *p : {&fBlockBegin, &fBlockEnd}) {
        // Lines stay within 1 to the line count, and at least 1 even in an empty buffer;
        // characters are at least 1.
        p->Line = std::clamp(p->Line, 1, std::max(1, count));
        p->Char = std::max(p->Char, 1);
        // Only a normal selection is clamped to its line's end; column and line selections keep
        // columns past it.
        if (fActiveSelectionMode == smNormal)
            p->Char = std::min(p->Char, LineLength(p->Line) + 1);
    }
}

void TVeEditCore::DeleteRange(const TBufferCoord &anchor, const TBufferCoord &end, TVeSelectionMode mode)
{
    const int count = fLines->GetCount();
    // An empty buffer has nothing to delete: only the caret moves, to the smaller column in column
    // mode, else column 1.
    if (count == 0) {
        InternalSetCaretXY(TBufferCoord{mode == smColumn ? std::min(anchor.Char, end.Char) : 1, 1});
        return;
    }
    TUnicodeUpdateScope update(*fLines);
    switch (mode) {
    case smNormal: {
        TBufferCoord bb = anchor;
        TBufferCoord be = end;
        Order(bb, be);
        // Only the start is clamped here; an end below the last line becomes the end of the last
        // line.
        bb.Line = std::clamp(bb.Line, 1, count);
        bb.Char = std::max(bb.Char, 1);
        if (be.Line > count)
            be = TBufferCoord{LineLength(count) + 1, count};
        if (!(bb == be)) {
            // Keeps the first line's part before the start and the last line's part from the end:
            // "abcd" and "efgh" from {3,1} to {2,2} join to "abfgh".
            QString joined = Slice(fLines->GetView(bb.Line - 1), 0, bb.Char - 1).toString();
            joined += Slice(fLines->GetView(be.Line - 1), std::max(0, be.Char - 1));
            if (HasOption(eoScrollPastEol))
                joined = TrimForStore(bb.Line - 1, joined);
            fLines->Put(bb.Line - 1, joined);
            // The lines below the joined one, through the end's line, are removed, be.Line minus
            // bb.Line of them.
            if (be.Line > bb.Line) {
                fLines->DeleteLines(bb.Line, be.Line - bb.Line);
                DoLinesDeleted(bb.Line, be.Line - bb.Line);
            }
        }
        InternalSetCaretXY(bb);
        break;
    }
    case smColumn: {
        // The columns are in buffer characters; a line shorter than c1 is left untouched.
        const int c1 = std::max(1, std::min(anchor.Char, end.Char));
        const int c2 = std::max(anchor.Char, end.Char);
        const int first = std::max(1, std::min(anchor.Line, end.Line));
        const int last = std::min(count, std::max(anchor.Line, end.Line));
        if (c2 > c1) {
            for (int line = first; line <= last; ++line) {
                const QStringView text = fLines->GetView(line - 1);
                if (c1 - 1 >= text.size())
                    continue;
                QString s = text.toString();
                // Removal stops at the line's end: "abcdef" with c1 3 and c2 10 removes min(10, 7)
                // - 3 = 4 units, leaving "ab".
                s.remove(c1 - 1, std::min<qsizetype>(c2, text.size() + 1) - c1);
                ProperSetLine(line - 1, s);
            }
        }
        // The caret goes to c1 on the end's line, which is the upper line when the selection was
        // made upwards.
        InternalSetCaretXY(TBufferCoord{c1, std::clamp(end.Line, 1, count)});
        break;
    }
    case smLine: {
        const int first = std::clamp(std::min(anchor.Line, end.Line), 1, count);
        const int last = std::clamp(std::max(anchor.Line, end.Line), 1, count);
        if (last == count) {
            // The last line is emptied rather than removed.
            fLines->Put(last - 1, QString());
            if (last > first)
                fLines->DeleteLines(first - 1, last - first);
        } else {
            fLines->DeleteLines(first - 1, last - first + 1);
        }
        // The notification counts every line in the range, including a last line that was emptied
        // rather than removed.
        DoLinesDeleted(first - 1, last - first + 1);
        InternalSetCaretXY(TBufferCoord{1, first});
        break;
    }
    }
}

// ---------------------------------------------------------------- inserting

void TVeEditCore::InsertAtCaret(TVeSelectionMode mode, QStringView text, bool addToUndoList)
{
    // Set before the empty check, so inserting nothing leaves the inserted end at the caret.
    fInsertedEnd = CaretXY();
    if (text.isEmpty())
        return;
    TUnicodeUpdateScope update(*fLines);
    std::vector<QStringView> pieces = VeSplitAtBreaks(text);
    const int breaks = int(pieces.size()) - 1;
    const int y = std::max(1, fCaretY);
    switch (mode) {
    case smNormal: {
        // A caret below the last line first gets empty lines added up to its line.
        while (fLines->GetCount() < y)
            fLines->Add(QString());
        const int x = std::max(1, fCaretX);
        const QStringView line = fLines->GetView(y - 1);
        // A caret past the line's end pads the left part with blanks: line "ab" with x 5 gives "ab
        // ".
        QString left = Slice(line, 0, x - 1).toString();
        if (left.size() < x - 1)
            left += QString(x - 1 - left.size(), u' ');
        const QString right = Slice(line, x - 1).toString();
        QString lastLine;
        if (breaks == 0) {
            lastLine = left;
            lastLine += text;
            lastLine += right;
            ProperSetLine(y - 1, lastLine);
        } else {
            // The first piece joins the text before the caret; the text after it moves to the end
            // of the last piece.
            left += pieces[0];
            ProperSetLine(y - 1, left);
            lastLine = pieces.back().toString();
            lastLine += right;
            pieces.back() = lastLine;
            // The lines below the first come in one change, however many.
            InsertStoredLines(y, std::span<QStringView>(pieces).subspan(1));
            // When the caret was at column 1 the lines are counted from y, otherwise from the line
            // below it.
            DoLinesInserted(x > 1 ? y + 1 : y, breaks);
        }
        // The end lies just before the moved right part: text "x\nyz" with right "cd" gives
        // lastLine "yzcd" and end column 3.
        fInsertedEnd = TBufferCoord{int(lastLine.size() - right.size()) + 1, y + breaks};
        int newX;
        if (!HasOption(eoTrimTrailingSpaces)) {
            newX = int(lastLine.size() - right.size()) + 1;
        } else {
            const QStringView stored = fLines->GetView(y - 1 + breaks);
            // With text after the insertion, the caret stays just before that text's trimmed form
            // in the stored line.
            if (!right.isEmpty()) {
                newX = int(stored.size() - TrimTrailingSpaces(right).size()) + 1;
            } else {
                // Where the inserted text ends on screen, trimmed blanks
                // included (cells past the end are one per character).
                newX = int(stored.size()) + 1 + GetExpandedLength(lastLine, fTabWidth) -
                       GetExpandedLength(stored, fTabWidth);
            }
        }
        InternalSetCaretXY(TBufferCoord{newX, y + breaks});
        break;
    }
    case smColumn: {
        // Each piece goes to the next line down at the same character column p.
        const int p = std::max(1, fCaretX);
        int lastPieceLength = 0;
        // The pieces are recorded as one-line column ranges (a line range
        // would name whole lines).
        const TVeSelectionMode pieceMode = fActiveSelectionMode == smLine ? smColumn : fActiveSelectionMode;
        for (int k = 0; k <= breaks; ++k) {
            const QStringView piece = pieces[std::size_t(k)];
            const int line = y + k;
            const int count = fLines->GetCount();
            if (line > count) {
                // A new line past the end, filled up to the insertion column.
                while (fLines->GetCount() < line - 1)
                    fLines->Add(QString());
                const int above = fLines->GetCount();
                // The first line of an empty buffer adds no line break.
                if (addToUndoList && above > 0) {
                    const TBufferCoord at{LineLength(above) + 1, above};
                    fUndoList->AddChange(crLineBreak, at, at, QString(), smNormal);
                }
                QString s;
                if (!piece.isEmpty()) {
                    if (addToUndoList)
                        RecordPaddingBefore(TBufferCoord{p, line});
                    // An empty piece past the end adds an empty line with no padding.
                    s = QString(p - 1, u' ');
                    s += piece;
                }
                fLines->Add(TrimForStore(fLines->GetCount(), s));
            } else if (!piece.isEmpty()) {
                QString s = fLines->Get(line - 1);
                // Inserts in place when p is within the line or just after its end; further out
                // the gap is filled with blanks first.
                if (p - 1 <= s.size()) {
                    s.insert(p - 1, piece);
                } else {
                    // The filling blanks are recorded apart, before the piece.
                    if (addToUndoList)
                        RecordPaddingBefore(TBufferCoord{p, line});
                    s += QString(p - 1 - s.size(), u' ');
                    s += piece;
                }
                ProperSetLine(line - 1, s);
            }
            // Each non-empty piece is recorded as its own paste from p to p plus its length on its
            // line.
            if (addToUndoList && !piece.isEmpty())
                fUndoList->AddChange(crPaste, TBufferCoord{p, line}, TBufferCoord{p + int(piece.size()), line},
                                     QString(), pieceMode);
            // The end follows the last non-empty piece, but stays on the last piece's line even
            // when that piece is empty.
            if (!piece.isEmpty())
                lastPieceLength = int(piece.size());
        }
        fInsertedEnd = TBufferCoord{p + lastPieceLength, y + breaks};
        InternalSetCaretXY(fInsertedEnd);
        break;
    }
    case smLine: {
        const int oldY = y;
        int caretLine = y;
        if (breaks > 0) {
            // All pieces but the last go in as whole lines above the caret line, which moves down
            // by breaks.
            const int at = std::min(caretLine - 1, fLines->GetCount());
            InsertStoredLines(at, std::span<QStringView>(pieces).first(std::size_t(breaks)));
            caretLine = at + 1 + breaks;
            DoLinesInserted(oldY, breaks);
        }
        const QStringView lastPiece = pieces.back();
        QString s = lastPiece.toString();
        // A caret line past the end gets the last piece as a new line instead.
        if (caretLine > fLines->GetCount()) {
            fLines->Add(TrimForStore(fLines->GetCount(), s));
            caretLine = fLines->GetCount();
        } else {
            s += fLines->GetView(caretLine - 1);
            fLines->Put(caretLine - 1, TrimForStore(caretLine - 1, s));
        }
        fInsertedEnd = TBufferCoord{int(lastPiece.size()) + 1, caretLine};
        InternalSetCaretXY(fInsertedEnd);
        break;
    }
    }
}

void TVeEditCore::SetSelTextPrimitiveEx(TVeSelectionMode mode, QStringView value, bool addToUndoList)
{
    TVePaintLockScope lock(*this);
    TUnicodeUpdateScope update(*fLines);
    if (SelAvail()) {
        // A normal replacement trims once, when the text is in: blanks before
        // the deletion point are not cut and then filled again as spaces.
        TVeOptionScope trim(fOptions, eoTrimTrailingSpaces,
                            HasOption(eoTrimTrailingSpaces) && (value.isEmpty() || fActiveSelectionMode != smNormal));
        DeleteRange(fBlockBegin, fBlockEnd, fActiveSelectionMode);
    }
    InsertAtCaret(mode, value, addToUndoList);
    // The caret line is kept at 1 or more after the insertion.
    if (fCaretY < 1)
        fCaretY = 1;
    InternalSetCaretXY(CaretXY());
}

void TVeEditCore::SetSelTextPrimitive(const QString &value)
{
    // Always records undo and inserts in the active selection mode.
    SetSelTextPrimitiveEx(fActiveSelectionMode, value, true);
}

void TVeEditCore::RecordPaddingBefore(const TBufferCoord &pos)
{
    // A line past the end is made by the insertion: its blanks count too.
    const int length = LineLength(pos.Line);
    // Records a blank-filling change only when pos lies beyond the line's end: length 3 and Char 7
    // record from {7,L} to {4,L}.
    if (pos.Line >= 1 && pos.Line <= fLines->GetCount() + 1 && pos.Char > length + 1)
        fUndoList->AddChange(crWhitespaceAdd, pos, TBufferCoord{length + 1, pos.Line}, QString(), smNormal);
}

TBufferCoord TVeEditCore::DeleteSelectionRecorded(bool replacing)
{
    // Clamping first makes the recorded range the one actually deleted.
    ClampSelectionToText();
    // Recorded before the deletion, while the selected text can still be read for undo.
    fUndoList->AddChange(crDelete, fBlockBegin, fBlockEnd, SelTextForUndo(), fActiveSelectionMode);
    {
        TVeOptionScope trim(fOptions, eoTrimTrailingSpaces,
                            HasOption(eoTrimTrailingSpaces) && (!replacing || fActiveSelectionMode != smNormal));
        TUnicodeUpdateScope update(*fLines);
        DeleteRange(fBlockBegin, fBlockEnd, fActiveSelectionMode);
    }
    // The deletion is already recorded: what it cut follows it.
    RecordTrimmedBlanks();
    // Where the replacement goes: the caret (a column deletion leaves it on
    // the selection end's line); whole lines start at column 1.
    TBufferCoord start = CaretXY();
    // A line deletion puts the replacement at column 1.
    if (fActiveSelectionMode == smLine)
        start.Char = 1;
    return start;
}

void TVeEditCore::SetSelTextExternal(const QString &value)
{
    // A frozen text ignores the call, leaving selection and undo list unchanged.
    if (TextFrozen())
        return;
    TVePaintLockScope lock(*this);
    // The undo block groups the deletion, padding and insertion as one undo step.
    TVeUndoBlockScope block(*fUndoList);
    const bool hadSelection = SelAvail();
    TBufferCoord start;
    if (hadSelection) {
        start = DeleteSelectionRecorded(!value.isEmpty());
    } else {
        // Without a selection the active mode is reset from the configured selection mode before
        // inserting.
        SetActiveSelectionMode(fSelectionMode);
        start = CaretXY();
        if (fActiveSelectionMode == smLine)
            start.Char = 1;
    }
    const TVeSelectionMode mode = fActiveSelectionMode;
    // Padding is recorded only when typing into no selection in normal mode; a deleted selection's
    // recorded range already places start.
    if (!hadSelection && mode == smNormal && !value.isEmpty())
        RecordPaddingBefore(start);
    SetSelTextPrimitive(value);
    // Normal and line insertions are recorded here as one range; column pieces were recorded one
    // by one during insertion.
    if (!value.isEmpty() && mode != smColumn)
        fUndoList->AddChange(crInsert, start, fInsertedEnd, QString(), smNormal);
}

void TVeEditCore::ClearSelection()
{
    // Goes through the undo-recording path with empty text, so trimming stays on for the deletion.
    if (SelAvail())
        SetSelTextExternal(QString());
}

QString TVeEditCore::GetWordAtCursor() const
{
    const TBufferCoord start = WordStart();
    const TBufferCoord end = WordEnd();
    // Only a word lying on one line within the buffer is returned; otherwise the result is empty.
    if (start.Line != end.Line || start.Line < 1 || start.Line > fLines->GetCount())
        return QString();
    return Slice(fLines->GetView(start.Line - 1), start.Char - 1, qsizetype(end.Char) - start.Char).toString();
}
