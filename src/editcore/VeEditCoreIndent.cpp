// Tab and Shift+Tab (with smart tabs under the words of the lines above) and
// the block indent and unindent of the selected lines.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"
#include "text/VeUnicode.h"

#include <algorithm>

namespace {

bool IsTabOrSpace(QChar c) { return c == u' ' || c == u'\t'; }

// Restores the active selection mode when the scope ends.
class TActiveModeScope
{
public:
    TActiveModeScope(TVeEditCore &edit, TVeSelectionMode mode) : m_edit(edit), m_mode(mode) {}
    ~TActiveModeScope() { m_edit.SetActiveSelectionMode(m_mode); }
    TActiveModeScope(const TActiveModeScope &) = delete;
    TActiveModeScope &operator=(const TActiveModeScope &) = delete;

private:
    TVeEditCore &m_edit;
    TVeSelectionMode m_mode;
};

} // namespace

void TVeEditCore::DoTabKey()
{
    // A selection of lines is indented as a block.
    if (HasOption(eoTabIndent) && (GetSelTabBlock() || GetSelTabLine())) {
        const bool wholeLine = GetSelTabLine();
        DoBlockIndent();
        if (wholeLine) {
            if (fBlockBegin.Char < fBlockEnd.Char)
                fBlockBegin.Char = 1;
            else
                fBlockEnd.Char = 1;
        }
        return;
    }
    TVePaintLockScope lock(*this);
    const int count = fLines->GetCount();
    // Smart tabs: under the next word start of the nearest line above that
    // reaches the caret's column.
    int i = 0;
    int m = 0;
    int smartLine = 0;
    if (HasOption(eoSmartTabs) && fCaretY > 1 && fCaretY <= count) {
        const int column = BufferToDisplayPos(CaretXY()).Column;
        for (int line = fCaretY - 1; line >= 1; --line) {
            m = DisplayToBufferPos(TDisplayCoord{column, LineToRow(line)}).Char;
            const QStringView s = fLines->GetView(line - 1);
            if (s.size() < m)
                continue;
            int j = m;
            while (j <= s.size() && !IsTabOrSpace(s[j - 1])) {
                ++i;
                ++j;
            }
            if (j <= s.size()) {
                while (j <= s.size() && IsTabOrSpace(s[j - 1])) {
                    ++i;
                    ++j;
                }
            }
            smartLine = line;
            break;
        }
    }
    const bool smart = smartLine > 0 && i > 0;
    int newX = 0;
    {
        TVeUndoBlockScope block(*fUndoList);
        if (SelAvail()) {
            ClampSelectionToText();
            fUndoList->AddChange(crDelete, fBlockBegin, fBlockEnd, SelTextForUndo(), fActiveSelectionMode);
            SetSelTextPrimitive(QString());
            RecordTrimmedBlanks();
        }
        const TBufferCoord start = CaretXY();
        if (i == 0)
            i = HasOption(eoTabsToSpaces) ? fTabWidth - (start.Char - 1) % fTabWidth : fTabWidth;
        const QString lineText = LineText();
        QString t;
        if (HasOption(eoTabsToSpaces)) {
            t = QString(i, u' ');
            newX = start.Char + i;
        } else if (HasOption(eoTrimTrailingSpaces) && start.Char > lineText.size()) {
            // Nothing is typed: the caret only moves.
            const int p = DisplayX();
            const int distance = smart ? BufferToDisplayPos(TBufferCoord{m + i, smartLine}).Column - p
                                       : fTabWidth - (p - 1) % fTabWidth;
            newX = start.Char + distance;
        } else {
            if (smart) {
                QString before = lineText.left(start.Char - 1);
                before.remove(u'\t');
                if (WideTrim(before).isEmpty()) {
                    // Fills the gap to the target column with tabs, then spaces.
                    const int p = DisplayX();
                    const int c = BufferToDisplayPos(TBufferCoord{m + i, smartLine}).Column;
                    int d = c - p;
                    const int k = fTabWidth - (p - 1) % fTabWidth;
                    if (k <= d) {
                        t += u'\t';
                        d -= k;
                    }
                    while (d >= fTabWidth) {
                        t += u'\t';
                        d -= fTabWidth;
                    }
                    if (d > 0)
                        t += QString(d, u' ');
                } else {
                    t = QStringLiteral("\t");
                }
            } else {
                t = QStringLiteral("\t");
            }
            if (HasOption(eoTrimTrailingSpaces) && TrimTrailingSpaces(lineText).isEmpty())
                newX = start.Char + GetExpandedLength(t, fTabWidth);
            else
                newX = start.Char + int(t.size());
        }
        if (!t.isEmpty()) {
            // A typed tab goes to the caret, also in line mode.
            TVeSelectionMode mode = fActiveSelectionMode;
            if (mode == smLine)
                mode = fActiveSelectionMode = smNormal;
            if (mode == smNormal)
                RecordPaddingBefore(start);
            SetSelTextPrimitiveEx(mode, t, true);
            if (mode != smColumn)
                fUndoList->AddChange(crInsert, start, fInsertedEnd, QString(), smNormal);
        }
    }
    ForceCaretX(newX);
    EnsureCursorPosVisible();
}

