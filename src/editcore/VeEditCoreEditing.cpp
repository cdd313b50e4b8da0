// The commands that change text at the caret: Backspace, Delete, the word,
// line-start, line-end and whole-line deletions, line break and line
// insertion, a typed character and an input-method string, with the small
// routines they share. Each records what it changed so that undo and redo can
// replay it exactly.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"

#include <algorithm>
#include <climits>

namespace {

// This is the text recorded for a line break removed from or joined into the buffer; it is two
// characters, as the index conversions count them.
const QString kCrLf = QStringLiteral("\r\n");

// Every code unit up to 32 counts as blank here, including tab and controls.
bool IsBlank(QChar c) { return c.unicode() <= 32; }

} // namespace

QString TVeEditCore::TrimTrailingSpaces(const QString &text) { return VeTrimTrailingSpaces(text); }

// When eoAutoIndent is off, this returns 0, so every indentation derived from it disappears. It
// counts leading blanks from 1 to 32 and stops at NUL. A tab counts as fTabWidth when wantTabs is
// set. Example: "\t  x" with width 4 gives 6.
int TVeEditCore::LeftSpacesEx(QStringView line, bool wantTabs) const
{
    if (!HasOption(eoAutoIndent))
        return 0;
    int result = 0;
    for (QChar c : line) {
        if (c.unicode() < 1 || c.unicode() > 32)
            break;
        result += (c == u'\t' && wantTabs) ? fTabWidth : 1;
    }
    return result;
}

// This count ignores options and counts each leading blank, tab included, as 1.
int TVeEditCore::LeftSpaces(QStringView line)
{
    int result = 0;
    for (QChar c : line) {
        if (c.unicode() < 1 || c.unicode() > 32)
            break;
        ++result;
    }
    return result;
}

QString TVeEditCore::GetLeftSpacing(int charCount, bool wantTabs) const
{
    // Tabs are used only when asked for, when eoTabsToSpaces is off and when the count reaches a
    // full tab. Example: 10 columns at width 4 gives two tabs and two spaces. A negative count
    // yields an empty string.
    if (wantTabs && !HasOption(eoTabsToSpaces) && charCount >= fTabWidth)
        return QString(charCount / fTabWidth, u'\t') + QString(charCount % fTabWidth, u' ');
    return QString(std::max(0, charCount), u' ');
}

void TVeEditCore::ForceCaretX(int x)
{
    // eoScrollPastEol is forced on only for this call, so the caret may land beyond the line's
    // end; the scope restores the option afterwards.
    TVeOptionScope pastEol(fOptions, eoScrollPastEol, true);
    InternalSetCaretX(x);
}

void TVeEditCore::DeleteSelectionAs(TVeChangeReason reason)
{
    // Anchor, end, mode and text are taken before the selection is emptied, since they are gone
    // afterwards and the undo record needs them.
    const TBufferCoord anchor = fBlockBegin;
    const TBufferCoord end = fBlockEnd;
    const TVeSelectionMode mode = fActiveSelectionMode;
    const QString text = SelTextForUndo();
    SetSelTextPrimitiveEx(mode, QStringView(), true);
    fUndoList->AddChange(reason, anchor, end, text, mode);
}

void TVeEditCore::SetSelectedTextEmpty()
{
    ClampSelectionToText();
    const TBufferCoord anchor = fBlockBegin;
    const TBufferCoord end = fBlockEnd;
    // A selection whose anchor lies before its end is recorded as crDelete. A backward or empty
    // one is recorded as crDeleteAfterCaret. Clamping first keeps the recorded positions inside
    // the text.
    const bool forward = anchor.Line < end.Line || (anchor.Line == end.Line && anchor.Char < end.Char);
    DeleteSelectionAs(forward ? crDelete : crDeleteAfterCaret);
}

