/*
 * Keeps a compare pane's text in TLines, together with a caret point, a selection held as two text
 * offsets (anchor and selection caret) and an undo list, and turns keys, typed characters and
 * inserted text into line edits. Most moves set m_caret and then call UpdateCaret, which clamps it
 * and derives m_selCaret from it, so offsets must not be read before that call. Each edit changes
 * the rows between BeginUpdate and EndUpdate, re-derives the caret, collapses the selection,
 * records a TUndoItem and then reports. The caret and selection callbacks fire only when the
 * values differ from those last reported.
 */
#include "compare/CodeEditCore.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

// The undo list is built around this core, whose replay methods (SetSelectionOffsets,
// SetCaretDirect, ReplaceRowsRaw) it calls back.
TCodeEditCore::TCodeEditCore() : m_undo(*this)
{
    // Clearing the rows resets caret, selection and remembered column, so no point is left on a
    // row that no longer exists.
    m_lines.OnCleared = [this] {
        m_caret = QPoint(0, 0);
        m_anchor = m_selCaret = 0;
        m_caretXMemory = 0;
    };
}

void TCodeEditCore::Invalidate()
{
    if (OnInvalidate)
        OnInvalidate();
}

void TCodeEditCore::ScrollCaretIntoView()
{
    if (OnScrollCaretIntoView)
        OnScrollCaretIntoView();
}

QPoint TCodeEditCore::CharPtFromCharPos(qint64 Offset) const
{
    if (m_lines.Count() == 0)
        return QPoint(0, 0);
    // The column is clamped to 0..Len of the row LineOfOffset returns, so an offset beyond that
    // row's text gives its end column.
    const int line = m_lines.LineOfOffset(Offset);
    const qint64 column = std::clamp<qint64>(Offset - m_lines.Offset(line), 0, m_lines.GetLineObj(line).Len);
    return QPoint(int(column), line);
}

qint64 TCodeEditCore::CharPosFromCharPt(QPoint Pt) const
{
    if (m_lines.Count() == 0)
        return 0;
    // Only the row is clamped; the column is added as given, so (3, 5) on a two-row text whose row
    // 1 starts at 10 gives offset 13.
    const int line = std::clamp(Pt.y(), 0, m_lines.Count() - 1);
    return m_lines.Offset(line) + Pt.x();
}

// Clamps the caret into the text, e.g. (65535, 2) on a 7-character row becomes (7, 2), then
// derives the selection caret offset from it; an empty text gives (0, 0) and offset 0.
void TCodeEditCore::UpdateCaret()
{
    if (m_lines.Count() == 0) {
        m_caret = QPoint(0, 0);
    } else {
        const int line = std::clamp(m_caret.y(), 0, m_lines.Count() - 1);
        m_caret = QPoint(std::clamp(m_caret.x(), 0, int(m_lines.GetLineObj(line).Len)), line);
    }
    m_selCaret = CharPosFromCharPt(m_caret);
}

void TCodeEditCore::DoOnCaretPtChange()
{
    // m_lastCaret starts at (-1, -1), so the first call always reports.
    if (m_caret != m_lastCaret) {
        m_lastCaret = m_caret;
        if (OnCaretPtChange)
            OnCaretPtChange();
    }
}

void TCodeEditCore::DoOnSelectionChange()
{
    // Reports only when an offset moved and a selection existed before or exists now; moving an
    // empty selection stays silent, yet the last values are stored either way.
    const bool changed = m_anchor != m_lastAnchor || m_selCaret != m_lastSelCaret;
    const bool wasOrIs = m_lastAnchor != m_lastSelCaret || m_anchor != m_selCaret;
    if (changed && wasOrIs && OnSelectionChange)
        OnSelectionChange();
    m_lastAnchor = m_anchor;
    m_lastSelCaret = m_selCaret;
}

void TCodeEditCore::SetCaretPt(QPoint Pt)
{
    SetCaretPtInternal(Pt, true);
    ScrollCaretIntoView();
}

