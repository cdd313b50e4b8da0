/*
 * Lets the core hold one TVeEditHighlighter object while the highlighter behind it is swapped
 * through SetHighlighter, without the core seeing a different object.
 */
#pragma once
// Connects a highlighter of the highlighter layer to the editor core, which
// knows highlighters only through TVeEditHighlighter.

#include "highlight/VeCustomHighlighter.h"
#include "text/VeEditHighlighter.h"

#include <QPointer>

class TVeHighlighterLink : public TVeEditHighlighter
{
public:
    TVeCustomHighlighter *Highlighter() const { return m_highlighter.data(); }
    void SetHighlighter(TVeCustomHighlighter *highlighter) { m_highlighter = highlighter; }

    void ResetRange() override;
    void SetRange(TVeRange range) override;
    TVeRange GetRange() const override;
    void SetLine(const QString &text, int lineIndex) override;
    bool GetEol() const override;
    void Next() override;
    void NextToEol() override;
    int GetTokenPos() const override;
    int GetTokenLen() const override;
    QString GetToken() const override;
    int GetTokenKind() const override;
    TVeHighlighterAttributes *GetTokenAttribute() const override;
    bool IsIdentChar(QChar ch) const override;
    bool IsWhiteChar(QChar ch) const override;
    bool IsWordBreakChar(QChar ch) const override;

private:
    // A QPointer clears itself when the highlighter is destroyed, so Highlighter() then returns
    // null instead of a dangling pointer.
    QPointer<TVeCustomHighlighter> m_highlighter;
};