void TVeEditCore::JoinNextLineAtCaret(const QString &deleted, const TBufferCoord &end)
{
    const TBufferCoord caret = CaretXY();
    const TBufferCoord lineEnd{LineLength(caret.Line) + 1, caret.Line};
    // The crCaret record comes first so that undo returns the caret to its column, even when that
    // column lies past the line's end.
    fUndoList->AddChange(crCaret, caret, caret, QString(), smNormal);
    {
        // With a gap to fill, the joined line is trimmed once the blanks are in.
        TVeOptionScope noTrim(fOptions, eoTrimTrailingSpaces,
                              HasOption(eoTrimTrailingSpaces) && caret.Char <= lineEnd.Char);
        DeleteRange(lineEnd, end, smNormal);
    }
    fUndoList->AddChange(crSilentDeleteAfterCaret, lineEnd, end, deleted, smNormal);
    // Example: line "ab" ends at column 3 and the caret stands at 6, so three spaces are inserted
    // and recorded from 3 to 6.
    if (caret.Char > lineEnd.Char) {
        InsertAtCaret(smNormal, QString(caret.Char - lineEnd.Char, u' '), false);
        fUndoList->AddChange(crInsert, lineEnd, caret, QString(), smNormal);
    }
    // The caret is put back where it stood, since the deletion and the padding can move it.
    InternalSetCaretXY(caret);
}

// ---------------------------------------------------------------- Backspace

