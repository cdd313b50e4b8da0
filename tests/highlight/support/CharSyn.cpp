/*
 * Gives every code unit its own token: letters become tkIdent with the bold Identifier attribute,
 * anything else tkSymbol; at the line's end ScanToken yields tkNull and bumps the line count that
 * GetRange reports.
 */
#include "support/CharSyn.h"

TCharSyn::TCharSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), QStringLiteral("Symbol"), {tkSymbol});
    IdentAttri = AddAttribute(QStringLiteral("Identifier"), QStringLiteral("Identifier"), {tkIdent});
    IdentAttri->SetStyle({fsBold});
    SetAttributesOnChange();
    SetDefaultAttributes({nullptr, IdentAttri, nullptr, nullptr, nullptr, SymbolAttri});
    SetBreakTokens(tkNull, tkSymbol, tkSymbol);
}

void TCharSyn::ScanToken()
{
    if (Run >= fLineLen) {
        ++m_lines;
        fTokenId = tkNull;
        Run = fLineLen + 1;
    } else {
        fTokenId = QChar(fLine[Run]).isLetter() ? tkIdent : tkSymbol;
        ++Run;
    }
}
