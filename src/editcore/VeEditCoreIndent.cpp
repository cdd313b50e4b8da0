// Tab and Shift+Tab (with smart tabs under the words of the lines above) and
// the block indent and unindent of the selected lines.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"
#include "text/VeUnicode.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

bool IsTabOrSpace(QChar c) { return c == u' ' || c == u'\t'; }

// The pieces one after the other into text, in the memory it has.
void Join(QString &text, std::initializer_list<QStringView> pieces)
{
    qsizetype size = 0;
    for (const QStringView piece : pieces)
        size += piece.size();
    text.resize(size);
    char16_t *to = reinterpret_cast<char16_t *>(text.data());
    for (const QStringView piece : pieces) {
        if (!piece.isEmpty())
            std::memcpy(to, piece.utf16(), std::size_t(piece.size()) * 2);
        to += piece.size();
    }
}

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
            // The block indent shifts the begin's column too, so after a whole-line indent the end
            // with the smaller column is set back to 1 and the line's new leading indent stays
            // inside the selection.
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
    // m is the buffer char on the line above under the caret's display column, and i is the
    // distance in chars from m to the next word start there; i stays 0 when no line qualifies.
    int m = 0;
    int smartLine = 0;
    if (HasOption(eoSmartTabs) && fCaretY > 1 && fCaretY <= count) {
        const int column = BufferToDisplayPos(CaretXY()).Column;
        for (int line = fCaretY - 1; line >= 1; --line) {
            m = DisplayToBufferPos(TDisplayCoord{column, LineToRow(line)}).Char;
            const QStringView s = fLines->GetView(line - 1);
            // A line that ends before column m cannot show a word there, so the search goes on
            // upward; only the first line long enough is used.
            if (s.size() < m)
                continue;
            // The rest of the word at m is counted first, then the blanks after it. For example,
            // with "int  x" above and m = 2, "nt" gives i = 2 and the two blanks give i = 4, so
            // the target is char 6, the x.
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
        // The deletion of the selection and the inserted tab text form one undo step.
        TVeUndoBlockScope block(*fUndoList);
        if (SelAvail()) {
            ClampSelectionToText();
            fUndoList->AddChange(crDelete, fBlockBegin, fBlockEnd, SelTextForUndo(), fActiveSelectionMode);
            SetSelTextPrimitive(QString());
            RecordTrimmedBlanks();
        }
        const TBufferCoord start = CaretXY();
        // Without smart tabs, the spaces run to the next tab stop. For example, with a tab width
        // of 4 and the caret at char 6: 4 - (5 % 4) = 3 spaces, so the caret reaches char 9.
        if (i == 0)
            i = HasOption(eoTabsToSpaces) ? fTabWidth - (start.Char - 1) % fTabWidth : fTabWidth;
        const QString lineText = LineText();
        QString t;
        if (HasOption(eoTabsToSpaces)) {
            // With tabs as spaces, i spaces are typed, also in the smart case, where i is counted
            // in chars of the line above.
            t = QString(i, u' ');
            newX = start.Char + i;
        } else if (HasOption(eoTrimTrailingSpaces) && start.Char > lineText.size()) {
            // Nothing is typed: the caret only moves.
            const int p = DisplayX();
            // For example, at display column 6 with a tab width of 4, the non-smart distance is 4
            // - (5 % 4) = 3, so the caret moves to the next tab stop.
            const int distance = smart ? BufferToDisplayPos(TBufferCoord{m + i, smartLine}).Column - p
                                       : fTabWidth - (p - 1) % fTabWidth;
            newX = start.Char + distance;
        } else {
            if (smart) {
                QString before = lineText.left(start.Char - 1);
                before.remove(u'\t');
                // Tabs are removed before the blank test, so only a line that is blank up to the
                // caret gets the filled indent; otherwise one tab is typed.
                if (WideTrim(before).isEmpty()) {
                    // Fills the gap to the target column with tabs, then spaces.
                    const int p = DisplayX();
                    const int c = BufferToDisplayPos(TBufferCoord{m + i, smartLine}).Column;
                    // For example, with p = 3, target c = 12 and a tab width of 4: d = 9 and k =
                    // 2, so one tab brings d to 7, a second tab brings it to 3, and 3 spaces
                    // follow; 3 + 2 + 4 + 3 = 12.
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
            // On a line that is blank after trimming, the caret advances by the display width of
            // t; on other lines it advances by t's char count.
            if (HasOption(eoTrimTrailingSpaces) && TrimTrailingSpaces(lineText).isEmpty())
                newX = start.Char + GetExpandedLength(t, fTabWidth);
            else
                newX = start.Char + int(t.size());
        }
        if (!t.isEmpty()) {
            // A typed tab goes to the caret, also in line mode.
            TVeSelectionMode mode = fActiveSelectionMode;
            // The change of mode is kept in fActiveSelectionMode, so the edit stays in normal mode
            // after the key.
            if (mode == smLine)
                mode = fActiveSelectionMode = smNormal;
            if (mode == smNormal)
                RecordPaddingBefore(start);
            SetSelTextPrimitiveEx(mode, t, true);
            // fInsertedEnd, as the insertion left it, ends the insert record; in column mode no
            // insert record is added here.
            if (mode != smColumn)
                fUndoList->AddChange(crInsert, start, fInsertedEnd, QString(), smNormal);
        }
    }
    // The caret is placed after the undo block has closed, at the char worked out in every branch
    // above.
    ForceCaretX(newX);
    EnsureCursorPosVisible();
}

void TVeEditCore::DoShiftTabKey()
{
    // The early return leaves the buffer untouched when it is empty or when the caret is below its
    // last line.
    if (HasOption(eoTabIndent) && (GetSelTabBlock() || GetSelTabLine())) {
        DoBlockUnindent();
        return;
    }
    const int count = fLines->GetCount();
    if (count == 0 || fCaretY > count)
        return;
    TVePaintLockScope lock(*this);
    int x = fCaretX;
    // Smart Shift+Tab moves x back over spaces, then over non-spaces, of the nearest line above
    // that reaches the caret. For example, with "ab  cd" above and the caret at char 6, x becomes
    // 5, the start of "cd".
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
        // d is the tab stop before the caret in chars. For example, with the caret at char 7 and a
        // tab width of 4: (5 / 4) * 4 + 1 = 5.
        const int d = ((fCaretX - 2) / fTabWidth) * fTabWidth + 1;
        // A line that ends before d loses nothing; only the caret moves back to d.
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
    // The end is clamped to one past the line end, so only existing chars are deleted. The silent
    // delete record keeps the caret, not the clamped end.
    const TBufferCoord to{std::min<int>(caret.Char, int(t.size()) + 1), caret.Line};
    if (from.Char < to.Char) {
        const QString removed = GetTextRange(from, to, smNormal, true);
        DeleteRange(from, to, smNormal);
        fUndoList->AddChange(crSilentDelete, from, caret, removed, smNormal);
    }
    InternalSetCaretXY(from);
    SetBlockBegin(CaretXY());
}

void TVeEditCore::ApplyLineShift(TVeLineShift &shift, bool forwards, bool recording)
{
    // c0 is the zero-based column where the piece is inserted or where chars are taken.
    const qsizetype c0 = shift.Column - 1;
    const bool trim = recording && HasOption(eoTrimTrailingSpaces);
    // A recording run rebuilds every record. A replay reads the records, so a replay of an
    // unindent takes exactly what the first run took.
    if (recording) {
        shift.Fills.clear();
        shift.Cuts.clear();
        shift.CutText.clear();
        if (!shift.Indents)
            shift.Taken.assign(std::size_t(std::max(0, shift.LineCount)), 0);
    }
    // The records of the lines, met in line order.
    std::size_t fill = 0;
    std::size_t cut = 0;
    qsizetype cutAt = 0;
    // Cuts holds (line, length) pairs, and CutText holds their blanks back to back. cutAt walks
    // CutText, so lines must be met in ascending order, as are the fills.
    const auto cutOf = [&](int k) -> QStringView {
        if (cut >= shift.Cuts.size() || shift.Cuts[cut].first != k)
            return {};
        const QStringView blanks = QStringView(shift.CutText).mid(cutAt, shift.Cuts[cut].second);
        cutAt += blanks.size();
        ++cut;
        return blanks;
    };
    const auto fillOf = [&](int k) {
        if (fill >= shift.Fills.size() || shift.Fills[fill].first != k)
            return 0;
        return shift.Fills[fill++].second;
    };
    QString whole;
    // An unindent's blanks come from here (a tab's width is at most 256).
    const QString spaces = shift.Indents ? QString() : QString(257, u' ');
    const auto make = [&](int index, QStringView old, QString &text) {
        const int k = index - (shift.FirstLine - 1);
        if (forwards) {
            if (shift.Indents) {
                // A line that ends before the column is padded with blanks, and the fill is
                // recorded so that undo can drop the padding along with the piece.
                if (old.size() < c0) {
                    // Filled with blanks up to the column first.
                    const int blanks = int(c0 - old.size());
                    if (recording)
                        shift.Fills.emplace_back(k, blanks);
                    Join(text, {old, QString(blanks, u' '), shift.Piece});
                } else {
                    Join(text, {old.left(c0), shift.Piece, old.mid(c0)});
                }
            } else {
                std::uint16_t &code = shift.Taken[std::size_t(k)];
                if (recording) {
                    // A tab, or up to a tab's width of blanks and a tab after them.
                    const qsizetype i = std::min(c0, old.size());
                    int n = 0;
                    bool tab = false;
                    if (i < old.size() && old[i] == u'\t') {
                        tab = true;
                    } else {
                        while (n < fTabWidth && i + n < old.size() && old[i + n] == u' ')
                            ++n;
                        tab = n < fTabWidth && i + n < old.size() && old[i + n] == u'\t';
                    }
                    code = TVeLineShift::TakenCode(n, tab);
                }
                const int n = TVeLineShift::TakenLength(code);
                if (n == 0)
                    return false;
                Join(text, {old.left(c0), old.mid(c0 + n)});
            }
            // Trimmed as the step trimmed it.
            if (trim) {
                // Trailing blanks left by the step are cut, and their count and text are recorded
                // for replay and undo.
                qsizetype kept = text.size();
                while (kept > 0 && (text[kept - 1] == u' ' || text[kept - 1] == u'\t'))
                    --kept;
                if (kept < text.size()) {
                    shift.Cuts.emplace_back(k, int(text.size() - kept));
                    shift.CutText += QStringView(text).mid(kept);
                    text.truncate(kept);
                }
            } else if (!recording) {
                // A forward replay drops as many trailing chars as the recorded cut.
                text.chop(cutOf(k).size());
            }
            return true;
        }
        // Back: the line with its cut blanks again, less what the step put in
        // or with what it took out.
        const QStringView blanks = cutOf(k);
        // The line as the step left it before trimming (most lines: what
        // stands, and the cut blanks after it).
        QStringView line = old;
        // When the step cut blanks, the line is first rebuilt with those blanks appended in whole,
        // so that the column offsets match the state before trimming.
        if (!blanks.isEmpty()) {
            Join(whole, {old, blanks});
            line = whole;
        }
        if (shift.Indents) {
            const int filled = fillOf(k);
            // A padded line was the old text, the fill and the piece, so the padding and the piece
            // are both dropped from the end.
            if (filled > 0)
                Join(text, {line.left(line.size() - filled - shift.Piece.size())});
            else
                Join(text, {line.left(c0), line.mid(c0 + shift.Piece.size())});
            return true;
        }
        const std::uint16_t code = shift.Taken[std::size_t(k)];
        if (code == 0)
            return false;
        // The back step reads code >> 1 as the number of blanks and the lowest bit as the tab, and
        // puts both back at c0.
        Join(text, {line.left(c0), QStringView(spaces).left(code >> 1), QStringView(u"\t").left(code & 1),
                    line.mid(c0)});
        return true;
    };
    TVePaintLockScope lock(*this);
    // PutLines rebuilds LineCount lines from FirstLine with make, which is passed each line's
    // index and old text.
    fLines->PutLines(shift.FirstLine - 1, shift.LineCount, make);
}

void TVeEditCore::ReplayLineShift(TVeLineShift &shift, bool redo, TVeSelectionMode mode)
{
    TVePaintLockScope lock(*this);
    // Undo and redo replay the recorded shift without re-recording it, then restore the caret and
    // selection stored for that side.
    ApplyLineShift(shift, redo, false);
    if (redo)
        SetReplaySelection(shift.CaretAfter, shift.BeginAfter, shift.EndAfter, mode);
    else
        SetReplaySelection(shift.CaretBefore, shift.BeginBefore, shift.EndBefore, mode);
    EnsureCursorPosVisible();
}

void TVeEditCore::DoBlockIndent()
{
    // When ThroughLongStepDoor returns true, given a callback that repeats this indent, nothing
    // more is done here.
    if (!SelAvail() || ThroughLongStepDoor([this] { DoBlockIndent(); }))
        return;
    const TVeSelectionMode oldMode = fActiveSelectionMode;
    TActiveModeScope restore(*this, oldMode);
    TVePaintLockScope lock(*this);
    TBufferCoord caret = CaretXY();
    const TBufferCoord bb = BlockBegin();
    TBufferCoord be = BlockEnd();
    int last;
    int x;
    // A selection that ends at char 1 leaves that line out, and the caret goes to char 1.
    // Otherwise the caret moves right by the length of the indent piece.
    if (be.Char == 1) {
        last = be.Line - 1;
        x = 1;
    } else {
        last = be.Line;
        x = caret.Char + (HasOption(eoTabsToSpaces) ? fTabWidth : 1);
    }
    auto shift = NewLineShift(bb, be, last, oldMode, true);
    shift->Piece = HasOption(eoTabsToSpaces) ? QString(fTabWidth, u' ') : QStringLiteral("\t");
    const int indentLength = int(shift->Piece.size());
    ApplyLineShift(*shift, true, true);
    caret.Char = x;
    if (be.Char > 1)
        be.Char += indentLength;
    // The new ends are set as column ends, not clamped to the lines.
    fActiveSelectionMode = smColumn;
    SetCaretAndSelection(caret, TBufferCoord{bb.Char + indentLength, bb.Line}, be);
    // The undo record is made only when some line was shifted and the undo list is not locked. The
    // restore scope resets the mode when the function ends.
    if (shift->LineCount > 0 && !fUndoList->Locked())
        AddLineShiftItem(std::move(shift), crIndent, oldMode, bb, be);
}

void TVeEditCore::DoBlockUnindent()
{
    if (!SelAvail() || ThroughLongStepDoor([this] { DoBlockUnindent(); }))
        return;
    const TVeSelectionMode oldMode = fActiveSelectionMode;
    TActiveModeScope restore(*this, oldMode);
    TVePaintLockScope lock(*this);
    const TBufferCoord caret = CaretXY();
    TBufferCoord bb = BlockBegin();
    TBufferCoord be = BlockEnd();
    const int last = be.Char == 1 ? be.Line - 1 : be.Line;
    auto shift = NewLineShift(bb, be, last, oldMode, false);
    ApplyLineShift(*shift, true, true);
    // What came off the first and the last line that lost something, and off
    // the caret's line.
    int first = 0;
    int lastLength = 0;
    int x = caret.Char;
    // Taken index k stands for line bb.Line + k. The caret loses what its own line lost, unless it
    // is at char 1.
    for (std::size_t k = 0; k < shift->Taken.size(); ++k) {
        const int n = TVeLineShift::TakenLength(shift->Taken[k]);
        if (bb.Line + int(k) == caret.Line && x != 1)
            x -= n;
        if (n == 0)
            continue;
        if (first == 0)
            first = n;
        lastLength = n;
    }
    // A column selection keeps its ends. Other modes move the begin back by what the first changed
    // line lost, and the end back by what the last one lost.
    if (oldMode == smColumn) {
        SetCaretAndSelection(caret, bb, be);
    } else {
        bb.Char -= first;
        be.Char -= lastLength;
        SetCaretAndSelection(TBufferCoord{std::max(1, x), caret.Line}, bb, be);
    }
    // first stays 0 only when no line lost anything, and then no undo record is made.
    if (first != 0 && !fUndoList->Locked())
        AddLineShiftItem(std::move(shift), crUnindent, oldMode, bb, be);
}

// The shift of the lines from bb's to `last`, with the caret and selection
// as they stand before it.
std::unique_ptr<TVeLineShift> TVeEditCore::NewLineShift(TBufferCoord bb, TBufferCoord be, int last,
                                                        TVeSelectionMode mode, bool indents) const
{
    auto shift = std::make_unique<TVeLineShift>();
    shift->FirstLine = bb.Line;
    shift->LineCount = std::max(0, std::min(last, fLines->GetCount()) - bb.Line + 1);
    // In column mode the shift works at the block's left edge; in any other mode it works at char
    // 1.
    shift->Column = mode == smColumn ? std::min(bb.Char, be.Char) : 1;
    shift->Indents = indents;
    shift->CaretBefore = CaretXY();
    shift->BeginBefore = fBlockBegin;
    shift->EndBefore = fBlockEnd;
    return shift;
}

// One undo record for the whole shift, with the caret and selection it left.
void TVeEditCore::AddLineShiftItem(std::unique_ptr<TVeLineShift> shift, TVeChangeReason reason,
                                   TVeSelectionMode mode, TBufferCoord bb, TBufferCoord be)
{
    // Both callers set the caret and selection before this call, so the after state recorded here
    // is what a redo restores.
    shift->CaretAfter = CaretXY();
    shift->BeginAfter = fBlockBegin;
    shift->EndAfter = fBlockEnd;
    auto item = std::make_unique<TVeEditUndoItem>();
    item->Reason = reason;
    item->SelectionMode = mode;
    item->StartPos = bb;
    item->EndPos = be;
    item->Shift = std::move(shift);
    fUndoList->AddItem(std::move(item));
}
