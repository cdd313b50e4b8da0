#pragma once
// Ruby highlighter: reserved words, an optional list of second keywords,
// identifiers, comments, strings, numbers and here-documents (the one construct
// that continues over lines). Most operators are unknown tokens painted as
// symbols. Case-insensitive: it scans the lower-cased line.

#include "highlight/VeCodeHighlighter.h"
#include "text/UnicodeStringList.h"

#include <cstdint>
#include <span>

enum TVeRubyRangeState : std::uint8_t {
    rsRubyNormal = 0,          // reset state
    rsRubyHeredoc = 1,         // opened by "<<" and an identifier: the terminator starts in the first column
    rsRubyIndentedHeredoc = 2, // opened by "<<-": the terminator may follow tabs and spaces
};

class TVeRubySyn : public TVeCodeHighlighter
{
public:
    enum TVeRubyTokenKind : std::uint8_t {
        tkComment,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSecondKey,
        tkSpace,
        tkString,
        tkSymbol,
        tkUnknown,
    };

    explicit TVeRubySyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVeRubySyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // Bits 0-7 the state; in a here-document bits 8-15 the length of its
    // identifier and bits 16-31 the identifier's checksum (CalcFCS of the
    // lower-cased identifier's UTF-16 units, low byte first).
    TVeRange GetRange() const override;
    void SetRange(TVeRange value) override;
    void ResetRange() override;
    // True when `word`, ignoring case, is one of the 43 reserved words.
    bool IsKeyword(const QString &word) const override;

    // True when `word`, upper-cased, is one of the second keywords.
    bool IsSecondKeyWord(const QString &word) const;
    // The second keywords, upper-cased and sorted (empty in the system).
    const TUnicodeStrings &SecondKeyWords() const { return m_secondKeys; }
    // Takes the words upper-cased, each once, and asks for a rescan. The given
    // list itself is left as it is.
    void SetSecondKeyWords(const TUnicodeStrings &value);
    void SetSecondKeyWords(const QStringList &value);

    TVeRubyRangeState RangeState() const { return m_range; }

    // The 43 reserved words, sorted.
    static std::span<const char16_t *const> ReservedWords();

    TVeHighlighterAttributes *SecondKeyAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void StringProc();
    void NumberProc();
    void IdentProc();
    void LowerProc();
    void HeredocProc();
    std::uint16_t Checksum(int start, int length) const;

    TUnicodeStringList m_secondKeys; // sorted, duplicates ignored
    TVeRubyRangeState m_range = rsRubyNormal;
    std::uint8_t m_heredocLength = 0;
    std::uint16_t m_heredocChecksum = 0;
};
