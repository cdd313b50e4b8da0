#pragma once
// The base of the highlighters for programming languages. They share seven
// attributes: comments (italic), identifiers, reserved words (bold), numbers,
// blanks, strings and symbols, which are also the default attributes; a language
// changes their styles and adds its own before SetAttributesOnChange.

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeOperatorTable.h"

class TVeCodeHighlighter : public TVeCustomHighlighter
{
public:
    TVeHighlighterAttributes *CommentAttri = nullptr;
    TVeHighlighterAttributes *IdentifierAttri = nullptr;
    TVeHighlighterAttributes *KeyAttri = nullptr;
    TVeHighlighterAttributes *NumberAttri = nullptr;
    TVeHighlighterAttributes *SpaceAttri = nullptr;
    TVeHighlighterAttributes *StringAttri = nullptr;
    TVeHighlighterAttributes *SymbolAttri = nullptr;

protected:
    // The language's token kinds that the shared attributes draw, and those of
    // the line's end and of a unit no rule takes (which the language maps itself).
    struct TCodeTokenKinds
    {
        int Comment, Identifier, Key, Number, Space, String, Symbol, Null, Unknown;
    };

    // The kinds of a language class that names them tkComment, tkIdentifier, ...
    template <class TSyn>
    static constexpr TCodeTokenKinds CodeTokenKindsOf()
    {
        return {TSyn::tkComment, TSyn::tkIdentifier, TSyn::tkKey,  TSyn::tkNumber, TSyn::tkSpace,
                TSyn::tkString,  TSyn::tkSymbol,     TSyn::tkNull, TSyn::tkUnknown};
    }

    TVeCodeHighlighter(QObject *owner, const TCodeTokenKinds &kinds, const TVeLanguageNames &names);

    // The rules a dispatch ends with, after the language's own, for the unit `c` at
    // Run: a blank, a number where `isNumber` takes the unit (`number` reads it), a
    // word where `isWord` takes it (`word` reads it), the longest operator of
    // `operators` (a symbol token), else a one-unit token of the unknown kind. No
    // operator may start with a unit that starts a number or a word.
    template <typename TIsNumber, typename TNumber, typename TIsWord, typename TWord>
    void CodeToken(char16_t c, const TVeOperatorTable &operators, TIsNumber isNumber, TNumber number, TIsWord isWord,
                   TWord word)
    {
        if (c <= 32)
            BlankProc();
        else if (isNumber(c))
            number();
        else if (isWord(c))
            word();
        else if (const int length = operators.Match(fLine + Run, fLineLen - Run))
            SetToken(m_symbolKind, length);
        else
            SetToken(m_unknownKind, 1);
    }

private:
    int m_symbolKind = 0;
    int m_unknownKind = 0;
};