void TVeEditCore::DoBackspace()
{
    // The paint transients bracket the whole edit, and the paint lock holds until return.
    DoOnPaintTransient(ttBefore);
    TVePaintLockScope lock(*this);
    // With a selection, the selection is deleted instead of a single character.
    if (SelAvail()) {
        SetSelectedTextEmpty();
        EnsureCursorPosVisible();
        DoOnPaintTransient(ttAfter);
        return;
    }
    const int count = fLines->GetCount();
    QString t = LineText();
    const int length = int(t.size());
    const TBufferCoord before = CaretXY();
    QString deleted;
    // k stays 0 except when trimmed storage of a line with tabs shifts the caret's display column.
    int k = 0;
    // The indentation of the nearest line above with fewer leading blanks
    // than s1; 0 when there is none or it equals s1.
    auto previousIndent = [this](int s1, bool countTabs) {
        int s2 = 0;
        bool stopped = false;
        for (int line = fCaretY - 1; line >= 1; --line) {
            const QStringView text = fLines->GetView(line - 1);
            s2 = countTabs ? LeftSpacesEx(text, true) : LeftSpaces(text);
            if (s2 < s1) {
                stopped = true;
                break;
            }
        }
        if ((!stopped && s2 > s1) || s2 == s1)
            s2 = 0;
        return s2;
    };
    // Past the line's end, no text changes; deleted stays empty, so no undo record is made.
    if (fCaretX > length + 1) {
        // In the empty space after the line: only the caret moves.
        if (HasOption(eoSmartTabDelete) && length > 0) {
            InternalSetCaretX(length + 1);
        } else if (HasOption(eoSmartTabDelete)) {
            // On an empty line, the caret drops back to the nearest smaller indentation above.
            // Example: caret at 9 (s1 = 8) with a line above indented 4 moves to 9 - (8 - 4) = 5.
            const int s1 = fCaretX - 1;
            const int s2 = s1 > 0 ? previousIndent(s1, HasOption(eoTrimTrailingSpaces)) : 0;
            InternalSetCaretX(fCaretX - (s1 - s2));
        } else {
            InternalSetCaretX(fCaretX - 1);
        }
    } else if (fCaretX == 1) {
        // At column 1, the line is joined to the one above, with the caret first placed at the old
        // end of that line. This is recorded as a removed CR LF, and only when the caret line
        // exists.
        if (fCaretY > 1 && fCaretY <= count) {
            const int line = fCaretY;
            const QString above = fLines->Get(line - 2);
            {
                TUnicodeUpdateScope update(*fLines);
                InternalSetCaretXY(TBufferCoord{int(above.size()) + 1, line - 1});
                fLines->Delete(line - 1);
                DoLinesDeleted(line - 1, 1);
                ProperSetLine(line - 2, above + t);
            }
            deleted = kCrLf;
        }
    } else {
        int s1 = LeftSpaces(t);
        int s2 = 0;
        // This branch applies only when the caret stands just after the line's leading blanks.
        if (IsBlank(t[fCaretX - 2]) && s1 == fCaretX - 1) {
            // Example: with 8 leading blanks and a line above indented 4, blanks 5..8 are removed
            // and the caret goes from 9 to 5. With no smaller indentation above, every leading
            // blank goes.
            if (HasOption(eoSmartTabDelete)) {
                if (s1 > 0)
                    s2 = previousIndent(s1, false);
                // The blanks right before the caret go.
                deleted = t.mid(s2, s1 - s2);
                t.remove(s2, s1 - s2);
            } else {
                // Back to the previous tab stop.
                s2 = s1;
                const QString e = fLines->GetExpandedString(fCaretY - 1);
                const int displayX = DisplayX();
                // b is the distance in display columns back to the previous tab stop, or a full
                // width when on a stop. Example: width 4 at display column 7 gives b = 2. At most
                // b blanks are removed, a tab ending the run counts as one, and the count is
                // capped at the leading blanks.
                int b = (displayX - 1) % fTabWidth;
                if (b == 0)
                    b = fTabWidth;
                s1 = 0;
                int c = displayX - b;
                auto expandedAt = [&e](int i) { return i >= 1 && i <= e.size() ? e[i - 1] : QChar(u' '); };
                while (s1 < fTabWidth && s1 < b && expandedAt(c) != u'\t') {
                    ++s1;
                    ++c;
                }
                if (expandedAt(c) == u'\t')
                    ++s1;
                s1 = std::min(s1, s2);
                if (s2 == s1) {
                    deleted = t.left(s1);
                    t.remove(0, s1);
                } else {
                    // When only some leading blanks go, the ones removed are the s1 blanks just
                    // before the caret. Setting s2 to 0 then moves the caret left by s1.
                    deleted = t.mid(s2 - s1, s1);
                    t.remove(s2 - s1, s1);
                }
                s2 = 0;
            }
            ProperSetLine(fCaretY - 1, t);
            InternalSetCaretX(fCaretX - (s1 - s2));
        } else {
            // One character; a surrogate pair goes whole.
            int newX = fCaretX - 1;
            // Example: a surrogate pair in columns 3 and 4 with the caret at 5 gives newX 3 and n
            // 2, so the pair goes whole.
            if (newX >= 2 && t[newX - 1].isLowSurrogate() && t[newX - 2].isHighSurrogate())
                --newX;
            const int n = fCaretX - newX;
            InternalSetCaretX(newX);
            // Raw and expanded lengths differ only when tabs expand. With trimming on, k keeps the
            // display position before storing. If the stored line came out shorter, k becomes the
            // display width lost, and ForceCaretX later keeps the caret in its visual column.
            const bool hasTabs = length != fLines->GetExpandedStringLength(fCaretY - 1);
            if (HasOption(eoTrimTrailingSpaces) && hasTabs)
                k = CharIndex2CaretPos(newX, fTabWidth, t);
            deleted = t.mid(newX - 1, n);
            t.remove(newX - 1, n);
            ProperSetLine(fCaretY - 1, t);
            if (k != 0) {
                const QStringView stored = fLines->GetView(fCaretY - 1);
                if (stored.size() < t.size())
                    k = k - CharIndex2CaretPos(fCaretX, fTabWidth, stored);
                else
                    k = 0;
            }
        }
    }
    // A Backspace that only moves the caret changes nothing.
    if (!(CaretXY() == before) && !deleted.isEmpty())
        fUndoList->AddChange(crSilentDelete, CaretXY(), before, deleted, smNormal);
    if (k != 0)
        ForceCaretX(fCaretX + k);
    EnsureCursorPosVisible();
    DoOnPaintTransient(ttAfter);
}

