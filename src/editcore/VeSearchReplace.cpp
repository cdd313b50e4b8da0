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
        m_target.LinesReplaced();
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
    QString text; // the walked line
    if (replaceOne || replaceAll)
        for (int l = start.Line; l <= end.Line; ++l) {
            target.LineInto(l, text);
            budget += 2 * text.size() + 1;
        }
    qint64 handled = 0;
    auto countHandled = [&] {
        if (++handled > budget)
            throw EVeEditError(QStringLiteral("Search and replace stopped: a replacement did not move the search on"));
    };

    int result = 0;
    int line = backwards ? end.Line : start.Line;
    int resumeChar = 0; // after a replacement with line breaks: the first column still to search

    // Whether the match at column c (where it stands now) of length n on the
    // walked line is one to handle: inside the range, not searched already.
    auto wanted = [&](int c, int n) {
        if (columnMode) {
            if (start.Char != end.Char && (c < start.Char || c + n > end.Char))
                return false;
        } else if (!lineMode) {
            if (line == start.Line && c < start.Char)
                return false;
            if (line == end.Line && c + n > end.Char)
                return false;
        }
        // After a replacement with line breaks: what lies before its end
        // was searched already, and an empty match right at its end would
        // only repeat the replacement for ever.
        if (!backwards && resumeChar > 0 && (c < resumeChar || (n == 0 && c == resumeChar)))
            return false;
        if (n == 0 && fromCursor && !selectedOnly && line == origin.Line && c == origin.Char)
            return false;
        return true;
    };

    enum class LineDone { Next, Rescan, Stop };
    // The walked line's matches (count of them found in text) one by one:
    // each selected, asked about and replaced through the target.
    auto matchByMatch = [&](int count) {
        if (count > 0)
            target.LinesReplaced();
        int offset = 0;
        int lastReplaceLength = 0;
        for (int k = 0; k < count; ++k) {
            const int i = backwards ? count - 1 - k : k;
            const int c = engine->GetResult(i) + offset;
            const int n = engine->GetLength(i);
            if (!wanted(c, n))
                continue;
            countHandled();
            ++result;
            target.SelectFound(BufferCoord(c, line), BufferCoord(c + n, line), backwards);
            if (!replaceOne && !replaceAll)
                return LineDone::Stop;

            TVeReplaceAction action = raReplace;
            if (prompt && target.HasReplaceTextHandler())
                action = target.DoOnReplaceText(search, replace, line, c);
            if (action == raCancel)
                return LineDone::Stop;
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
                    return LineDone::Stop;
                if (backwards)
                    continue; // the matches before it are where they were
                line = caret.Line;
                resumeChar = caret.Char;
                return LineDone::Rescan;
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
                return LineDone::Stop;
            if (!target.ContinueWalk(backwards ? end.Line - line : line - start.Line, end.Line - start.Line + 1))
                return LineDone::Stop;
        }
        return LineDone::Next;
    };

    // Once every match is to be replaced without a question, a line's
    // matches are replaced in one change of the line: its new text is built
    // as the replacements one by one would leave it. The last such line of
    // the walk is held back and replaced match by match after all, so that
    // the caret, the selection and the view end as they always have; a line
    // whose replacements hold line breaks goes match by match too.
    struct LineChange {
        int line = 0;
        int from = 0; // the first replaced column
        int to = 0;   // one past the last replaced unit (before the change)
        int matches = 0;
        bool changes = false; // a match that is not empty, or a replacement that is not
        QString text;         // what takes the place of from .. to
    } held;
    const bool atOnce = target.ReplacesInLine();
    // Builds the walked line's change into held; false when a replacement
    // holds a line break.
    auto buildChange = [&](int count, LineChange &change) {
        change = LineChange();
        change.line = line;
        int offset = 0;
        int endChar = end.Char;
        const TBufferCoord savedEnd = end;
        for (int i = 0; i < count; ++i) {
            const int c = engine->GetResult(i);
            const int n = engine->GetLength(i);
            // The test as it would meet the match after the ones before it
            // were replaced (a column range does not move with them).
            end.Char = endChar;
            const bool take = wanted(backwards ? c : c + offset, n);
            end = savedEnd;
            if (!take)
                continue;
            const QString occurrence = QStringView(text).mid(c - 1, n).toString();
            const QString replacement = engine->Replace(occurrence, replace, i);
            for (QChar u : replacement)
                if (u == u'\n' || u == u'\r')
                    return false;
            if (change.matches == 0)
                change.from = c;
            else
                change.text += QStringView(text).mid(change.to - 1, c - change.to);
            change.text += replacement;
            change.to = c + n;
            ++change.matches;
            change.changes = change.changes || n > 0 || !replacement.isEmpty();
            if (!backwards && replacement.size() != n) {
                offset += int(replacement.size()) - n;
                if (!columnMode && line == end.Line)
                    endChar += int(replacement.size()) - n;
            }
        }
        return true;
    };
    // Puts a held line's change in place; false when the target declined it
    // (nothing changed then).
    auto putHeld = [&] {
        if (held.matches == 0)
            return true;
        // Empty matches replaced by nothing change nothing, as one by one.
        const bool done = !held.changes || target.ReplaceInLine(held.line, held.from, held.to, held.text);
        if (done)
            held.matches = 0;
        return done;
    };
    // The held line replaced match by match (as the last line of the walk,
    // or when the target declined the change in one piece).
    auto replayHeld = [&] {
        if (held.matches == 0)
            return LineDone::Next;
        const int saved = line;
        line = held.line;
        result -= held.matches;
        handled -= held.matches;
        held.matches = 0;
        target.LineInto(line, text);
        const LineDone done = matchByMatch(engine->FindAll(text));
        line = saved;
        return done;
    };

    try {
        while (backwards ? line >= start.Line : line <= end.Line) {
            const int total = end.Line - start.Line + 1;
            if (!target.ContinueWalk(backwards ? end.Line - line : line - start.Line, total)) {
                if (!putHeld())
                    replayHeld();
                return result;
            }
            target.LineInto(line, text);
            const int count = engine->FindAll(text);
            if (atOnce && replaceAll && !prompt && resumeChar == 0 && count > 0) {
                LineChange change;
                if (buildChange(count, change)) {
                    if (change.matches > 0) {
                        for (int k = 0; k < change.matches; ++k)
                            countHandled();
                        result += change.matches;
                        if (!putHeld() && replayHeld() == LineDone::Stop)
                            return result;
                        held = std::move(change);
                    }
                    line += backwards ? -1 : 1;
                    continue;
                }
                if (!putHeld() && replayHeld() == LineDone::Stop)
                    return result;
                // The line's text is the engine's again.
                target.LineInto(line, text);
                engine->FindAll(text);
            }
            const LineDone done = matchByMatch(count);
            if (done == LineDone::Stop)
                return result;
            if (done == LineDone::Rescan)
                continue;
            resumeChar = 0;
            line += backwards ? -1 : 1;
        }
        replayHeld();
    } catch (...) {
        // What was replaced stays replaced, the held line too.
        putHeld();
        throw;
    }
    return result;
}
