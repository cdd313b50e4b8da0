// TVeEditCore: search and replace. The buffer walk lives in VeSearchReplace;
// the editor hands itself over as the walk's target.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditCorePrivate.h"
#include "editcore/VeSearchReplace.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace {

// Before the progress shows, a long walk lets the window repaint this often
// (and timers run), without the user's input: no key reaches the text while
// the walk goes over it.
constexpr qint64 kRepaintBeforeProgressMs = 50;

} // namespace

class TVeEditCoreSearchTarget final : public TVeSearchReplaceTarget
{
public:
    explicit TVeEditCoreSearchTarget(TVeEditCore &edit) : m_edit(edit), m_next(edit.fSearchProgressDelay)
    {
        m_clock.start();
    }

    int LineCount() const override { return m_edit.fLines->GetCount(); }
    QString LineText(int line) const override
    {
        return line >= 1 && line <= m_edit.fLines->GetCount() ? m_edit.fLines->Get(line - 1) : QString();
    }
    void LineInto(int line, QString &text) const override { m_edit.fLines->GetInto(line - 1, text); }
    bool SelAvail() const override { return m_edit.SelAvail(); }
    TBufferCoord BlockBegin() const override { return m_edit.BlockBegin(); }
    TBufferCoord BlockEnd() const override { return m_edit.BlockEnd(); }
    TVeSelectionMode ActiveSelectionMode() const override { return m_edit.ActiveSelectionMode(); }
    TBufferCoord CaretXY() const override { return m_edit.CaretXY(); }
    void SetCaretXY(TBufferCoord value) override { m_edit.SetCaretXY(value); }
    void SetBlockEnd(TBufferCoord value) override { m_edit.SelectRange(m_edit.fBlockBegin, value, m_edit.CaretXY()); }
    void SelectFound(TBufferCoord begin, TBufferCoord end, bool caretAtBegin) override
    {
        TVePaintLockScope lock(m_edit);
        // The line centred first, then the caret at the match (which may
        // scroll sideways).
        m_edit.SetCaretXYEx(false, BufferCoord(1, begin.Line));
        m_edit.EnsureCursorPosVisibleEx(true);
        m_edit.SelectRange(begin, end, caretAtBegin ? begin : end);
    }
    void SetSelTextExternal(const QString &text) override
    {
        // A match is replaced where it stands, also an empty one (no
        // selection): in line or column mode the insertion would otherwise go
        // in front of the line or down the column.
        struct NormalMode {
            TVeSelectionMode &mode;
            const TVeSelectionMode saved;
            ~NormalMode() { mode = saved; }
        } normal{m_edit.fSelectionMode, m_edit.fSelectionMode};
        m_edit.fSelectionMode = smNormal;
        // The line is trimmed once, after its last replacement: a trim now
        // would move the blanks of matches still to come (and put them back
        // as padding when they are replaced).
        TVeOptionScope noTrim(m_edit.fOptions, eoTrimTrailingSpaces, false);
        // A replacement confirmed on its own is a step of its own: group
        // undo joins it neither with what was changed before nor with the
        // next one (an insertion or a deletion alone is a change like a
        // typed key's). Its line's trim joins it; the walk's end closes the
        // last one's step. The replacements after Yes to All are one step,
        // the undo block's.
        if (!m_inUndoBlock) {
            EndGroup();
            m_replacedAlone = true;
        }
        m_edit.SetSelTextExternal(text);
    }
    void TrimReplacedLines(int first, int last) override
    {
        if (!m_edit.HasOption(eoTrimTrailingSpaces) || m_edit.TextFrozen())
            return;
        TVeEditStringList &lines = *m_edit.fLines;
        // A match the walk stopped at stays selected (as far as it is left).
        const bool selected = m_edit.SelAvail();
        const TBufferCoord begin = m_edit.fBlockBegin, end = m_edit.fBlockEnd, caret = m_edit.CaretXY();
        bool trimmed = false;
        for (int line = std::max(first, 1); line <= std::min(last, lines.GetCount()); ++line) {
            const QStringView text = lines.GetView(line - 1);
            if (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t')) {
                m_edit.ProperSetLine(line - 1, text.toString());
                trimmed = true;
            }
        }
        if (!trimmed)
            return;
        m_edit.RecordTrimmedBlanks();
        if (selected && !m_edit.SelAvail())
            m_edit.SelectRange(begin, end, caret);
    }
    bool ReplacesInLine() const override { return true; }
    bool ReplaceInLine(int line, int from, int to, const QString &text) override
    {
        TVeEditStringList &lines = *m_edit.fLines;
        if (m_edit.TextFrozen() || line < 1 || line > lines.GetCount())
            return false;
        // A line still as loaded is read through scratch: decoded into a
        // buffer of its own, it would cost memory only to be replaced.
        const QStringView old = lines.PeekView(line - 1, m_scratch);
        if (from < 1 || to < from || to - 1 > old.size())
            return false;
        // The replaced words are mostly the same few: the undo records share
        // one copy of each while it repeats.
        const QStringView cut = old.mid(from - 1, to - from);
        if (cut != QStringView(m_removed))
            m_removed = cut.toString();
        const QString removed = m_removed;
        QString now;
        now.reserve(old.size() - removed.size() + text.size());
        now += old.left(from - 1);
        now += text;
        now += old.mid(to - 1);
        // The lines' change notices go out once for a run of lines.
        if (!m_linesChanging) {
            lines.BeginUpdate();
            m_linesChanging = true;
        }
        // Trimmed once, the cut recorded after the change it follows.
        lines.Put(line - 1, m_edit.TrimForStore(line - 1, now));
        m_edit.fUndoList->AddChange(crInsert, BufferCoord(from, line), BufferCoord(from + int(text.size()), line),
                                    removed, smNormal);
        m_edit.RecordTrimmedBlanks();
        return true;
    }
    void LinesReplaced() override
    {
        if (m_linesChanging) {
            m_linesChanging = false;
            m_edit.fLines->EndUpdate();
        }
    }
    bool HasReplaceTextHandler() const override { return bool(m_edit.OnReplaceText); }
    TVeReplaceAction DoOnReplaceText(const QString &search, const QString &replace, int line, int column) override
    {
        const TVeReplaceAction action = m_edit.DoOnReplaceText(search, replace, line, column);
        // The time the question waited for its answer is no time of the
        // walk: the progress shows only when the rest of it is long.
        if (!m_reported) {
            m_clock.restart();
            m_next = m_edit.fSearchProgressDelay;
            m_nextRepaint = kRepaintBeforeProgressMs;
        }
        return action;
    }
    void BeginUpdate() override { m_edit.BeginUpdate(); }
    void EndUpdate() override { m_edit.EndUpdate(); }
    // The replacements are a step of their own: with group undo, what was
    // changed before the walk or a key typed where it left the caret would
    // otherwise join them, and one undo would take both together.
    void BeginUndoBlock() override
    {
        EndGroup();
        m_edit.BeginUndoBlock();
        m_inUndoBlock = true;
    }
    void EndUndoBlock() override
    {
        m_edit.EndUndoBlock();
        m_inUndoBlock = false;
        EndGroup();
    }
    void TransientOperation(bool begins) override
    {
        if (begins)
            m_edit.BeginTransientOperation();
        else
            m_edit.EndTransientOperation();
    }
    bool ContinueWalk(int done, int total) override
    {
        if (!m_edit.OnSearchProgress)
            return true;
        const qint64 elapsed = m_clock.elapsed();
        if (elapsed < m_next) {
            if (!m_reported && elapsed >= m_nextRepaint && QCoreApplication::instance()) {
                LinesReplaced();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                m_nextRepaint = m_clock.elapsed() + kRepaintBeforeProgressMs;
            }
            return true;
        }
        m_next = elapsed + m_edit.fSearchProgressInterval;
        LinesReplaced();
        bool cancel = false;
        m_total = total;
        m_reported = true;
        m_edit.OnSearchProgress(&m_edit, done, total, cancel);
        if (cancel)
            m_edit.fSearchCancelled = true;
        return !cancel;
    }
    // The walk is over: a replacement made on its own ends its step, so that
    // what is typed next is a step of its own too.
    void EndWalk()
    {
        if (m_replacedAlone)
            EndGroup();
        m_replacedAlone = false;
        ReportEnd();
    }

private:
    // A walk that reported progress reports its end as all lines done.
    void ReportEnd()
    {
        if (!m_reported || !m_edit.OnSearchProgress)
            return;
        m_reported = false;
        bool cancel = false;
        m_edit.OnSearchProgress(&m_edit, m_total, m_total, cancel);
    }