// ---------------------------------------------------------------- Delete

void TVeEditCore::DoDeleteChar()
{
    DoOnPaintTransient(ttBefore);
    TVePaintLockScope lock(*this);
    if (SelAvail()) {
        SetSelectedTextEmpty();
        DoOnPaintTransient(ttAfter);
        return;
    }
    UpdateLastCaretX();
    const int count = fLines->GetCount();
    QString t = LineText();
    const int length = int(t.size());
    const TBufferCoord caret = CaretXY();
    // On a character, one code unit is removed, or two for a surrogate pair, and the change is
    // recorded from the caret to the caret + n. Past the end of the last line, nothing happens.
    if (fCaretY <= count && fCaretX <= length) {
        int n = 1;
        if (fCaretX < length && t[fCaretX - 1].isHighSurrogate() && t[fCaretX].isLowSurrogate())
            n = 2;
        const QString deleted = t.mid(fCaretX - 1, n);
        t.remove(fCaretX - 1, n);
        ProperSetLine(fCaretY - 1, t);
        fUndoList->AddChange(crSilentDeleteAfterCaret, caret, TBufferCoord{fCaretX + n, fCaretY}, deleted, smNormal);
    } else if (fCaretY < count) {
        // Joins the next line at the line's end, then fills blanks up to the
        // caret: each recorded apart, so that undo splits where nothing
        // trailing can be lost.
        TVeUndoBlockScope block(*fUndoList);
        JoinNextLineAtCaret(kCrLf, TBufferCoord{1, caret.Line + 1});
    }
    DoOnPaintTransient(ttAfter);
}

// ---------------------------------------------------------------- word and line deletions

void TVeEditCore::DoDeleteToWordOrLineEnd(TVeEditorCommand command)
{
    // An empty buffer or a caret below the last line gives nothing to delete.
    const int count = fLines->GetCount();
    if (count == 0 || fCaretY > count)
        return;
    const int length = LineLength(fCaretY);
    TBufferCoord w;
    if (command == ecDeleteWord) {
        // Past the end of the last line there is nothing to delete.
        if (fCaretY == count && fCaretX > length)
            return;
        w = WordEnd();
        QString t = LineText();
        // When the word end is not after the caret, either the caret stands past the line's text
        // and the next line's start becomes the target (with that line's text taken for the space
        // skip), or the target moves one character on unless a space is there.
        if (w.Char < fCaretX || (w.Char == fCaretX && w.Line < count)) {
            if (w.Char > length) {
                w = TBufferCoord{1, fCaretY + 1};
                t = fLines->Get(w.Line - 1);
            } else if (t[w.Char - 1] != u' ') {
                ++w.Char;
            }
        }
        // Spaces following the target are deleted too, so the next word moves up to the caret.
        if (!t.isEmpty())
            while (w.Char <= t.size() && t[w.Char - 1] == u' ')
                ++w.Char;
    } else {
        // ecDeleteEOL deletes up to one past the line's last character.
        w = TBufferCoord{length + 1, fCaretY};
    }
    const TBufferCoord caret = CaretXY();
    // A caret past the line's end keeps its column: blanks fill up to it.
    const TBufferCoord start{std::min(caret.Char, length + 1), caret.Line};
    // Nothing to delete changes nothing.
    if (w == caret || w == start)
        return;
    DoOnPaintTransient(ttBefore);
    TVePaintLockScope lock(*this);
    {
        TVeUndoBlockScope block(*fUndoList);
        // When the caret stands past the line's end, the removal goes through the join routine, so
        // blanks are refilled up to the caret and recorded apart.
        if (start.Char < caret.Char) {
            JoinNextLineAtCaret(GetTextRange(start, w, smNormal, true), w);
        } else {
            const QString deleted = GetTextRange(start, w, smNormal, true);
            DeleteRange(start, w, smNormal);
            fUndoList->AddChange(crSilentDeleteAfterCaret, caret, w, deleted, smNormal);
        }
    }
    // Afterwards the mode is normal, and the caret stays where it was with the selection collapsed
    // onto it.
    fActiveSelectionMode = smNormal;
    InternalSetCaretXY(caret);
    SetBlockBegin(caret);
    DoOnPaintTransient(ttAfter);
}

