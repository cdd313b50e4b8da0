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
    // Where an empty match is no step forward. Taken before the empty last
    // line below leaves the range: from a caret there, the end of the line
    // above is a step backwards.
    const TBufferCoord origin = backwards ? end : start;
    // A text that ends in a line break shows an empty line after it, which
    // is no line of the text: nothing is found there (an empty match would
    // give the text a last line of its own).
    const int lineCount = target.LineCount();
    if (end.Line == lineCount && lineCount > 1 && end.Char == 1 && target.LineText(lineCount).isEmpty()) {
        --end.Line;
        if (!columnMode)
            end.Char = int(target.LineText(end.Line).size()) + 1;
    }

    engine->SetOptions(options);
    engine->SetPattern(search);
    WalkState state(target);
    if (replaceAll && !prompt) {
        state.LockPaint();
        state.OpenUndoBlock();
    }

    QString text; // the walked line
    int result = 0;
    int line = backwards ? end.Line : start.Line;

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
        if (n == 0 && fromCursor && !selectedOnly && line == origin.Line && c == origin.Char)
            return false;
        return true;
    };

    enum class LineDone { Next, Stop };
    // The walked line's matches (count of them found in text) one by one:
    // each selected, asked about and replaced through the target. The
    // matches are those of the line as it was: a replacement is not searched
    // again, and anchors and look-behind see the line's own text, also after
    // a replacement that broke the line (the rest of the line and its
    // matches then stand on the line the replacement ended on). The line's
    // end is trimmed once, after its last replacement; `line` ends on the
    // line that holds the end of the walked one.
    auto matchByMatch = [&](int count) {
        if (count > 0)
            target.LinesReplaced();
        const int first = line;
        int added = 0;    // lines the replacements added after first
        bool any = false; // whether a replacement changed the line
        int offset = 0;   // where the rest of the line stands now: column minus column found
        int lastReplaceLength = 0;
        auto walk = [&] {
            for (int k = 0; k < count; ++k) {
                const int i = backwards ? count - 1 - k : k;
                const int found = engine->GetResult(i);
                const int c = found + offset;
                const int n = engine->GetLength(i);
                if (!wanted(c, n))
                    continue;
                ++result;
                target.SelectFound(BufferCoord(c, line), BufferCoord(c + n, line), backwards);
                if (!replaceOne && !replaceAll)
                    return LineDone::Stop;

                TVeReplaceAction action = raReplace;
                if (prompt && target.HasReplaceTextHandler())
                    action = target.DoOnReplaceText(search, replace, line, c);
                if (action == raCancel)
                    return LineDone::Stop;
                if (action == raReplaceAll) {
                    state.LockPaint();
                    state.OpenUndoBlock();
                    prompt = false;
                    replaceAll = true;
                }
                bool replaced = false;
                bool broke = false; // the replacement held a line break
                if (action == raReplace || action == raReplaceAll) {
                    const QString occurrence = QStringView(text).mid(found - 1, n).toString();
                    const QString replacement = engine->Replace(occurrence, replace, i);
                    target.SetSelTextExternal(replacement);
                    // An empty match replaced by nothing changes nothing.
                    any = any || n > 0 || !replacement.isEmpty();
                    replaced = true;
                    const TBufferCoord caret = target.CaretXY();
                    const int linesAdded = caret.Line - line;
                    if (linesAdded > 0) {
                        // The rest of the line moved to the line the
                        // replacement ended on.
                        if (end.Line == line && !columnMode)
                            end.Char += caret.Char - (c + n);
                        if (end.Line >= line)
                            end.Line += linesAdded;
                        added += linesAdded;
                        lastReplaceLength = 0;
                        broke = true;
                        if (!backwards) {
                            line = caret.Line;
                            offset = caret.Char - (found + n);
                        }
                    } else {
                        lastReplaceLength = caret.Char - c;
                    }
                }
                if (!backwards && !broke) {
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
        LineDone done = LineDone::Next;
        try {
            done = walk();
        } catch (...) {
            if (any)
                target.TrimReplacedLines(first, first + added);
            throw;
        }
        if (any)
            target.TrimReplacedLines(first, first + added);
        return done;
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
        int lastEnd = 0;      // the column after the last replacement walked, once changed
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
            // Walking backwards, the leftmost match is the last one.
            if (!backwards || change.matches == 0)
                change.lastEnd = c + offset + int(replacement.size());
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
                // Cancelled: what was replaced stays, and the caret goes
                // after the last replacement, as when the walk ends.
                const int heldLine = held.line, heldEnd = held.lastEnd;
                const bool heldMatches = held.matches > 0;
                if (!putHeld())
                    replayHeld();
                else if (heldMatches)
                    target.SetCaretXY(BufferCoord(heldEnd, heldLine));
                return result;
            }
            target.LineInto(line, text);
            const int count = engine->FindAll(text);
            if (atOnce && replaceAll && !prompt && count > 0) {
                LineChange change;
                if (buildChange(count, change)) {
                    if (change.matches > 0) {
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
            if (matchByMatch(count) == LineDone::Stop)
                return result;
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