void TCodeEditCore::SetCaretPtInternal(QPoint Pt, bool DoCollapse)
{
    // The requested column is remembered before clamping, so later Up and Down moves can return to
    // it.
    m_caretXMemory = Pt.x();
    m_caret = Pt;
    UpdateCaret();
    if (DoCollapse)
        Collapse();
    DoOnCaretPtChange();
    DoOnSelectionChange();
    Invalidate();
}

void TCodeEditCore::SetSelectionOffsets(qint64 Anchor, qint64 Caret)
{
    // The offsets are stored as given, without UpdateCaret, so a replay can restore an end past
    // the last row's text, which a caret point cannot express.
    m_anchor = Anchor;
    m_selCaret = Caret;
    m_caret = CharPtFromCharPos(Caret);
}

void TCodeEditCore::SetCaretDirect(QPoint Pt)
{
    m_caret = Pt;
    UpdateCaret();
}

void TCodeEditCore::SetSelStart(qint64 Offset)
{
    // Anchor and caret go to the same offset; after clamping the selection is empty unless Offset
    // lay outside the text.
    m_anchor = Offset;
    m_caret = CharPtFromCharPos(Offset);
    UpdateCaret();
    Invalidate();
}

void TCodeEditCore::SetSelLength(qint64 N)
{
    // The selection is rebuilt from its start: the anchor goes there and the caret N characters
    // on.
    m_anchor = SelStart();
    m_caret = CharPtFromCharPos(m_anchor + N);
    UpdateCaret();
    // An end past the last line's text stands after its (virtual) break.
    if (m_anchor + N > m_selCaret && m_lines.Count() > 0 && m_caret.y() == m_lines.Count() - 1)
        m_selCaret = std::min(m_anchor + N, m_lines.EndOffset());
    Invalidate();
}

void TCodeEditCore::SelectAll()
{
    // Column 65535 is clamped by UpdateCaret to the last row's end; with no rows its empty case
    // gives (0, 0), so Count() - 1 being -1 does no harm.
    m_anchor = 0;
    m_caret = QPoint(65535, m_lines.Count() - 1);
    UpdateCaret();
    ScrollCaretIntoView();
    Invalidate();
    DoOnSelectionChange();
}

void TCodeEditCore::LineMove(int Line, bool Shift)
{
    // Takes the larger of the remembered and current column without updating the memory:
    // remembered 12, through a 3-character row (clamped to 3) and on to a 20-character row, the
    // caret is back at 12. Rows past either end are clamped, so Page Down stops on the last row.
    m_caret = QPoint(std::max(m_caretXMemory, m_caret.x()), Line);
    UpdateCaret();
    if (!Shift)
        Collapse();
}

void TCodeEditCore::ColumnMove(int Column, bool Wrap, bool Shift)
{
    const int lineLen = m_lines.Count() ? int(m_lines.GetLineObj(m_caret.y()).Len) : 0;
    // With Wrap, a move left of column 0 goes to the end of the row above, and a move right from
    // the row's end goes to the start of the row below; on the first or last row the column is
    // clamped instead.
    if (Wrap && Column < 0 && m_caret.y() > 0)
        m_caret = QPoint(65535, m_caret.y() - 1);
    else if (Wrap && Column > m_caret.x() && m_caret.x() >= lineLen && m_caret.y() < m_lines.Count() - 1)
        m_caret = QPoint(0, m_caret.y() + 1);
    else
        m_caret.setX(Column);
    CaretMoved(Shift);
}

void TCodeEditCore::CaretMoved(bool Shift)
{
    UpdateCaret();
    // Horizontal moves reset the remembered column to where the caret landed.
    m_caretXMemory = m_caret.x();
    if (!Shift)
        Collapse();
}

