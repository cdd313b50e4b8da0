#pragma once
// The highlighter as the editor core drives it: the token protocol reduced to
// what range scanning, the attribute lookup and the word routines need. The
// highlighter layer sits above the text layer, so it is reached through this
// interface; an adapter beside the editor control connects a real highlighter.

#include "text/VeEditTypes.h"

#include <QChar>
#include <QString>

// The highlighter's display attribute of a token class; defined by the
// highlighter layer and only passed through here.
class TVeHighlighterAttributes;

class TVeEditHighlighter
{
public:
    virtual ~TVeEditHighlighter() = default;

    virtual void ResetRange() = 0;
    virtual void SetRange(TVeRange range) = 0;
    virtual TVeRange GetRange() const = 0;
    // Sets the line (its 0-based index) and scans its first token.
    virtual void SetLine(const QString &text, int lineIndex) = 0;
    virtual bool GetEol() const = 0;
    virtual void Next() = 0;
    virtual void NextToEol() = 0;
    // 0-based start of the current token, its length and text.
    virtual int GetTokenPos() const = 0;
    virtual int GetTokenLen() const = 0;
    virtual QString GetToken() const = 0;
    virtual int GetTokenKind() const = 0;
    virtual TVeHighlighterAttributes *GetTokenAttribute() const = 0;

    // The highlighter's default attribute of an index (0 comment, 1 identifier,
    // 2 keyword, 3 string, 4 white space, 5 symbol); none when it has none.
    virtual TVeHighlighterAttributes *GetDefaultAttribute(int index) const
    {
        Q_UNUSED(index);
        return nullptr;
    }

    virtual bool IsIdentChar(QChar ch) const = 0;
    virtual bool IsWhiteChar(QChar ch) const = 0;
    virtual bool IsWordBreakChar(QChar ch) const = 0;

    // Moves the range over a whole line without reading its tokens, where the
    // language can tell the state the line ends in from a quick look at it
    // (a line of code without an open string or comment at its end, a line
    // inside a block comment). True: the range is exactly where SetLine and
    // NextToEol would have left it. False: nothing changed; scan the line.
    virtual bool SkimLine(const QString &text)
    {
        Q_UNUSED(text);
        return false;
    }
};

// The range after a line, from the highlighter's range: skimmed where the
// highlighter can, scanned where it cannot.
inline TVeRange RangeAfterLine(TVeEditHighlighter &highlighter, const QString &text, int lineIndex)
{
    if (!highlighter.SkimLine(text)) {
        highlighter.SetLine(text, lineIndex);
        highlighter.NextToEol();
    }
    return highlighter.GetRange();
}