void TVeEditCore::DoDeleteToWordOrLineStart(TVeEditorCommand command)
{
    if (fLines->GetCount() == 0 || fCaretY > fLines->GetCount())
        return;
    // The target is the previous word position, or column 1 for ecDeleteBOL.
    const TBufferCoord w = command == ecDeleteLastWord ? PrevWordPos() : TBufferCoord{1, fCaretY};
    const TBufferCoord caret = CaretXY();
    if (w == caret)
        return;
    DoOnPaintTransient(ttBefore);
    TVePaintLockScope lock(*this);
    // The range ends at most one past the line's end, so a caret beyond it deletes only real text.
    // Example: caret at 8 on "abc" with ecDeleteBOL removes "abc" from columns 1..4; the record
    // still runs to the caret, and none is made if nothing was removed.
    const TBufferCoord end{std::min(caret.Char, LineLength(caret.Line) + 1), caret.Line};
    const QString deleted = GetTextRange(w, end, smNormal, true);
    DeleteRange(w, end, smNormal);
    if (!deleted.isEmpty())
        fUndoList->AddChange(crSilentDelete, w, caret, deleted, smNormal);
    InternalSetCaretXY(w);
    SetBlockBegin(w);
    DoOnPaintTransient(ttAfter);
}

void TVeEditCore::DoDeleteLine()
{
    const int count = fLines->GetCount();
    // An empty last line has nothing to delete.
    if (count == 0 || fCaretY > count || (fCaretY == count && LineLength(count) == 0))
        return;
    DoOnPaintTransient(ttBefore);
    TVePaintLockScope lock(*this);
    if (SelAvail())
        SetBlockBegin(CaretXY());
    const int line = fCaretY;
    QString deleted = fLines->Get(line - 1);
    // The last line is emptied rather than removed, so the buffer keeps it. Any other line is
    // removed with a CR LF appended to the recorded text, and the record runs to the start of the
    // next line.
    if (line == count) {
        fLines->Put(line - 1, QString());
        fUndoList->AddChange(crSilentDeleteAfterCaret, TBufferCoord{1, line},
                             TBufferCoord{int(deleted.size()) + 1, line}, deleted, smNormal);
    } else {
        {
            TUnicodeUpdateScope update(*fLines);
            fLines->Delete(line - 1);
            DoLinesDeleted(line - 1, 1);
        }
        deleted += kCrLf;
        fUndoList->AddChange(crSilentDeleteAfterCaret, TBufferCoord{1, line}, TBufferCoord{1, line + 1}, deleted,
                             smNormal);
    }
    // The caret goes to column 1 of the same line number, which now holds the following line.
    InternalSetCaretXY(TBufferCoord{1, line});
    DoOnPaintTransient(ttAfter);
}

// ---------------------------------------------------------------- line break

