// The seven case commands (upper, lower, toggle and title case of the word at
// the caret; upper, lower and toggle case of the selection or of the
// character after the caret) and bracket matching.

#include "editcore/VeEditCore.h"

#include "platform/VeAssert.h"
#include "editcore/VeEditCorePrivate.h"
#include "text/VeUnicode.h"

#include <algorithm>

namespace {

// Maps each UTF-16 unit on its own: the upper-case form is taken unless it equals the unit, in
// which case the lower-case form is used, so "aB1" becomes "Ab1".
QString ToggleCase(const QString &s)
{
    QString result = s;
    for (QChar &c : result) {
        const QChar upper = WCharUpper(c);
        c = upper == c ? WCharLower(c) : upper;
    }
    return result;
}

// Only the first unit is upper-cased and the rest is lower-cased, so "hELLO" becomes "Hello"; an
// empty string is returned unchanged.
QString TitleCase(const QString &s)
{
    if (s.isEmpty())
        return s;
    return VeWideUpperCase(s.left(1)) + VeWideLowerCase(s.mid(1));
}

// Opening and closing brackets alternate, so an even index opens and its partner sits at index ^
// 1. Only the first 8 units are searched, so the terminating zero is never matched.
constexpr char16_t kBrackets[] = u"()[]{}<>";

} // namespace

void TVeEditCore::DoCaseChange(TVeEditorCommand cmd)
{
    VE_ASSERT(cmd >= ecUpperCase && cmd <= ecToggleCaseBlock);
    // Relies on the command order: every block command comes after the word commands.
    const bool blockCommand = cmd >= ecUpperCaseBlock;
    const bool hadSelection = SelAvail();
    // Taken before any selection changes, so that both the undo items and Restore see the user's
    // own state.
    const TBufferCoord oldAnchor = fBlockBegin;
    const TBufferCoord oldEnd = fBlockEnd;
    const TBufferCoord oldCaret = CaretXY();
    TVePaintLockScope lock(*this);
    // The caret and the selection come back, also after an exception.
    struct Restore {
        TVeEditCore &edit;
        bool block;
        bool hadSelection;
        TBufferCoord anchor, end, caret;
        TVeSelectionMode mode;
        ~Restore()
        {
            // Word commands always get the caret back. Block commands without a selection keep the
            // caret where the command moved it.
            if (hadSelection || !block)
                edit.SetCaretXY(caret);
            // Only a block command that started from a selection gets its anchor, end and mode
            // back, so the same block stays marked for another command.
            if (block && hadSelection) {
                edit.fBlockBegin = anchor;
                edit.fBlockEnd = end;
                edit.fActiveSelectionMode = mode;
                edit.InvalidateSelection();
            }
        }
    } restore{*this, blockCommand, hadSelection, oldAnchor, oldEnd, oldCaret, fActiveSelectionMode};
    if (!blockCommand) {
        SetSelWord();
        // When the caret is not on a word, the selection is empty. Up to two steps back to
        // previous word positions are tried.
        for (int attempt = 0; attempt < 2 && GetSelText().isEmpty(); ++attempt) {
            InternalSetCaretXY(PrevWordPos());
            SetSelWord();
        }
    } else if (!hadSelection) {
        // With no selection, the character after the caret is selected by a shift-move right. Past
        // the line's end, the caret goes to the start of the next line, if there is one.
        if (fCaretX <= LineLength(fCaretY)) {
            MoveCaretHorz(1, true);
        } else if (fCaretY < fLines->GetCount()) {
            InternalSetCaretXY(TBufferCoord{1, fCaretY + 1});
            SetBlockBegin(CaretXY());
        }
    }
    const QString w = GetSelText();
    // Nothing is recorded for undo. A block command without a selection leaves the caret where it
    // moved.
    if (w.isEmpty())
        return;
    QString changed;
    switch (cmd) {
    case ecUpperCase:
    case ecUpperCaseBlock:
        changed = VeWideUpperCase(w);
        break;
    case ecLowerCase:
    case ecLowerCaseBlock:
        changed = VeWideLowerCase(w);
        break;
    case ecToggleCase:
    case ecToggleCaseBlock:
        changed = ToggleCase(w);
        break;
    // The only command left in the asserted range is the title-case one.
    default:
        changed = TitleCase(w);
        break;
    }
    TVeUndoBlockScope block(*fUndoList);
    // The undo block groups the old selection, or the caret as an empty range, and the caret item
    // with the replacement, so one undo step brings all of them back.
    if (hadSelection)
        fUndoList->AddChange(crSelection, oldAnchor, oldEnd, QString(), fActiveSelectionMode);
    else
        fUndoList->AddChange(crSelection, oldCaret, oldCaret, QString(), fActiveSelectionMode);
    fUndoList->AddChange(crCaret, oldCaret, oldCaret, QString(), fActiveSelectionMode);
    SetSelTextExternal(changed);
}

