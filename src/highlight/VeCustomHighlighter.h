#pragma once
// The highlighter framework: a highlighter cuts one line at a time into tokens,
// each with a kind and a display attribute, and carries what the next line needs
// (an open comment, string or heredoc) in a range value.
//
// Token protocol: ResetRange (first line) or SetRange (the range stored for the
// line before); SetLine or SetLineExpandedAtWideGlyphs, which scan the first
// token; then, while !GetEol(), read the token (GetToken, GetTokenPos,
// GetTokenKind, GetTokenAttribute, or their expanded forms) and call Next;
// finally GetRange gives the state for the next line.
//
// A highlighter is a shared object of the user-interface thread: a caller sets
// the range and the line and reads all of its tokens before anyone else uses it.
//
// The base is the editor's highlighter (TVeEditHighlighter) and the scanning
// cursor every language shares: the line and the index of the next unit (Run),
// the current token's kind, the blank and line-end steps, and a table from token
// kind to attribute. A language file gives the token kinds, its attributes and
// ScanToken, which reads one token from Run.

#include "highlight/VeHighlighterAttributes.h"
#include "highlight/VeHighlighterStrConst.h"
#include "highlight/VeNotifyEventChain.h"
#include "highlight/VePersistent.h"
#include "text/VeEditHighlighter.h"
#include "text/VeEditTypes.h"

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Default attribute indices given to GetDefaultAttribute.
enum : int {
    VE_ATTRIB_COMMENT = 0,
    VE_ATTRIB_IDENTIFIER = 1,
    VE_ATTRIB_KEYWORD = 2,
    VE_ATTRIB_STRING = 3,
    VE_ATTRIB_WHITESPACE = 4,
    VE_ATTRIB_SYMBOL = 5,
};

// Class-level capabilities; the base reports registry storage (bit value 2).
enum TVeHighlighterCapability : unsigned { hcUserSettings = 1, hcRegistry = 2 };
using TVeHighlighterCapabilities = unsigned;

// The filler code unit that precedes a wide character in an expanded line, once
// for each display cell the character occupies beyond the first.
constexpr char16_t VE_EXPANDED_FILLER = 0xE000;

class TVeHashEntryList;

// How a language names itself: the name settings and sessions store, the name
// the user reads, and the default file filter ("description|masks").
struct TVeLanguageNames
{
    QLatin1String Name;
    QLatin1String FriendlyName;
    QLatin1String Filter;
};

class TVeCustomHighlighter : public QObject, public TVePersistent, public TVeEditHighlighter
{
public:
    explicit TVeCustomHighlighter(QObject *owner = nullptr);
    ~TVeCustomHighlighter() override;

    // The class name ("TVePHPSyn"); the export name and the attribute naming derive from it.
    virtual const char *ClassName() const { return "TVeCustomHighlighter"; }

    // ---- attributes
    virtual int GetAttribCount() const;
    // Alphabetical by Name; nullptr outside the list.
    virtual TVeHighlighterAttributes *GetAttribute(int index) const;
    // Indexes VE_ATTRIB_COMMENT .. VE_ATTRIB_SYMBOL; nullptr for others or where the language has none.
    TVeHighlighterAttributes *GetDefaultAttribute(int index) const override;

    // ---- language description
    virtual QString GetDefaultFilter() const { return m_defaultFilter; }
    virtual void SetDefaultFilter(const QString &value) { m_defaultFilter = value; }
    // Whether the filter differs from the language's default (always, for a language with none).
    virtual bool IsFilterStored() const;
    virtual QString GetSampleSource() const { return QString(); }
    virtual void SetSampleSource(const QString &) {}
    virtual TVeHighlighterCapabilities GetCapabilities() const { return hcRegistry; }
    virtual QString GetFriendlyLanguageName() const;
    virtual QString GetLanguageName() const;
    virtual QString GetKeyWords(int id) const;
    virtual bool IsKeyword(const QString &word) const;
    virtual bool UseUserSettings(int index);
    virtual void EnumUserSettings(QStringList &list);