void TCodeEditCore::KeyDown(TCodeEditKey Key, bool Shift, bool Ctrl)
{
    // Any character above code 32 counts as part of a word, punctuation included; only spaces and
    // control characters separate words.
    const auto isWordChar = [](QChar c) { return c.unicode() > 32; };
    switch (Key) {
    case ckPageUp:
        LineMove(m_caret.y() - VisibleLines, Shift);
        break;
    case ckPageDown:
        LineMove(m_caret.y() + VisibleLines, Shift);
        break;
    case ckHome:
        // Ctrl+Home first goes to row 0, then to column 0; Ctrl+End asks for row Count(), which
        // UpdateCaret clamps to the last row.
        if (Ctrl)
            LineMove(0, Shift);
        ColumnMove(0, false, Shift);
        break;
    case ckEnd:
        if (Ctrl)
            LineMove(m_lines.Count(), Shift);
        ColumnMove(65535, false, Shift);
        break;
    case ckUp:
        LineMove(m_caret.y() - 1, Shift);
        break;
    case ckDown:
        LineMove(m_caret.y() + 1, Shift);
        break;
    case ckLeft:
        if (!Ctrl) {
            ColumnMove(m_caret.x() - 1, true, Shift);
        } else if (m_lines.Count()) {
            const QString &s = m_lines.Get(m_caret.y());
            int x = std::min(m_caret.x(), int(s.size()));
            // At column 0 Ctrl+Left goes to the end of the row above; otherwise it skips
            // separators, then word characters. In "foo  bar" from column 8 it stops at 5, and
            // from 5 at 0.
            if (x == 0 && m_caret.y() > 0) {
                m_caret = QPoint(65535, m_caret.y() - 1);
            } else {
                while (x > 0 && !isWordChar(s[x - 1]))
                    --x;
                while (x > 0 && isWordChar(s[x - 1]))
                    --x;
                m_caret.setX(x);
            }
            CaretMoved(Shift);
        }
        break;
    case ckRight:
        if (!Ctrl) {
            ColumnMove(m_caret.x() + 1, true, Shift);
        } else if (m_lines.Count()) {
            const QString &s = m_lines.Get(m_caret.y());
            int x = m_caret.x();
            // At a row's end Ctrl+Right goes to the start of the row below (on the last row it
            // stays). Otherwise it skips the word, then the separators after it: "foo  bar" from 0
            // stops at 5.
            if (x >= s.size()) {
                if (m_caret.y() < m_lines.Count() - 1)
                    m_caret = QPoint(0, m_caret.y() + 1);
            } else {
                while (x < s.size() && isWordChar(s[x]))
                    ++x;
                while (x < s.size() && !isWordChar(s[x]))
                    ++x;
                m_caret.setX(x);
            }
            CaretMoved(Shift);
        }
        break;
    case ckDelete:
        // Delete is sent as character 7, the forward delete; Ctrl+Delete does nothing here.
        if (!Ctrl)
            KeyPressWhileEditing(QChar(7));
        break;
    }
    CaretAndSelectionChanged();
    // The caret moved: the view repaints (the caret row at least).
    Invalidate();
}