// Returns false when the editor is read-only, when the line counts differ, or when no line
// differs. Each changed line is edited only between its common prefix and suffix. For example,
// "abcdef" to "abXYef" gives head 2 and tail 2, so columns 3 to 5 ("cd") become "XY".
bool TVeEditCore::ReplaceLinesInPlace(const QStringList &lines)
{
    const int count = fLines->GetCount();
    if (ReadOnly() || lines.size() != count)
        return false;
    const bool hadSelection = SelAvail();
    const TBufferCoord oldAnchor = fBlockBegin;
    const TBufferCoord oldEnd = fBlockEnd;
    const TBufferCoord oldCaret = CaretXY();
    const TVeSelectionMode oldMode = fActiveSelectionMode;
    const int topLine = fTopLine;
    const int leftChar = fLeftChar;
    bool changed = false;
    TVePaintLockScope lock(*this);
    {
        TVeUndoBlockScope block(*fUndoList);
        for (int i = 0; i < count; ++i) {
            const QString &now = lines[i];
            qsizetype oldLength = 0, head = 0, tail = 0;
            {
                const QStringView old = fLines->GetView(i);
                if (old == QStringView(now))
                    continue;
                oldLength = old.size();
                while (head < old.size() && head < now.size() && old[head] == now[head])
                    ++head;
                // The suffix is bounded by what remains after the prefix on both sides, so the two
                // never overlap. For example, "aa" to "aaa" gives head 2 and tail 0, so "a" is
                // inserted at column 3.
                while (tail < old.size() - head && tail < now.size() - head &&
                       old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
                    ++tail;
            }
            // Only the first changed line adds the caret and selection items, so an unchanged
            // buffer adds nothing to undo.
            if (!changed) {
                // Replayed last on undo: the caret, then the selection, as before.
                fUndoList->AddChange(crSelection, hadSelection ? oldAnchor : oldCaret,
                                     hadSelection ? oldEnd : oldCaret, QString(), oldMode);
                fUndoList->AddChange(crCaret, oldCaret, oldCaret, QString(), oldMode);
                changed = true;
            }
            const TBufferCoord from{int(head) + 1, i + 1};
            const TBufferCoord to{int(oldLength - tail) + 1, i + 1};
            // Normal mode makes the range a plain run on one line, even when a column or line mode
            // was active.
            fActiveSelectionMode = smNormal;
            SetCaretAndSelection(to, from, to);
            SetSelTextExternal(now.mid(head, now.size() - head - tail));
        }
    }
    if (!changed)
        return false;
    // The caret, the selection, the mode and the scroll position come back only after all lines
    // are replaced.
    SetCaretXY(oldCaret);
    if (hadSelection) {
        fBlockBegin = oldAnchor;
        fBlockEnd = oldEnd;
        InvalidateSelection();
    }
    fActiveSelectionMode = oldMode;
    SetTopLine(topLine);
    SetLeftChar(leftChar);
    return true;
}

// Returns {0,0} when aPoint is outside the text or not on a bracket. Opening brackets search
// forward and closing ones backward. Brackets of the same kind nest, and other kinds are ignored.
// For example, with "(a(b))" at char 1 the depth goes 1, 2, 1, 0, and {6, line} is returned.
TBufferCoord TVeEditCore::GetMatchingBracketEx(const TBufferCoord &aPoint)
{
    const TBufferCoord none{0, 0};
    const int count = fLines->GetCount();
    if (aPoint.Line < 1 || aPoint.Line > count)
        return none;
    const QStringView start = fLines->GetView(aPoint.Line - 1);
    if (aPoint.Char < 1 || aPoint.Char > start.size())
        return none;
    const char16_t *found = std::char_traits<char16_t>::find(kBrackets, 8, start[aPoint.Char - 1].unicode());
    if (!found)
        return none;
    const int i = int(found - kBrackets);
    const QChar b = kBrackets[i];
    // XOR with 1 flips between the two members of a pair: 0 and 1, 2 and 3, and so on.
    const QChar partner = kBrackets[i ^ 1];
    TVeHighlighterAttributes *comment = fHighlighter ? fHighlighter->GetDefaultAttribute(0) : nullptr;
    TVeHighlighterAttributes *string = fHighlighter ? fHighlighter->GetDefaultAttribute(3) : nullptr;
    int depth = 1;
    // True when the bracket at pos closes the search.
    auto visit = [&](int charIndex, int line, QChar c) {
        if (c != b && c != partner)
            return false;
        // With a highlighter, brackets inside tokens that carry the comment or string default
        // attribute neither nest nor close.
        if (fHighlighter) {
            QString token;
            TVeHighlighterAttributes *attri = nullptr;
            if (GetHighlighterAttriAtRowCol(TBufferCoord{charIndex, line}, token, attri) && attri &&
                (attri == comment || attri == string))
                return false;
        }
        depth += c == b ? 1 : -1;
        return depth == 0;
    };
    if (i % 2 == 0) {
        for (int line = aPoint.Line; line <= count; ++line) {
            const QString s = fLines->Get(line - 1);
            for (int c = line == aPoint.Line ? aPoint.Char + 1 : 1; c <= s.size(); ++c)
                if (visit(c, line, s[c - 1]))
                    return TBufferCoord{c, line};
        }
    } else {
        for (int line = aPoint.Line; line >= 1; --line) {
            const QString s = fLines->Get(line - 1);
            // The backward search starts one before aPoint on its own line and at the last
            // character on earlier lines.
            for (int c = line == aPoint.Line ? aPoint.Char - 1 : int(s.size()); c >= 1; --c)
                if (visit(c, line, s[c - 1]))
                    return TBufferCoord{c, line};
        }
    }
    return none;
}

void TVeEditCore::FindMatchingBracket()
{
    const TBufferCoord p = GetMatchingBracket();
    // Both coordinates must be at least 1, so {0,0} leaves the caret where it is.
    if (p.Char >= 1 && p.Line >= 1)
        InternalSetCaretXY(p);
}