    // ---- token protocol
    void SetLine(const QString &text, int lineNumber) override;
    virtual void SetLineExpandedAtWideGlyphs(const QString &text, const QString &expandedText, int lineNumber);
    bool GetEol() const override { return Run == fLineLen + 1; }
    // Scans the next token (ScanToken) and keeps the expanded position in step.
    void Next() override;
    QString GetToken() const override;
    int GetTokenPos() const override { return fTokenPos; }
    virtual QString GetExpandedToken() const;
    virtual int GetExpandedTokenPos() const;
    int GetTokenKind() const override { return fTokenId; }
    // The attribute the token table gives the current token's kind.
    TVeHighlighterAttributes *GetTokenAttribute() const override;
    TVeRange GetRange() const override { return 0; }
    void SetRange(TVeRange) override {}
    void ResetRange() override {}
    void NextToEol() override;
    // Length of the current token in code units (GetToken without building the string).
    int GetTokenLen() const override;

    // ---- character classes
    bool IsIdentChar(QChar ch) const override;
    bool IsWhiteChar(QChar ch) const override;
    bool IsWordBreakChar(QChar ch) const override;
    virtual bool IsCurrentToken(QStringView token) const;
    virtual bool IsLineEnd(int index) const;

    // Index in the expanded line reached after `pos` characters of the line.
    int PosToExpandedPos(int pos) const;

    // ---- attribute changes
    // The handler each attribute calls; fires the attribute-change chain with `sender`.
    void DefHighlightChange(TVePersistent *sender);
    void HookAttrChangeEvent(const TNotifyEvent &event);
    void UnhookAttrChangeEvent(const TNotifyEvent &event);
    // Called once after the component's settings are in place; tells listeners.
    virtual void Loaded();

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);

    // The class name less its type prefix and "Syn" suffix ("PHP" for TVePHPSyn).
    QString GetExportName() const;

    // Takes colours, styles and names of equally named attributes, the sample
    // source (same class only), DefaultFilter and Enabled.
    virtual void Assign(const TVeCustomHighlighter &source);

    // ---- embedding (the multi-language highlighter asks)
    // Where a block of this language that starts at `from` of `line`, in the state
    // `range`, ends: the first of the end texts that `nextEnd` finds (the position of
    // the first one at or after its argument, -1 when none) that this language takes
    // as its end; -1 when none does. The base takes the first.
    virtual int FindBlockEnd(const QString &line, int from, TVeRange range,
                             const std::function<int(int)> &nextEnd);
    // Whether a block of this language may open inside another block's start text.
    virtual bool OpensInsideOtherBlocks() const { return false; }

    bool GetCaseSensitive() const { return fCaseSensitive; }
    int LineNumber() const { return fLineNumber; }

