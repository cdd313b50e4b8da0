#include "support/CharSyn.h"

TCharSyn::TCharSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), QStringLiteral("Symbol"));
    IdentAttri = AddAttribute(QStringLiteral("Identifier"), QStringLiteral("Identifier"));
    IdentAttri->SetStyle({fsBold});
    SetAttributesOnChange();
}

TVeHighlighterAttributes *TCharSyn::GetDefaultAttribute(int index) const
{
    switch (index) {
    case VE_ATTRIB_IDENTIFIER:
        return IdentAttri;
    case VE_ATTRIB_SYMBOL:
        return SymbolAttri;
    default:
        return nullptr;
    }
}

TVeHighlighterAttributes *TCharSyn::GetTokenAttribute() const
{
    switch (m_kind) {
    case tkIdent:
        return IdentAttri;
    case tkSymbol:
        return SymbolAttri;
    default:
        return nullptr;
    }
}

void TCharSyn::Next()
{
    fTokenPos = Run;
    if (Run >= fLineLen) {
        if (Run == fLineLen)
            ++m_lines;
        m_kind = tkNull;
        Run = fLineLen + 1;
    } else {
        m_kind = QChar(fLine[Run]).isLetter() ? tkIdent : tkSymbol;
        ++Run;
    }
    TVeCustomHighlighter::Next();
}
