/*
 * A highlighter for the export tests that splits one line into tokens. The constructor adds eight
 * attributes with their colours and styles. Each call of Next reads one token from Run onward,
 * records where it starts in fTokenPos and sets m_kind. GetTokenAttribute maps m_kind to its
 * attribute, and GetDefaultAttribute maps the generic attribute indices to the same attributes.
 */
#include "support/WordSyn.h"

#include <QStringView>

TVeWordSyn::TVeWordSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    CommentAttri = AddAttribute(QStringLiteral("Comment"), QStringLiteral("Comment"));
    CommentAttri->SetForeground(clGreen);
    CommentAttri->SetBackground(RGBColor(255, 255, 224));
    CommentAttri->SetStyle({fsItalic});
    KeywordAttri = AddAttribute(QStringLiteral("Reserved_Word"), QStringLiteral("Reserved Word"));
    KeywordAttri->SetForeground(clNavy);
    KeywordAttri->SetStyle({fsBold});
    IdentAttri = AddAttribute(QStringLiteral("Identifier"), QStringLiteral("Identifier"));
    NumberAttri = AddAttribute(QStringLiteral("Number"), QStringLiteral("Number"));
    NumberAttri->SetForeground(clRed);
    NumberAttri->SetStyle({fsUnderline});
    StringAttri = AddAttribute(QStringLiteral("String"), QStringLiteral("String"));
    StringAttri->SetForeground(RGBColor(128, 0, 192));
    StringAttri->SetStyle({fsStrikeOut});
    SpaceAttri = AddAttribute(QStringLiteral("Space"), QStringLiteral("Space"));
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), QStringLiteral("Symbol"));
    SymbolAttri->SetForeground(clMaroon);
    OperatorAttri = AddAttribute(QStringLiteral("Operator"), QStringLiteral("Operator"));
    OperatorAttri->SetForeground(clMaroon);
    SetAttributesOnChange();
}

TVeHighlighterAttributes *TVeWordSyn::GetDefaultAttribute(int index) const
{
    switch (index) {
    case VE_ATTRIB_COMMENT:
        return CommentAttri;
    case VE_ATTRIB_IDENTIFIER:
        return IdentAttri;
    case VE_ATTRIB_KEYWORD:
        return KeywordAttri;
    case VE_ATTRIB_STRING:
        return StringAttri;
    case VE_ATTRIB_WHITESPACE:
        return SpaceAttri;
    case VE_ATTRIB_SYMBOL:
        return SymbolAttri;
    // Number and Operator have no generic index, so they are reached only through
    // GetTokenAttribute.
    default:
        return nullptr;
    }
}

TVeHighlighterAttributes *TVeWordSyn::GetTokenAttribute() const
{
    switch (m_kind) {
    case tkComment:
        return CommentAttri;
    case tkKeyword:
        return KeywordAttri;
    case tkIdent:
        return IdentAttri;
    case tkNumber:
        return NumberAttri;
    case tkString:
        return StringAttri;
    case tkSpace:
        return SpaceAttri;
    case tkSymbol:
        return SymbolAttri;
    case tkOperator:
        return OperatorAttri;
    case tkNull:
        break;
    }
    return nullptr;
}

void TVeWordSyn::Next()
{
    // The token spans fTokenPos up to the new Run, so the start is saved before Run moves.
    fTokenPos = Run;
    if (Run >= fLineLen) {
        m_kind = tkNull;
        // One call past the last token gives tkNull and sets Run to fLineLen + 1, which GetEol
        // reads as the end of the line. For "ab" the first call yields "ab" with Run at 2, and the
        // second call sets Run to 3. An empty line gives tkNull on the first call.
        Run = fLineLen + 1;
        StepExpanded();
        return;
    }
    const char16_t c = fLine[Run];
    auto isLetter = [](char16_t u) { return QChar(u).isLetter() || u == '_' || u == '$'; };
    if (c == '/' && At(Run + 1) == '/') {
        m_kind = tkComment;
        // A comment takes the rest of the line.
        Run = fLineLen;
    } else if (c == '"') {
        m_kind = tkString;
        ++Run;
        while (Run < fLineLen && fLine[Run] != '"')
            ++Run;
        // An unclosed string runs to the end of the line; the closing quote is part of the token
        // only when one is found.
        if (Run < fLineLen)
            ++Run;
    } else if (isLetter(c)) {
        // '$' and '_' count as letters and digits may follow, so "$n" and "v1" are each one token,
        // but a digit cannot start one.
        while (Run < fLineLen && (isLetter(fLine[Run]) || QChar(fLine[Run]).isDigit()))
            ++Run;
        const QStringView word(fLine + fTokenPos, Run - fTokenPos);
        // The keyword match is exact and case-sensitive, so "If" is an identifier.
        m_kind = word == u"if" || word == u"echo" || word == u"function" ? tkKeyword : tkIdent;
    } else if (c >= '0' && c <= '9') {
        m_kind = tkNumber;
        // Only ASCII digits form a number: "100-n" gives "100", then the operator "-".
        while (Run < fLineLen && fLine[Run] >= '0' && fLine[Run] <= '9')
            ++Run;
    } else if (c == ' ' || c == '\t') {
        m_kind = tkSpace;
        while (Run < fLineLen && (fLine[Run] == ' ' || fLine[Run] == '\t'))
            ++Run;
    } else {
        // Every other UTF-16 unit is a one-unit token. "<" is an operator and "{" is a symbol. A
        // form feed is a symbol, and each half of a surrogate pair is a separate symbol.
        m_kind = QStringView(u"+-*/=<>&").contains(QChar(c)) ? tkOperator : tkSymbol;
        ++Run;
    }
    StepExpanded();
}