void TVeEditCore::DoLineBreak(TVeEditorCommand command)
{
    // ecInsertLine makes the same edit as ecLineBreak but leaves the caret where it is.
    const bool lineBreak = command == ecLineBreak;
    TVePaintLockScope lock(*this);
    // One undo block groups the selection deletion with the break, so a single undo restores both.
    TVeUndoBlockScope block(*fUndoList);
    if (SelAvail()) {
        ClampSelectionToText();
        DeleteSelectionAs(crDelete);
    }
    // An empty buffer first gets one line, so the caret has a line to split.
    if (fLines->GetCount() == 0)
        fLines->Add(QString());
    const QString t = LineText();
    const int length = int(t.size());
    const TBufferCoord caret = CaretXY();
    const int y = caret.Line;
    // A split inside the line indents the new line like the left part, which gives no indent when
    // eoAutoIndent is off. Example: left part "    if x" at width 4 with tabs allowed gives a "\t"
    // before the right part.
    if (fCaretX > 1 && fCaretX <= length) {
        const QString left = t.left(fCaretX - 1);
        const QString right = t.mid(fCaretX - 1);
        const QString indent = GetLeftSpacing(LeftSpacesEx(left, true), true);
        QString moved;
        {
            TUnicodeUpdateScope update(*fLines);
            const QString below = indent + right;
            fLines->Insert(y, TrimForStore(y, below));
            ProperSetLine(y - 1, left);
            DoLinesInserted(y + 1, 1);
            // Blanks cut before the caret are recorded apart, after the break.
            moved = right;
        }
        fUndoList->AddChange(crLineBreak, caret, caret, moved, smNormal);
        if (lineBreak)
            InternalSetCaretXY(TBufferCoord{int(indent.size()) + 1, y + 1});
    } else if (length >= 1 && fCaretX == 1) {
        {
            TUnicodeUpdateScope update(*fLines);
            fLines->Insert(y - 1, QString());
            DoLinesInserted(y, 1);
        }
        fUndoList->AddChange(crLineBreak, caret, caret, t, smNormal);
        if (lineBreak)
            InternalSetCaretXY(TBufferCoord{1, y + 1});
    } else if (length >= 1) {
        // The new line takes the caret line's indentation in one insertion,
        // written as a split inside the line writes it. (Typing it blank by
        // blank costs time in the square of its length, and Tab typed there
        // would align to the words of the line above.)
        const QString indent = lineBreak ? GetLeftSpacing(LeftSpacesEx(t, true), true) : QString();
        QString stored;
        {
            TUnicodeUpdateScope update(*fLines);
            stored = TrimForStore(y, indent);
            fLines->Insert(y, stored);
            DoLinesInserted(y + 1, 1);
        }
        fUndoList->AddChange(crLineBreak, caret, caret, QString(), smNormal);
        if (lineBreak) {
            // Trimmed blanks still place the caret, one cell past the end each.
            const int x =
                stored.size() == indent.size() ? int(indent.size()) + 1 : GetExpandedLength(indent, fTabWidth) + 1;
            TVeOptionScope pastEnd(fOptions, eoScrollPastEol, true);
            InternalSetCaretXY(TBufferCoord{x, y + 1});
        }
    } else {
        // On an empty line, an empty line is inserted above. With auto indentation, the caret
        // column comes from its own position or from the nearest non-empty line above.
        int s = 0;
        // The caret past the end of an empty line stands where its
        // indentation ends (a blank line is stored trimmed, the caret left
        // where the blanks went): the new line keeps that column, as the
        // line's blanks would give it untrimmed.
        const bool fromCaret = HasOption(eoAutoIndent) && fCaretX > 1;
        if (fromCaret) {
            s = fCaretX - 1;
        } else if (HasOption(eoAutoIndent)) {
            for (int line = std::min(y, fLines->GetCount()); line >= 1; --line) {
                const QStringView text = fLines->GetView(line - 1);
                if (!text.isEmpty()) {
                    s = LeftSpacesEx(text, true);
                    break;
                }
            }
        }
        {
            TUnicodeUpdateScope update(*fLines);
            fLines->Insert(y - 1, QString());
            DoLinesInserted(y, 1);
        }
        fUndoList->AddChange(crLineBreak, caret, caret, QString(), smNormal);
        if (lineBreak) {
            TVeOptionScope pastEnd(fOptions, eoScrollPastEol, HasOption(eoScrollPastEol) || fromCaret);
            InternalSetCaretXY(TBufferCoord{s + 1, y + 1});
        }
    }
    // After every branch, the selection collapses to the caret and the view scrolls to it.
    SetBlockBegin(CaretXY());
    EnsureCursorPosVisible();
    UpdateLastCaretX();
}