void TCodeEditCore::KeyPressWhileEditing(QChar Key)
{
    if (ReadOnly)
        return;
    const ushort k = Key.unicode();
    // Other control characters are dropped; Tab (9) is inserted like any character.
    if (k < 32 && k != 7 && k != 8 && k != 9 && k != 13)
        return;
    // On an empty text, deletes do nothing and any other key first creates row 0; Enter stops
    // there, with no undo step.
    if (m_lines.Count() == 0) {
        if (k == 7 || k == 8)
            return;
        m_lines.Add(QString());
        m_caret = QPoint(0, 0);
        UpdateCaret();
        Collapse();
        if (k == 13) {
            Invalidate();
            return;
        }
    }
    // The item starts as a typed character; the delete cases change its kind and text.
    TUndoItem item;
    item.Kind = ukCharTyped;
    item.NewText = QString(Key);
    item.SelBefore = m_selCaret;
    item.CaretBefore = m_caret;
    bool record = true;
    const bool selection = m_anchor != m_selCaret;
    const int y = m_caret.y();
    const QString line = m_lines.Get(y);
    if (k == 7) {
        if (selection) {
            // DeleteSelection records its own step, so this item is dropped.
            DeleteSelection();
            record = false;
        } else if (m_caret.x() < line.size()) {
            item.Kind = ukCharDeleted;
            item.OldText = QString(line[m_caret.x()]);
            m_lines.Put(y, line.left(m_caret.x()) + line.mid(m_caret.x() + 1));
        } else if (y < m_lines.Count() - 1) {
            item.Kind = ukCharDeleted;
            item.OldText = QStringLiteral("\r");
            m_lines.BeginUpdate();
            // Column 0 at a row's end means the row is empty: it is deleted, so the next row keeps
            // its own break.
            if (m_caret.x() > 0) {
                const QString next = m_lines.Get(y + 1);
                // The joined line keeps the break of the line it took in.
                const TLineBreak brk = m_lines.GetLineObj(y + 1).Break;
                // An empty next row adds no text; only its break is taken over.
                if (!next.isEmpty())
                    m_lines.Put(y, line + next);
                m_lines.GetLineObj(y).Break = brk;
                m_lines.Delete(y + 1);
            } else {
                m_lines.Delete(y);
            }
            m_lines.EndUpdate();
        } else {
            return;
        }
    } else if (k == 8) {
        if (selection) {
            DeleteSelection();
            record = false;
        } else if (m_caret.x() > 0) {
            // The item records the deleted character's own position, not where the caret started.
            item.Kind = ukCharDeleted;
            item.OldText = QString(line[m_caret.x() - 1]);
            m_lines.Put(y, line.left(m_caret.x() - 1) + line.mid(m_caret.x()));
            m_caret.rx() -= 1;
            item.CaretBefore = m_caret;
            item.SelBefore = m_selCaret - 1;
        } else if (y > 0) {
            item.Kind = ukCharDeleted;
            item.OldText = QStringLiteral("\r");
            const QString previous = m_lines.Get(y - 1);
            m_lines.BeginUpdate();
            if (!previous.isEmpty()) {
                const TLineBreak brk = m_lines.GetLineObj(y).Break;
                if (!line.isEmpty())
                    m_lines.Put(y - 1, previous + line);
                m_lines.GetLineObj(y - 1).Break = brk;
                m_lines.Delete(y);
                m_caret = QPoint(int(previous.size()), y - 1);
            } else {
                m_lines.Delete(y - 1);
                m_caret = QPoint(0, y - 1);
            }
            m_lines.EndUpdate();
            UpdateCaret();
            item.CaretBefore = m_caret;
            item.SelBefore = m_selCaret;
        } else {
            return;
        }
    } else {
        // Typing over a selection is two steps: the character, then the
        // deleted text, each undone on its own.
        DeleteSelection();
        if (m_lines.Count() == 0) {
            // The selection was the whole text: the character starts a new first line.
            m_lines.Add(QString());
            m_caret = QPoint(0, 0);
            UpdateCaret();
            Collapse();
        }
        item.SelBefore = m_selCaret;
        item.CaretBefore = m_caret;
        const int yy = m_caret.y();
        const QString cur = m_lines.Get(yy);
        const int x = std::min(m_caret.x(), int(cur.size()));
        // Enter at column 0 inserts an empty row above with the default break; mid-row it splits,
        // and at the end it adds an empty row below. The new row takes the old break and the old
        // row gets the default one: "abcd" with CRLF split at 2 under a default LF gives "ab" with
        // LF and "cd" with CRLF.
        if (k == 13) {
            m_lines.BeginUpdate();
            TLineObj obj;
            obj.Modified = true;
            obj.BackClr = m_lines.Color;
            obj.Break = m_lines.GetLineObj(yy).Break;
            if (x == 0) {
                obj.Break = m_lines.DefaultBreak;
                m_lines.InsertWithObj(yy, QString(), obj);
            } else if (x < cur.size()) {
                m_lines.Put(yy, cur.left(x));
                m_lines.GetLineObj(yy).Break = m_lines.DefaultBreak;
                m_lines.InsertWithObj(yy + 1, cur.mid(x), obj);
            } else {
                m_lines.GetLineObj(yy).Break = m_lines.DefaultBreak;
                m_lines.InsertWithObj(yy + 1, QString(), obj);
            }
            m_lines.EndUpdate();
            m_caret = QPoint(0, yy + 1);
        } else {
            // The character goes in at the caret, whose column is clamped to the row's length.
            m_lines.Put(yy, cur.left(x) + Key + cur.mid(x));
            m_caret = QPoint(x + 1, yy);
        }
    }
    m_caretXMemory = m_caret.x();
    UpdateCaret();
    Collapse();
    ScrollCaretIntoView();
    DoOnCaretPtChange();
    // Only typed items store an after position; delete items keep the one set above.
    if (record) {
        if (item.Kind == ukCharTyped) {
            item.CaretAfter = m_caret;
            item.SelAfter = m_selCaret;
        }
        m_undo.Add(item);
    }
    Invalidate();
}

