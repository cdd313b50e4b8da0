#pragma once
// A small fixed language for the exporter tests: keywords (if, echo,
// function), identifiers, numbers, "strings", // comments to the end of the
// line, runs of blanks, and one-unit symbols and operators. Operator and
// Symbol are different attributes with the same colours and style.

#include "highlight/VeCustomHighlighter.h"

class TVeWordSyn : public TVeCustomHighlighter
{
public:
    enum Kind { tkNull, tkComment, tkKeyword, tkIdent, tkNumber, tkString, tkSpace, tkSymbol, tkOperator };

    explicit TVeWordSyn(QObject *owner = nullptr);
    const char *ClassName() const override { return "TVeWordSyn"; }

    TVeHighlighterAttributes *GetDefaultAttribute(int index) const override;
    bool GetEol() const override { return Run == fLineLen + 1; }
    int GetTokenKind() const override { return m_kind; }
    TVeHighlighterAttributes *GetTokenAttribute() const override;
    void Next() override;

    TVeHighlighterAttributes *CommentAttri = nullptr;
    TVeHighlighterAttributes *KeywordAttri = nullptr;
    TVeHighlighterAttributes *IdentAttri = nullptr;
    TVeHighlighterAttributes *NumberAttri = nullptr;
    TVeHighlighterAttributes *StringAttri = nullptr;
    TVeHighlighterAttributes *SpaceAttri = nullptr;
    TVeHighlighterAttributes *SymbolAttri = nullptr;
    TVeHighlighterAttributes *OperatorAttri = nullptr;

private:
    Kind m_kind = tkNull;
};