QString TVeEditCore::SplitLineAtCaret(const QString &lineBelow)
{
    // The line below is inserted and the caret line is cut to the text before the caret. The
    // return value is the old line beyond what was stored, trimmed blanks included. Example: "ab
    // cd" split at 5 and stored trimmed as "ab" returns "  cd". At column 1, the insert is
    // reported at y instead of y + 1.
    TUnicodeUpdateScope update(*fLines);
    if (fLines->GetCount() == 0)
        fLines->Add(QString());
    const int y = fCaretY;
    const QString t = fLines->Get(y - 1);
    const QString left = t.left(fCaretX - 1);
    fLines->Insert(y, lineBelow);
    ProperSetLine(y - 1, left);
    DoLinesInserted(fCaretX > 1 ? y + 1 : y, 1);
    return t.mid(fLines->GetView(y - 1).size());
}

// ---------------------------------------------------------------- typing

void TVeEditCore::DoTypeChar(QChar aChar)
{
    // Controls below 32 and DEL are ignored.
    if (aChar.unicode() < 32 || aChar.unicode() == 127)
        return;
    TVePaintLockScope lock(*this);
    if (SelAvail()) {
        TypeOverSelection(QString(aChar));
        return;
    }
    // Lines are added up to the caret, so typing below the last line works.
    AddLinesUpToCaret();
    QString t = fLines->Get(fCaretY - 1);
    const int length = int(t.size());
    const bool pastEnd = length < fCaretX;
    int added = 0;
    // In overwrite mode past the line's end there is nothing to overwrite:
    // the character is added as when inserting.
    const bool inserting = fInserting || pastEnd;
    if (pastEnd) {
        const int n = fCaretX - length - 1;
        if (n > 0) {
            // The gap from the line's end to the caret is padded with spaces, or with tabs and
            // spaces on an empty line. Example: width 4, an empty line and the caret at 10 give n
            // = 9, two tabs and a space, so added = 3.
            const QString pad = length > 0 ? QString(n, u' ') : GetLeftSpacing(n, true);
            t += pad;
            added = int(pad.size());
        }
    }
    TVeOptionScope pastEol(fOptions, eoScrollPastEol, true);
    const int y = fCaretY;
    const TBufferCoord caret = CaretXY();
    if (inserting) {
        // Beyond every line's end and the scroll width nothing is typed.
        if (!WordWrap() && !HasOption(eoAutoSizeMaxScrollWidth) && fCaretX > length + 1 &&
            fCaretX >= PastEndLimit(fCaretY))
            return;
        const int at = std::min<int>(fCaretX - 1, int(t.size()));
        t.insert(at, aChar);
        int newX;
        bool onlyBlanks = true;
        for (QChar c : t)
            onlyBlanks = onlyBlanks && (c == u' ' || c == u'\t');
        // With trimming on, a blank typed on an all-blank line would be trimmed on store, so the
        // caret column comes from the expanded width. Example: "\t " at width 4 expands to 5, so
        // the caret goes to 6.
        if (HasOption(eoTrimTrailingSpaces) && (aChar == u' ' || aChar == u'\t') && onlyBlanks)
            newX = GetExpandedLength(t, fTabWidth) + 1;
        else if (length == 0)
            newX = int(t.size()) + 1;
        else
            newX = fCaretX + 1;
        ProperSetLine(y - 1, t);
        const TBufferCoord start{at + 1, y};
        if (added > 0) {
            // The blanks run from the line's end to the caret (tabs on an
            // empty line cover more columns than characters).
            TVeUndoBlockScope block(*fUndoList);
            // fHoldTrims stays raised across both records and drops back before
            // RecordTrimmedBlanks runs.
            ++fHoldTrims;
            fUndoList->AddChange(crWhitespaceAdd, caret, TBufferCoord{length + 1, y}, QString(), smNormal);
            fUndoList->AddChange(crInsert, start, TBufferCoord{at + 2, y}, QString(), smNormal);
            --fHoldTrims;
            RecordTrimmedBlanks();
        } else {
            fUndoList->AddChange(crInsert, start, TBufferCoord{at + 2, y}, QString(), smNormal);
        }
        InternalSetCaretX(newX);
    } else {
        const int at = fCaretX - 1;
        // Overwrite replaces one code unit and saves the old one for undo.
        const QString replaced(t[at]);
        t[at] = aChar;
        ProperSetLine(y - 1, t);
        fUndoList->AddChange(crInsert, CaretXY(), TBufferCoord{fCaretX + 1, y}, replaced, smNormal);
        InternalSetCaretX(fCaretX + 1);
    }
    ScrollToTypedCaret();
}

