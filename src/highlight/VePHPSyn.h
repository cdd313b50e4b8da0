#pragma once
// PHP highlighter: comments, keywords, identifiers, variables, numbers, single-
// and double-quoted strings with variable expansion, heredocs, symbols and
// whitespace. Scanning, it knows nothing of "<?" and "?>": there they are
// symbols; it tells the multi-language highlighter which "?>" ends PHP.

#include "highlight/VeCodeHighlighter.h"

#include <array>
#include <cstdint>

enum TVePHPRangeState : std::uint8_t {
    rsPhpNormal = 0,
    rsPhpSingleQuoted = 1,
    rsPhpDoubleQuoted = 2,
    rsPhpComment = 3,
    rsPhpVarExpansion = 4,
    rsPhpHeredoc = 5,             // a heredoc: variables expand as in "..."
    rsPhpNowdoc = 6,              // a nowdoc (<<<'ID'): plain text to its label
    rsPhpHeredocVarExpansion = 7, // a variable inside a heredoc comes next
};

// The states that carry a heredoc label's length and checksum in the range.
constexpr bool IsPhpHeredocState(unsigned state)
{
    return state == rsPhpHeredoc || state == rsPhpNowdoc || state == rsPhpHeredocVarExpansion;
}

class TVePHPSyn : public TVeCodeHighlighter
{
public:
    // Token kinds; each language scopes its own in its class.
    enum TVePHPTokenKind : std::uint8_t {
        tkComment,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkString,
        tkSymbol,
        tkUnknown,
        tkVariable,
    };

    explicit TVePHPSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVePHPSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // Bits 0-7 the state; in a heredoc or nowdoc bits 8-15 the label's length
    // and bits 16-31 its checksum (over the label as written: labels are case-sensitive).
    TVeRange GetRange() const override;
    void SetRange(TVeRange value) override;
    void ResetRange() override;

    TVePHPRangeState RangeState() const { return m_range; }

    // "?>" ends PHP in code and in a "//" or "#" comment, never inside a string,
    // a heredoc or nowdoc, or a block comment.
    int FindBlockEnd(const QString &line, int from, TVeRange range, const std::function<int(int)> &nextEnd) override;
    // PHP runs before the page is sent: "<?php" opens even inside a tag.
    bool OpensInsideOtherBlocks() const override { return true; }
    // Code, strings and block comments that open and close on the line, a line
    // inside a block comment or a heredoc; expansions in strings, heredoc
    // openings and endings, and "?>" after a line comment are left to the scan.
    bool SkimLine(const QString &text) override;

    // The keyword list in index order (70 words).
    static const std::array<const char16_t *, 70> &Keywords();
    static constexpr int KeywordBuckets = 191;

    TVeHighlighterAttributes *VariableAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void ScanNormal();
    void IdentProc();
    void NumberProc();
    void VariableProc();
    void LineCommentProc();
    void BlockCommentProc(int from);
    void LessProc();
    void HeredocProc();
    bool AtHeredocEnd();
    int ExpansionAt(int index, int tokenStart) const;
    void StringProc();
    void VarExpansionProc();
    bool IsEscaped(int index) const;
    std::uint16_t Checksum(int start, int length) const;

    TVePHPRangeState m_range = rsPhpNormal;
    std::uint8_t m_heredocLength = 0;
    std::uint16_t m_heredocChecksum = 0;
};