protected:
    virtual void DoSetLine(const QString &text, int lineNumber);
    // Sets the line and scans its first token from `from` on, not from its start.
    void SetLineFrom(const QString &text, int from, int lineNumber);

    // The ordinary token at Run: a line break or the end of the line (StepOverBreak),
    // else what Dispatch makes of the unit there.
    void DispatchToken()
    {
        if (!StepOverBreak())
            Dispatch(fLine[Run]);
    }
    // Reads the token that starts with the given unit at Run, which is neither a line
    // break nor an embedded NUL (see DispatchToken).
    virtual void Dispatch(char16_t) {}
    // Reads one token that starts at Run (Run <= fLineLen; fTokenPos is Run): moves
    // Run past it and sets fTokenId. A scan that only changes the state and takes
    // nothing is called again in the new state; one that still takes nothing gives
    // a one-unit token of the fallback kind.
    virtual void ScanToken() {}
    // Keeps the expanded positions in step with Run after a token was scanned.
    void StepExpanded()
    {
        if (m_oldRun == Run)
            return;
        m_expandedTokenPos = m_expandedRun;
        if (m_hasExpandedLine)
            StepExpandedLine();
    }

    // Takes ownership; the list stays sorted by Name, duplicates are refused.
    TVeHighlighterAttributes *AddAttribute(std::unique_ptr<TVeHighlighterAttributes> attri);
    TVeHighlighterAttributes *AddAttribute(const QString &name, const QString &friendlyName);
    // An attribute that draws the tokens of `kinds`.
    TVeHighlighterAttributes *AddAttribute(const QString &name, const QString &friendlyName,
                                           std::initializer_list<int> kinds);
    // The same, with the default style and colours the language gives it.
    TVeHighlighterAttributes *AddAttribute(const QString &name, const QString &friendlyName,
                                           std::initializer_list<int> kinds, TFontStyles style,
                                           TColor foreground = clNone, TColor background = clNone);
    // Token kinds `kinds` are drawn in `attri` (nullptr: no attribute).
    void MapTokens(TVeHighlighterAttributes *attri, std::initializer_list<int> kinds);
    // The attributes GetDefaultAttribute gives, in index order (comment, identifier,
    // keyword, string, white space, symbol); nullptr where the language has none.
    void SetDefaultAttributes(std::initializer_list<TVeHighlighterAttributes *> attris);
    // The language's kinds of the line's end token, of a blank (white space, a line
    // break) and of a unit no rule takes.
    void SetBreakTokens(int nullKind, int blankKind, int fallbackKind)
    {
        m_nullKind = nullKind;
        m_blankKind = blankKind;
        m_fallbackKind = fallbackKind;
        fTokenId = nullKind;
    }
    // The language's names (see TVeLanguageNames); takes its filter as DefaultFilter.
    void SetLanguageNames(const TVeLanguageNames &names);

    // Gives every attribute `event` as OnChange and records its defaults.
    void SetAttributesOnChange(const TNotifyEvent &event);
    // Gives every attribute DefHighlightChange as OnChange and records its defaults.
    void SetAttributesOnChange();
    void FreeHighlighterAttributes();
    // From here on no change is reported (the highlighter is being torn down).
    void BeginDestroy() { m_destroying = true; }

    // The scanned line (lower-cased copy when not case-sensitive) with a NUL after its end.
    const char16_t *fLine = u"";
    int fLineLen = 0;
    // 0-based start of the current token and the index of the next unit to scan.
    int fTokenPos = 0;
    int Run = 0;
    // Extent of the identifier last hashed by a keyword lookup.
    int fToIdent = 0;
    int fStringLen = 0;
    int fLineNumber = 0;
    bool fCaseSensitive = true;
    // The current token's kind, one of the language's own.
    int fTokenId = 0;

    // ---- the scanning cursor
    // The unit at Run (-1 past the scanned text) and the one `ahead` after it.
    int Current() const { return At(Run); }
    int Peek(int ahead = 1) const { return At(Run + ahead); }
    void Forward(int count = 1) { Run += count; }
    // The token is `length` units of `kind`.
    void SetToken(int kind, int length)
    {
        fTokenId = kind;
        Run += length;
    }
    // Moves Run to the end of the line (its first CR or LF, or the end of the text).
    void ToLineEnd()
    {
        while (!AtLineEnd(Run))
            ++Run;
    }
    // A blank token: the blank at Run and the blanks after it (see SkipBlanks).
    void BlankProc(bool tabsEndRun = false)
    {
        fTokenId = m_blankKind;
        SkipBlanks(tabsEndRun);
    }
    // At the end of a line: the line's null token, or the line break as a blank.
    void LineEndProc() { fTokenId = StepOverLineEnd() ? m_nullKind : m_blankKind; }
    // Opens a scan step: at the end of the scanned text the token is the line's
    // null token; a line break, or an embedded NUL, is a blank token of its own
    // (only the end of the line ends a scan). Steps Run over it and returns true;
    // on any other unit returns false and leaves Run.
    bool StepOverBreak()
    {
        if (Run < fLineLen && fLine[Run] == 0) {
            ++Run;
            fTokenId = m_blankKind;
            return true;
        }
        if (!AtLineEnd(Run))
            return false;
        LineEndProc();
        return true;
    }

    // Index in the expanded line of line position `toPos`, stepping on from a known
    // pair (line position, expanded index); toPos >= fromPos.
    int ExpandedPosFrom(int fromPos, int fromExpanded, int toPos) const;

    // Steps Run over the blank at Run and the blanks after it: units 1..32 other than
    // CR and LF (a tab too, unless tabsEndRun). An embedded NUL ends the run.
    void SkipBlanks(bool tabsEndRun = false)
    {
        ++Run;
        while (Run < fLineLen) {
            const char16_t c = fLine[Run];
            if (c == 0 || c > 32 || c == 10 || c == 13 || (tabsEndRun && c == 9))
                break;
            ++Run;
        }
    }

    // The unit at index, or -1 past the end of the scanned text.
    int At(int index) const { return index < fLineLen ? fLine[index] : -1; }

    // Reads the word at Run whose units `isLetter` accepts (fToIdent and
    // fStringLen give its extent; Run stays) and looks it up in `keywords`
    // (a TVeKeywordBuckets): its entry when the word is that keyword, else null.
    template <typename TTable, typename TLetter>
    const typename TTable::TEntry *ReadKeyword(const TTable &keywords, TLetter isLetter)
    {
        std::uint32_t hash = 0;
        int end = Run;
        while (end < fLineLen && isLetter(fLine[end]))
            hash = TTable::Step(hash, fLine[end++]);
        fToIdent = Run;
        fStringLen = end - Run;
        const typename TTable::TEntry &entry = keywords.Find(hash);
        return entry.Word && IsCurrentToken(entry.Word) ? &entry : nullptr;
    }

    // Steps Run over the end of the line at Run. Returns true at the end of the
    // scanned text (the line's null token; Run moves past it); otherwise steps
    // over CR LF, CR or LF and returns false (a blank token).
    bool StepOverLineEnd()
    {
        if (Run >= fLineLen) {
            Run = fLineLen + 1;
            return true;
        }
        Run += fLine[Run] == 13 && Run + 1 < fLineLen && fLine[Run + 1] == 10 ? 2 : 1;
        return false;
    }

    // ---- steps the language scanners share
    // ASCII classes of a unit (-1, past the scanned text, is none of them).
    static constexpr bool IsAsciiDigit(int c) { return c >= '0' && c <= '9'; }
    static constexpr bool IsAsciiHexDigit(int c)
    {
        return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static constexpr bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    // Letters, digits and "_".
    static constexpr bool IsAsciiIdent(int c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }

    // A token of `kind` from Run to the end of the scanned text (a line comment).
    void RestOfLineToken(int kind)
    {
        fTokenId = kind;
        Run = fLineLen;
    }
    // Moves Run over the units `accept` takes.
    template <typename TAccept>
    void ScanWhile(TAccept accept)
    {
        while (Run < fLineLen && accept(fLine[Run]))
            ++Run;
    }
    // Moves Run past the first `unit` at or after Run, or to the end of the text.
    void ScanPastUnit(char16_t unit)
    {
        while (Run < fLineLen && fLine[Run] != unit)
            ++Run;
        if (Run < fLineLen)
            ++Run;
    }
    // Moves Run past the first `first` followed by `second` ("*/") at or after Run;
    // false, with Run at the end of the text, when there is none.
    bool ScanPastPair(char16_t first, char16_t second)
    {
        for (; Run < fLineLen; ++Run) {
            if (fLine[Run] == first && At(Run + 1) == second) {
                Run += 2;
                return true;
            }
        }
        return false;
    }
    // A number token of `kind` that starts at Run: its first unit, then the units
    // `accept` takes (given the unit and its index) and every full stop that does
    // not start "..".
    template <typename TAccept>
    void ScanNumber(int kind, TAccept accept)
    {
        fTokenId = kind;
        ++Run;
        while (Run < fLineLen) {
            const char16_t c = fLine[Run];
            if (c == u'.' ? At(Run + 1) == '.' : !accept(c, Run))
                break;
            ++Run;
        }
    }
    // At an opening quote followed by two more of the same: steps over the first two,
    // so that the third is read as the first unit of the string.
    void SkipTripledQuote(char16_t quote)
    {
        if (At(Run + 1) == quote && At(Run + 2) == quote)
            Run += 2;
    }
    // A string token of `kind` that opens with the quote at Run (three of them are
    // read as one): up to and including the next such quote, or up to the end of
    // the scanned text. `Escapes`: not a quote right after a backslash.
    // `BreakEnds`: a line break ends the string too.
    template <bool Escapes, bool BreakEnds>
    void QuotedToken(int kind)
    {
        fTokenId = kind;
        const char16_t quote = fLine[Run];
        SkipTripledQuote(quote);
        const auto atEnd = [this](int index) { return BreakEnds ? AtLineEnd(index) : index >= fLineLen; };
        do
            ++Run;
        while (!atEnd(Run) && !(fLine[Run] == quote && !(Escapes && fLine[Run - 1] == u'\\')));
        if (!atEnd(Run))
            ++Run;
    }
    // Whether the unit at `index` follows an odd number of backslashes.
    bool IsEscaped(int index) const
    {
        int count = 0;
        for (int i = index - 1; i >= 0 && fLine[i] == u'\\'; --i)
            ++count;
        return count % 2 == 1;
    }
    // The kind `words` gives the word of `length` units at `start` (its hash `key`),
    // or -1; fToIdent and fStringLen give the word's extent.
    int FindWordKind(const TVeHashEntryList &words, int key, int start, int length);

    // IsLineEnd without the virtual call, for the scanners' inner loops.
    bool AtLineEnd(int index) const
    {
        return index >= fLineLen || fLine[index] == 10 || fLine[index] == 13;
    }

    // The line as passed by the caller, and its expanded form when one was given.
    const QString &LineText() const { return m_lineText; }
    bool HasExpandedLine() const { return m_hasExpandedLine; }
    const QString &ExpandedLine() const { return m_expandedLine; }

private:
    // StepExpanded's walk over the expanded line.
    void StepExpandedLine();

    std::vector<std::unique_ptr<TVeHighlighterAttributes>> m_attributes;
    // Token kind -> attribute, and the default attributes by index.
    std::array<TVeHighlighterAttributes *, 32> m_tokenAttributes{};
    std::array<TVeHighlighterAttributes *, 6> m_defaultAttributes{};
    int m_nullKind = 0;
    int m_blankKind = 0;
    int m_fallbackKind = 0;
    TVeNotifyEventChain m_attrChangeHooks;
    bool m_enabled = true;
    bool m_destroying = false;
    mutable QString m_exportName;
    QString m_defaultFilter;
    QString m_lineText;
    QString m_lowerLine;     // m_lineText folded, when not case-sensitive
    bool m_lowerValid = false;
    QString m_expandedLine;
    const char16_t *m_textUnits = u"";     // m_lineText's units
    const char16_t *m_expandedUnits = u""; // m_expandedLine's units
    bool m_hasExpandedLine = false;
    bool m_expandedIsText = false; // one cell per code unit: expanded positions are line positions
    int m_expandedTokenPos = 0;
    int m_expandedRun = 0;
    int m_oldRun = 0;
    TVeLanguageNames m_names{QLatin1String("<Unknown>"), SVeLangUnknown, QLatin1String()};
};