void TVeEditCore::DoImeStr(const QString &text)
{
    if (text.isEmpty())
        return;
    TVePaintLockScope lock(*this);
    if (SelAvail()) {
        TypeOverSelection(text);
        InvalidateGutter();
        return;
    }
    AddLinesUpToCaret();
    TVeOptionScope pastEol(fOptions, eoScrollPastEol, true);
    TVeUndoBlockScope block(*fUndoList);
    const TBufferCoord start = CaretXY();
    QString t = fLines->Get(fCaretY - 1);
    // Padding up to the caret is recorded before the text changes, inside the same undo block.
    if (t.size() < fCaretX - 1) {
        RecordPaddingBefore(start);
        t += QString(fCaretX - 1 - t.size(), u' ');
    }
    QString replaced;
    if (!fInserting) {
        // Overwrite removes as many characters as the text has, fewer at the line's end, and keeps
        // them for undo.
        replaced = t.mid(fCaretX - 1, text.size());
        t.remove(fCaretX - 1, replaced.size());
    }
    t.insert(fCaretX - 1, text);
    ProperSetLine(fCaretY - 1, t);
    // The caret moves by the text length, saturated to int.
    InternalSetCaretX(VeSaturateToInt(std::int64_t(fCaretX) + text.size()));
    fUndoList->AddChange(crInsert, start, CaretXY(), replaced, smNormal);
    ScrollToTypedCaret();
}

void TVeEditCore::TypeOverSelection(const QString &text)
{
    TVeUndoBlockScope block(*fUndoList);
    const TVeSelectionMode mode = fActiveSelectionMode;
    // The selection is deleted with its own record. Only a non-column selection gets a crInsert
    // record here, ending at fInsertedEnd.
    const TBufferCoord start = DeleteSelectionRecorded(true);
    SetSelTextPrimitive(text);
    if (mode != smColumn)
        fUndoList->AddChange(crInsert, start, fInsertedEnd, QString(), smNormal);
}

void TVeEditCore::AddLinesUpToCaret()
{
    // Lines are added only when the caret stands below the last line, all under one update scope.
    if (fLines->GetCount() >= fCaretY)
        return;
    TUnicodeUpdateScope update(*fLines);
    while (fLines->GetCount() < fCaretY)
        fLines->Add(QString());
}

void TVeEditCore::ScrollToTypedCaret()
{
    // When the caret reaches the window's right edge, the view scrolls by min(25, chars in window
    // - 1). Example: fLeftChar 1 and 80 chars with the caret at 81 give a left char of 26.
    if (fCaretX >= std::int64_t(fLeftChar) + fCharsInWindow)
        SetLeftChar(VeSaturateToInt(std::int64_t(fLeftChar) + std::min(25, fCharsInWindow - 1)));
}
