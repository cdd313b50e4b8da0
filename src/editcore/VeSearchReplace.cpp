#include "editcore/VeSearchReplace.h"

#include "text/VeError.h"

namespace {

// Closes what the walk opened, also when an engine or a handler raises.
class WalkState
{
public:
    explicit WalkState(TVeSearchReplaceTarget &target) : m_target(target) { m_target.TransientOperation(true); }
    ~WalkState()
    {
        if (m_undoBlock)
            m_target.EndUndoBlock();
        if (m_paintLock)
            m_target.EndUpdate();
        m_target.TransientOperation(false);
    }
    WalkState(const WalkState &) = delete;
    WalkState &operator=(const WalkState &) = delete;

    void LockPaint()
    {
        if (!m_paintLock) {
            m_target.BeginUpdate();
            m_paintLock = true;
        }
    }
    void OpenUndoBlock()
    {
        if (!m_undoBlock) {
            m_target.BeginUndoBlock();
            m_undoBlock = true;
        }
    }

private:
    TVeSearchReplaceTarget &m_target;
    bool m_paintLock = false;
    bool m_undoBlock = false;
};

} // namespace

int VeSearchReplace(TVeSearchReplaceTarget &target, TVeEditSearchCustom *engine, const QString &search,
                    const QString &replace, TVeSearchOptions options)
{
    if (!engine)
        throw EVeEditError(QStringLiteral("No search engine has been assigned"));
    if (search.isEmpty())
        return 0;

    const bool backwards = options.Contains(soBackwards);
    bool prompt = options.Contains(soPrompt);
    const bool replaceOne = options.Contains(soReplace);
    bool replaceAll = options.Contains(soReplaceAll);
    const bool fromCursor = !options.Contains(soEntireScope);
    if (!target.SelAvail())
        options.Exclude(soSelectedOnly);
    const bool selectedOnly = options.Contains(soSelectedOnly);
    const TVeSelectionMode mode = target.ActiveSelectionMode();
    const bool columnMode = selectedOnly && mode == smColumn;
    const bool lineMode = selectedOnly && mode == smLine;

    // The range: start .. end, end's column one past the last unit searched.
    TBufferCoord start, end;
    if (selectedOnly) {
        start = target.BlockBegin();
        end = target.BlockEnd();
        if (lineMode) {
            start.Char = 1;
            end.Char = int(target.LineText(end.Line).size()) + 1;
        } else if (columnMode && start.Char > end.Char) {
            std::swap(start.Char, end.Char);
        }
    } else {
        const int last = std::max(target.LineCount(), 1);
        start = BufferCoord(1, 1);
        end = BufferCoord(int(target.LineText(last).size()) + 1, last);
        if (fromCursor) {
            if (backwards)
                end = target.CaretXY();
            else
                start = target.CaretXY();
        }
    }
    // Where an empty match is no step forward.
    const TBufferCoord origin = backwards ? end : start;

    engine->SetOptions(options);
    engine->SetPattern(search);
    WalkState state(target);
    if (replaceAll && !prompt) {
        state.LockPaint();
        state.OpenUndoBlock();
    }

    // Matches that are not empty never overlap, so a line of n characters
    // holds at most n of them and n + 1 empty ones (an empty match and a
    // longer one may start at the same place: "|x" on "x"). A find stops at
    // its first match, so only a replacement needs the count.
    qint64 budget = 1;
    if (replaceOne || replaceAll)
        for (int l = start.Line; l <= end.Line; ++l)
            budget += 2 * target.LineText(l).size() + 1;
    qint64 handled = 0;

    int result = 0;
    int lastReplaceLength = 0;
    int line = backwards ? end.Line : start.Line;
    int resumeChar = 0; // after a replacement with line breaks: the first column still to search
    QString text;
    while (backwards ? line >= start.Line : line <= end.Line) {
        const int total = end.Line - start.Line + 1;
        if (!target.ContinueWalk(backwards ? end.Line - line : line - start.Line, total))
            return result;
        target.LineInto(line, text);
        const int count = engine->FindAll(text);
        int offset = 0;
        bool rescan = false;
        for (int k = 0; k < count; ++k) {
            const int i = backwards ? count - 1 - k : k;
            const int c = engine->GetResult(i) + offset;
            const int n = engine->GetLength(i);
            // The range test.
            if (columnMode) {
                if (start.Char != end.Char && (c < start.Char || c + n > end.Char))
                    continue;
            } else if (!lineMode) {
                if (line == start.Line && c < start.Char)
                    continue;
                if (line == end.Line && c + n > end.Char)
                    continue;
            }
            // After a replacement with line breaks: what lies before its end
            // was searched already, and an empty match right at its end would
            // only repeat the replacement for ever.
            if (!backwards && resumeChar > 0 && (c < resumeChar || (n == 0 && c == resumeChar)))
                continue;
            if (n == 0 && fromCursor && !selectedOnly && line == origin.Line && c == origin.Char)
                continue;
            if (++handled > budget)
                throw EVeEditError(
                    QStringLiteral("Search and replace stopped: a replacement did not move the search on"));
            ++result;
            target.SelectFound(BufferCoord(c, line), BufferCoord(c + n, line), backwards);
            if (!replaceOne && !replaceAll)
                return result;

            TVeReplaceAction action = raReplace;
            if (prompt && target.HasReplaceTextHandler())
                action = target.DoOnReplaceText(search, replace, line, c);
            if (action == raCancel)
                return result;
            bool replaced = false;
            int linesAdded = 0;
            if (action == raReplaceAll) {
                state.LockPaint();
                state.OpenUndoBlock();
                prompt = false;
                replaceAll = true;
            }
            if (action == raReplace || action == raReplaceAll) {
                const QString occurrence = QStringView(text).mid(engine->GetResult(i) - 1, n).toString();
                target.SetSelTextExternal(engine->Replace(occurrence, replace, i));
                const TBufferCoord caret = target.CaretXY();
                linesAdded = caret.Line - line;
                lastReplaceLength = linesAdded == 0 ? caret.Char - c : 0;
                replaced = true;
            }
            if (linesAdded > 0) {
                // The rest of the line moved to the line the replacement
                // ended on: search on from there.
                const TBufferCoord caret = target.CaretXY();
                if (end.Line == line && !columnMode)
                    end.Char += caret.Char - (c + n);
                if (end.Line >= line)
                    end.Line += linesAdded;
                if (!replaceAll)
                    return result;
                if (backwards)
                    continue; // the matches before it are where they were
                line = caret.Line;
                resumeChar = caret.Char;
                rescan = true;
                break;
            }
            if (!backwards) {
                target.SetCaretXY(BufferCoord(c + lastReplaceLength, line));
                if (replaced && lastReplaceLength != n) {
                    offset += lastReplaceLength - n;
                    if (!columnMode && line == end.Line) {
                        end.Char += lastReplaceLength - n;
                        // Searching in a selection keeps the rest of it
                        // selected; the end of the text is no selection.
                        if (selectedOnly)
                            target.SetBlockEnd(end);
                    }
                }
            }
            if (!replaceAll)
                return result;
            if (!target.ContinueWalk(backwards ? end.Line - line : line - start.Line, end.Line - start.Line + 1))
                return result;
        }
        if (rescan)
            continue;
        resumeChar = 0;
        line += backwards ? -1 : 1;
    }
    return result;
}