QString TCodeEditCore::GetSelection() const
{
    // With no rows, or anchor equal to caret, there is nothing to return.
    if (m_anchor == m_selCaret || m_lines.Count() == 0)
        return QString();
    const QPoint p1 = CharPtFromCharPos(SelStart());
    const qint64 maxOffset = SelStart() + SelLength();
    QPoint p2 = CharPtFromCharPos(maxOffset);
    QString text;
    // A selection within one row's text is a plain slice of it.
    if (p1.y() == p2.y() && maxOffset <= m_lines.Offset(p2.y()) + m_lines.GetLineObj(p2.y()).Len)
        return m_lines.Get(p1.y()).mid(p1.x(), p2.x() - p1.x());
    text = m_lines.Get(p1.y()).mid(p1.x());
    // Rows are joined with "\r\n" whatever breaks the rows hold.
    for (int y = p1.y() + 1; y <= p2.y(); ++y)
        text += QStringLiteral("\r\n") + m_lines.Get(y).left(y == p2.y() ? p2.x() : m_lines.Get(y).size());
    // A selection that ends past the last line takes its break too.
    if (maxOffset > m_lines.Offset(p2.y()) + m_lines.GetLineObj(p2.y()).Len)
        text += QStringLiteral("\r\n");
    return text;
}

void TCodeEditCore::DeleteSelection()
{
    if (m_anchor == m_selCaret || ReadOnly || m_lines.Count() == 0)
        return;
    TUndoItem item;
    item.Kind = ukSelectionDeleted;
    item.SelBefore = m_selCaret;
    item.AnchorBefore = m_anchor;
    item.OldText = GetSelection();
    const qint64 minOffset = SelStart();
    const qint64 maxOffset = minOffset + SelLength();
    const QPoint p1 = CharPtFromCharPos(minOffset);
    const QPoint p2 = CharPtFromCharPos(maxOffset);
    const int last = m_lines.Count() - 1;
    // The end offset lies beyond the end row's text, i.e. on or after its break.
    const bool pastEnd = maxOffset > m_lines.Offset(p2.y()) + m_lines.GetLineObj(p2.y()).Len;
    // A selection from (0, 0) through the last row's end is the whole text: ClearRows, whose
    // OnCleared resets caret and selection.
    if (p1 == QPoint(0, 0) && p2.y() == last && (p2.x() == m_lines.GetLineObj(last).Len || pastEnd)) {
        m_lines.ClearRows();
        item.SelMinAfter = 0;
        item.CaretAfter = QPoint(0, 0);
    } else {
        m_lines.BeginUpdate();
        const QString head = m_lines.Get(p1.y()).left(p1.x());
        // A selection that ends after a line's break takes the whole line.
        int endLine = p2.y();
        QString rest = m_lines.Get(p2.y()).mid(p2.x());
        bool wholeEnd = false;
        if (pastEnd) {
            wholeEnd = true;
            rest.clear();
        }
        // Mid-row start: the rows after the start row through the end row go, and the start row
        // becomes head plus rest, keeping the end row's break.
        if (p1.x() > 0) {
            const TLineBreak brk = m_lines.GetLineObj(endLine).Break;
            for (int y = endLine; y > p1.y(); --y)
                m_lines.Delete(y);
            m_lines.Put(p1.y(), head + rest);
            m_lines.GetLineObj(p1.y()).Break = brk;
        } else {
            // Column-0 start: whole rows go from the start row down, the end row too when the
            // break was taken; otherwise the end row moves up and keeps only its text after the
            // selection. From (0, 1) to (2, 3), rows 1 and 2 go and row 3, now row 1, keeps its
            // text from column 2.
            const int lastDeleted = wholeEnd ? endLine : endLine - 1;
            for (int y = lastDeleted; y >= p1.y(); --y)
                m_lines.Delete(y);
            if (!wholeEnd && p2.x() > 0)
                m_lines.Put(p1.y(), rest);
        }
        m_lines.EndUpdate();
        m_caret = p1;
        UpdateCaret();
        Collapse();
        item.SelMinAfter = minOffset;
        item.CaretAfter = m_caret;
    }
    m_caretXMemory = m_caret.x();
    UpdateCaret();
    Collapse();
    m_undo.Add(item);
    DoOnCaretPtChange();
    DoOnSelectionChange();
    Invalidate();
}

