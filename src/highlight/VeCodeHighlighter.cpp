/*
 * Builds the shared base of the code highlighters. It creates the seven common attributes for the
 * language's own token kinds and names six of them as default attributes. It also stores the
 * symbol and unknown kinds that CodeToken emits.
 */
#include "highlight/VeCodeHighlighter.h"

TVeCodeHighlighter::TVeCodeHighlighter(QObject *owner, const TCodeTokenKinds &kinds, const TVeLanguageNames &names)
    : TVeCustomHighlighter(owner), m_symbolKind(kinds.Symbol), m_unknownKind(kinds.Unknown)
{
    CommentAttri = AddAttribute(QStringLiteral("Comment"), SVeAttrComment, {kinds.Comment}, {fsItalic});
    IdentifierAttri = AddAttribute(QStringLiteral("Identifier"), SVeAttrIdentifier, {kinds.Identifier});
    KeyAttri = AddAttribute(QStringLiteral("ReservedWord"), SVeAttrReservedWord, {kinds.Key}, {fsBold});
    NumberAttri = AddAttribute(QStringLiteral("Number"), SVeAttrNumber, {kinds.Number});
    SpaceAttri = AddAttribute(QStringLiteral("Space"), SVeAttrSpace, {kinds.Space});
    StringAttri = AddAttribute(QStringLiteral("String"), SVeAttrString, {kinds.String});
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), SVeAttrSymbol, {kinds.Symbol});
    // The number attribute is created but left out of the defaults.
    SetDefaultAttributes({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
    SetBreakTokens(kinds.Null, kinds.Space, kinds.Unknown);
    SetLanguageNames(names);
}
