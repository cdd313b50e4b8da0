#pragma once
// The base of the highlighters for programming languages. They share seven
// attributes: comments (italic), identifiers, reserved words (bold), numbers,
// blanks, strings and symbols, which are also the default attributes; a language
// changes their styles and adds its own before SetAttributesOnChange.

#include "highlight/VeCustomHighlighter.h"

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
};