    // Ends the group that group undo would join the next change to.
    void EndGroup()
    {
        if (m_edit.HasOption(eoGroupUndo) && m_edit.fUndoList->CanUndo())
            m_edit.fUndoList->AddGroupBreak();
    }

    TVeEditCore &m_edit;
    bool m_inUndoBlock = false;
    bool m_replacedAlone = false;
    QElapsedTimer m_clock;
    qint64 m_next; // ms since the start of the walk
    qint64 m_nextRepaint = kRepaintBeforeProgressMs;
    bool m_reported = false;
    bool m_linesChanging = false;
    int m_total = 0;
    QString m_scratch; // a loaded line's text while its replacement is built
    QString m_removed; // what the last replacement took away, shared by its undo record
};

int TVeEditCore::SearchReplace(const QString &search, const QString &replace, TVeSearchOptions options)
{
    fSearchCancelled = false;
    if (TextFrozen() && (options.Contains(soReplace) || options.Contains(soReplaceAll)))
        return 0;
    TVeEditCoreSearchTarget target(*this);
    int result = 0;
    try {
        result = VeSearchReplace(target, fSearchEngine.data(), search, replace, options);
    } catch (...) {
        target.EndWalk();
        throw;
    }
    target.EndWalk();
    return result;
}

void TVeEditCore::SetSearchProgressTiming(int delayMs, int intervalMs)
{
    fSearchProgressDelay = std::max(0, delayMs);
    fSearchProgressInterval = std::max(0, intervalMs);
}

TVeReplaceAction TVeEditCore::DoOnReplaceText(const QString &search, const QString &replace, int line, int column)
{
    TVeReplaceAction action = raCancel;
    if (OnReplaceText)
        OnReplaceText(this, search, replace, line, column, action);
    return action;
}

void TVeEditCore::SelectRange(const TBufferCoord &begin, const TBufferCoord &end, const TBufferCoord &caret)
{
    TVePaintLockScope lock(*this);
    if (SelAvail())
        InvalidateSelection();
    SetCaretXYEx(true, caret);
    if (fActiveSelectionMode != smNormal)
        SetActiveSelectionMode(smNormal);
    TBufferCoord b = begin, e = end;
    ClampToText(b, true);
    ClampToText(e, true);
    fBlockBegin = b;
    fBlockEnd = e;
    InvalidateLines(std::min(b.Line, e.Line), std::max(b.Line, e.Line));
    StatusChanged(scSelection);
}
