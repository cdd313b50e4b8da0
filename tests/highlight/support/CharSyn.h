#pragma once
// A minimal language for framework tests: every code unit is a token of its own;
// letters are "Identifier", everything else "Symbol". Its range counts the lines
// scanned since the last reset (so a range round trip is observable).

#include "highlight/VeCustomHighlighter.h"

class TCharSyn : public TVeCustomHighlighter
{
public:
    enum Kind { tkIdent, tkNull, tkSymbol };

    explicit TCharSyn(QObject *owner = nullptr);
    const char *ClassName() const override { return "TCharSyn"; }

    TVeRange GetRange() const override { return m_lines; }
    void SetRange(TVeRange value) override { m_lines = value; }
    void ResetRange() override { m_lines = 0; }

    TVeHighlighterAttributes *IdentAttri = nullptr;
    TVeHighlighterAttributes *SymbolAttri = nullptr;

protected:
    void ScanToken() override;

private:
    TVeRange m_lines = 0;
};
