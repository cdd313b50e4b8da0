#pragma once
// The buffer walk of the editor's search and replace, apart from the editor
// control: it asks a search engine for the matches of each line in the range,
// selects each match, asks whether to replace it and replaces it through the
// editor. The editor's SearchReplace hands itself over as the target.

#include "text/VeEditSearchCustom.h"
#include "text/VeEditTypes.h"

#include <QString>

// What the walk needs of an editor. Positions are 1-based.
class TVeSearchReplaceTarget
{
public:
    virtual ~TVeSearchReplaceTarget() = default;

    virtual int LineCount() const = 0;
    // The line's text; empty for a line outside the text.
    virtual QString LineText(int line) const = 0;
    // The same into `text`, which a walk over many lines reuses.
    virtual void LineInto(int line, QString &text) const { text = LineText(line); }
    virtual bool SelAvail() const = 0;
    virtual TBufferCoord BlockBegin() const = 0;
    virtual TBufferCoord BlockEnd() const = 0;
    // The mode of the current selection.
    virtual TVeSelectionMode ActiveSelectionMode() const = 0;
    virtual TBufferCoord CaretXY() const = 0;
    virtual void SetCaretXY(TBufferCoord value) = 0;
    virtual void SetBlockEnd(TBufferCoord value) = 0;
    // Shows a match: the block from begin to end, the line centred in the
    // view, the caret at the block's end (at its begin when caretAtBegin).
    virtual void SelectFound(TBufferCoord begin, TBufferCoord end, bool caretAtBegin) = 0;
    // Replaces the selection as one undoable step; the caret ends after the
    // inserted text. Blanks at the lines' ends stay: the walk has the lines
    // trimmed once their replacements are done (TrimReplacedLines).
    virtual void SetSelTextExternal(const QString &text) = 0;
    // After the last replacement of a walked line through SetSelTextExternal:
    // the lines first..last, which hold what became of it, lose their
    // trailing blanks where the editor trims them, as part of the last
    // replacement's undo step.
    virtual void TrimReplacedLines(int first, int last)
    {
        (void)first;
        (void)last;
    }
    // Replacing a line's matches in one change: the text from column from up
    // to (not including) column to of the line becomes text, recorded for
    // undo in the walk's step, caret and selection left as they are, the
    // line's end trimmed as TrimReplacedLines would. False (nothing changed)
    // where the change cannot be made that way. A
    // target that has it says so in ReplacesInLine; LinesReplaced ends a run
    // of such changes (before the walk returns).
    virtual bool ReplacesInLine() const { return false; }
    virtual bool ReplaceInLine(int line, int from, int to, const QString &text)
    {
        (void)line;
        (void)from;
        (void)to;
        (void)text;
        return false;
    }
    virtual void LinesReplaced() {}
    // True when someone answers the replace prompt.
    virtual bool HasReplaceTextHandler() const = 0;
    virtual TVeReplaceAction DoOnReplaceText(const QString &search, const QString &replace, int line, int column) = 0;
    // The paint lock, the undo block, and the transient painting's notice.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void BeginUndoBlock() = 0;
    virtual void EndUndoBlock() = 0;
    virtual void TransientOperation(bool begins) = 0;
    // Asked before every line and after every match: done of total lines of
    // the range are walked. False stops the walk where it is; what was
    // replaced stays replaced.
    virtual bool ContinueWalk(int done, int total)
    {
        (void)done;
        (void)total;
        return true;
    }
};

// Finds (and replaces) search in the target's text; returns the number of
// matches handled, skipped ones included. Raises EVeEditError "No search
// engine has been assigned" without an engine, and passes on the engine's
// errors; an empty search text finds nothing. Each line is searched once, as
// it was before the walk replaced anything on it: a replacement that holds a
// line break moves the rest of the line, and its matches, to the line it ends
// on. The empty line after a final line break is not searched; an empty match
// right at the caret (where the search starts) is passed over, so that finding
// the next match always moves on.
//
// Once every match is to be replaced without a question (replace-all, or
// the prompt answered with raReplaceAll), a target that ReplacesInLine gets
// each line's replacements in one change; the text, the caret, the selection
// and the count come out as from the match-by-match walk.
//
// The walk always ends: each line of the range is searched once, and what
// the replacements put in is not searched again.
int VeSearchReplace(TVeSearchReplaceTarget &target, TVeEditSearchCustom *engine, const QString &search,
                    const QString &replace, TVeSearchOptions options);
