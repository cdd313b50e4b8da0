/*
 * Forwards each TVeEditHighlighter call from the editor core unchanged to the highlighter set on
 * the link, so the core can scan a line token by token through SetLine, Next and the token getters
 * without knowing the highlighter's concrete type.
 */
#include "editor/VeHighlighterLink.h"

#include "highlight/VeCustomHighlighter.h"

// The link keeps no scan state of its own: range, line and token position all live in the
// highlighter, so after SetHighlighter the next call reads the new highlighter's state.
void TVeHighlighterLink::ResetRange() { m_highlighter->ResetRange(); }
void TVeHighlighterLink::SetRange(TVeRange range) { m_highlighter->SetRange(range); }
TVeRange TVeHighlighterLink::GetRange() const { return m_highlighter->GetRange(); }
void TVeHighlighterLink::SetLine(const QString &text, int lineIndex) { m_highlighter->SetLine(text, lineIndex); }
bool TVeHighlighterLink::GetEol() const { return m_highlighter->GetEol(); }
void TVeHighlighterLink::Next() { m_highlighter->Next(); }
void TVeHighlighterLink::NextToEol() { m_highlighter->NextToEol(); }
int TVeHighlighterLink::GetTokenPos() const { return m_highlighter->GetTokenPos(); }
int TVeHighlighterLink::GetTokenLen() const { return m_highlighter->GetTokenLen(); }
QString TVeHighlighterLink::GetToken() const { return m_highlighter->GetToken(); }
int TVeHighlighterLink::GetTokenKind() const { return m_highlighter->GetTokenKind(); }
TVeHighlighterAttributes *TVeHighlighterLink::GetTokenAttribute() const { return m_highlighter->GetTokenAttribute(); }
bool TVeHighlighterLink::IsIdentChar(QChar ch) const { return m_highlighter->IsIdentChar(ch); }
bool TVeHighlighterLink::IsWhiteChar(QChar ch) const { return m_highlighter->IsWhiteChar(ch); }
bool TVeHighlighterLink::IsWordBreakChar(QChar ch) const { return m_highlighter->IsWordBreakChar(ch); }