void TCodeEditCore::SetSelection(const QString &Text)
{
    if (ReadOnly)
        return;
    const bool hadSelection = m_anchor != m_selCaret;
    DeleteSelection();
    if (Text.isEmpty())
        return;
    TUndoItem item;
    item.Kind = ukTextInserted;
    item.SelBefore = m_selCaret;
    item.CaretBefore = m_caret;
    // An insert that replaced a selection, or follows a MoveSelection delete, is linked to that
    // deletion so one undo takes both; during replay no link is made.
    item.Linked = (hadSelection || std::exchange(m_linkNextInsert, false)) && !m_undo.Replaying();
    if (m_lines.Count() == 0) {
        m_lines.Add(QString());
        m_caret = QPoint(0, 0);
        UpdateCaret();
        Collapse();
        item.SelBefore = 0;
        item.CaretBefore = m_caret;
    }
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // Text is split at any break style; a final break would leave an empty last part, which is
    // removed.
    QStringList parts = Text.split(breaks);
    const bool endsWithBreak = Text.endsWith(u'\r') || Text.endsWith(u'\n');
    if (endsWithBreak)
        parts.removeLast();
    m_lines.BeginUpdate();
    const int y = m_caret.y();
    const QString cur = m_lines.Get(y);
    const int x = std::min(m_caret.x(), int(cur.size()));
    const QString before = cur.left(x);
    const QString after = cur.mid(x);
    TLineObj fresh;
    fresh.Modified = true;
    fresh.BackClr = m_lines.Color;
    fresh.Break = m_lines.DefaultBreak;
    // Mid-row: the first part joins the text before the caret, later parts become new rows with
    // the default break, and the last row gets the old break and the text after the caret. "ab|cd"
    // with "X\nY" gives "abX" and "Ycd", caret (1, 1).
    if (x > 0) {
        if (endsWithBreak)
            parts.append(QString());
        const TLineBreak brk = m_lines.GetLineObj(y).Break;
        m_lines.Put(y, before + parts[0]);
        int line = y;
        for (int i = 1; i < parts.size(); ++i) {
            m_lines.GetLineObj(line).Break = m_lines.DefaultBreak;
            m_lines.InsertWithObj(++line, parts[i], fresh);
        }
        m_lines.GetLineObj(line).Break = brk;
        const int column = int(m_lines.Get(line).size());
        m_lines.Put(line, m_lines.Get(line) + after);
        m_caret = QPoint(column, line);
    } else if (endsWithBreak) {
        for (int i = 0; i < parts.size(); ++i)
            m_lines.InsertWithObj(y + i, parts[i], fresh);
        m_caret = QPoint(0, y + int(parts.size()));
    } else {
        // Column 0 without a final break: all parts but the last become rows above, and the last
        // is put in front of the current row.
        for (int i = 0; i + 1 < parts.size(); ++i)
            m_lines.InsertWithObj(y + i, parts[i], fresh);
        const int line = y + int(parts.size()) - 1;
        m_lines.Put(line, parts.last() + m_lines.Get(line));
        m_caret = QPoint(int(parts.last().size()), line);
    }
    m_lines.EndUpdate();
    m_caretXMemory = m_caret.x();
    UpdateCaret();
    Collapse();
    item.SelAfter = m_selCaret;
    item.NewText = Text;
    m_undo.Add(item);
    CaretAndSelectionChanged();
    Invalidate();
}