void TVeEditCore::DoShiftTabKey()
{
    if (HasOption(eoTabIndent) && (GetSelTabBlock() || GetSelTabLine())) {
        DoBlockUnindent();
        return;
    }
    const int count = fLines->GetCount();
    if (count == 0 || fCaretY > count)
        return;
    TVePaintLockScope lock(*this);
    int x = fCaretX;
    if (x != 1 && HasOption(eoSmartTabs) && fCaretY > 1) {
        for (int line = fCaretY - 1; line >= 1; --line) {
            const QStringView s = fLines->GetView(line - 1);
            if (s.size() < fCaretX - 1)
                continue;
            while (x > 1 && s[x - 2] == u' ')
                --x;
            while (x > 1 && s[x - 2] != u' ')
                --x;
            break;
        }
    }
    const QStringView t = fLines->GetView(fCaretY - 1);
    if (x == fCaretX) {
        const int d = ((fCaretX - 2) / fTabWidth) * fTabWidth + 1;
        if (d > t.size()) {
            x = d;
        } else if (x > d && x - 2 < t.size() && t[x - 2] == u'\t') {
            --x;
        } else {
            while (x > d && (x - 2 >= t.size() || t[x - 2] == u' '))
                --x;
        }
    }
    if (x == fCaretX)
        return;
    const TBufferCoord caret = CaretXY();
    const TBufferCoord from{x, caret.Line};
    const TBufferCoord to{std::min<int>(caret.Char, int(t.size()) + 1), caret.Line};
    if (from.Char < to.Char) {
        const QString removed = GetTextRange(from, to, smNormal, true);
        DeleteRange(from, to, smNormal);
        fUndoList->AddChange(crSilentDelete, from, caret, removed, smNormal);
    }
    InternalSetCaretXY(from);
    SetBlockBegin(CaretXY());
}

void TVeEditCore::DoBlockIndent()
{
    if (!SelAvail())
        return;
    const TVeSelectionMode oldMode = fActiveSelectionMode;
    TActiveModeScope restore(*this, oldMode);
    TVePaintLockScope lock(*this);
    TBufferCoord caret = CaretXY();
    const TBufferCoord bb = BlockBegin();
    TBufferCoord be = BlockEnd();
    int last;
    int x;
    if (be.Char == 1) {
        last = be.Line - 1;
        x = 1;
    } else {
        last = be.Line;
        x = caret.Char + (HasOption(eoTabsToSpaces) ? fTabWidth : 1);
    }
    const QString indent = HasOption(eoTabsToSpaces) ? QString(fTabWidth, u' ') : QStringLiteral("\t");
    const int indentLength = int(indent.size());
    QString text;
    text.reserve(qsizetype(std::max(0, last - bb.Line + 1)) * (indentLength + 2));
    for (int line = bb.Line; line <= last; ++line) {
        if (line > bb.Line)
            text += QStringLiteral("\r\n");
        text += indent;
    }
    {
        TVeUndoBlockScope block(*fUndoList);
        const int column = oldMode == smColumn ? std::min(bb.Char, be.Char) : 1;
        InsertBlock(TBufferCoord{column, bb.Line}, TBufferCoord{column, bb.Line}, text, true);
        fUndoList->AddChange(crIndent, bb, be, QString(), smColumn);
        fUndoList->AddChange(crIndent, TBufferCoord{bb.Char + indentLength, bb.Line},
                             TBufferCoord{be.Char + indentLength, be.Line}, QString(), smColumn);
    }
    caret.Char = x;
    if (be.Char > 1)
        be.Char += indentLength;
    SetCaretAndSelection(caret, TBufferCoord{bb.Char + indentLength, bb.Line}, be);
}

void TVeEditCore::DoBlockUnindent()
{
    if (!SelAvail())
        return;
    const TVeSelectionMode oldMode = fActiveSelectionMode;
    TActiveModeScope restore(*this, oldMode);
    TVePaintLockScope lock(*this);
    const TBufferCoord caret = CaretXY();
    TBufferCoord bb = BlockBegin();
    TBufferCoord be = BlockEnd();
    int x = caret.Char;
    const int last = be.Char == 1 ? be.Line - 1 : be.Line;
    const int column = oldMode == smColumn ? std::min(bb.Char, be.Char) : 1;
    QString removed;
    std::vector<int> lengths;
    bool something = false;
    for (int line = bb.Line; line <= last && line <= fLines->GetCount(); ++line) {
        const QStringView s = fLines->GetView(line - 1);
        const int start = oldMode == smColumn ? std::min<int>(column, int(s.size()) + 1) : 1;
        const int i = start - 1;
        int n = 0;
        if (i < s.size() && s[i] == u'\t') {
            n = 1;
            something = true;
        } else {
            while (n < fTabWidth && i + n < s.size() && s[i + n] == u' ')
                ++n;
            if (n < fTabWidth && i + n < s.size() && s[i + n] == u'\t')
                ++n;
            something = something || n > 0;
        }
        if (line > bb.Line)
            removed += QStringLiteral("\r\n");
        removed += s.mid(i, n);
        lengths.push_back(n);
        if (line == caret.Line && x != 1)
            x -= n;
    }
    int first = 0;
    int lastLength = 0;
    if (something) {
        {
            TUnicodeUpdateScope update(*fLines);
            for (std::size_t k = 0; k < lengths.size(); ++k) {
                if (lengths[k] == 0)
                    continue;
                const int line = bb.Line + int(k);
                QString s = fLines->Get(line - 1);
                s.remove(column - 1, lengths[k]);
                ProperSetLine(line - 1, s);
                if (first == 0)
                    first = lengths[k];
                lastLength = lengths[k];
            }
        }
        fUndoList->AddChange(crUnindent, bb, be, removed, oldMode);
    }
    if (oldMode == smColumn) {
        SetCaretAndSelection(caret, bb, be);
    } else {
        bb.Char -= first;
        be.Char -= lastLength;
        SetCaretAndSelection(TBufferCoord{std::max(1, x), caret.Line}, bb, be);
    }
}