bool TCodeEditCore::MoveSelection(qint64 Offset)
{
    const qint64 first = SelStart();
    const qint64 last = first + SelLength();
    if (ReadOnly || first == last || (Offset >= first && Offset <= last))
        return false;
    const QString text = GetSelection();
    DeleteSelection();
    // A drop after the selection shifts back by its length since the deletion moved that text:
    // selection 2..5 dropped at 10 lands at 7.
    const qint64 drop = Offset > last ? Offset - (last - first) : Offset;
    SetCaretPtInternal(CharPtFromCharPos(drop), true);
    m_linkNextInsert = true;
    SetSelection(text);
    m_linkNextInsert = false;
    // The anchor at the drop point and the caret after the insert select the moved text again.
    m_anchor = drop;
    DoOnSelectionChange();
    Invalidate();
    return true;
}

void TCodeEditCore::ReplaceRowsRaw(int First, int OldCount, const std::vector<TUndoRow> &Rows)
{
    // Rows that stand in for rows are replaced where they are; only the
    // difference in count moves the rows after them.
    m_lines.BeginUpdate();
    const int common = std::min<int>(OldCount, int(Rows.size()));
    for (int i = 0; i < common; ++i)
        m_lines.Replace(First + i, Rows[std::size_t(i)].Text, Rows[std::size_t(i)].Obj);
    // Surplus old rows are deleted from the back so the indexes still to delete stay valid.
    for (int i = OldCount - 1; i >= common; --i)
        m_lines.Delete(First + i);
    for (std::size_t i = std::size_t(common); i < Rows.size(); ++i)
        m_lines.InsertWithObj(First + int(i), Rows[i].Text, Rows[i].Obj);
    m_lines.EndUpdate();
    UpdateCaret();
    Collapse();
}

void TCodeEditCore::ReplaceRows(int First, int OldCount, const std::vector<TUndoRow> &Rows)
{
    if (ReadOnly)
        return;
    TUndoItem item;
    item.Kind = ukRowsReplaced;
    item.FirstRow = First;
    // The old rows are copied before the replace so undo can restore them.
    for (int i = 0; i < OldCount; ++i)
        item.OldRows.push_back(TUndoRow{m_lines.Get(First + i), m_lines.GetLineObj(First + i)});
    item.NewRows = Rows;
    ReplaceRowsRaw(First, OldCount, Rows);
    m_undo.Add(item);
    SetCaretPtInternal(QPoint(0, First), true);
}

// Reports caret, then selection, then scrolls; each callback fires only on a real change.
void TCodeEditCore::CaretAndSelectionChanged()
{
    DoOnCaretPtChange();
    DoOnSelectionChange();
    ScrollCaretIntoView();
}

bool TCodeEditCore::Undo()
{
    // Listeners are told even when nothing was undone; the change checks keep them silent then.
    const bool done = m_undo.DoUndo();
    CaretAndSelectionChanged();
    return done;
}

bool TCodeEditCore::Redo()
{
    const bool done = m_undo.DoRedo();
    CaretAndSelectionChanged();
    return done;
}
