#pragma once
// The literal text every match of a marker expression begins with ("<?" for
// "<\?(php){0,1}", "</script>" for "</script>"), read from the expression's
// source. The line scan looks for it before it asks the expression engine,
// which costs far more per call than a look at a few units: a line where the
// prefix stands nowhere needs no engine call at all, and one where it does is
// searched from its first occurrence on. Each match starts with the prefix, so
// the leftmost match found from there is the leftmost match of the line.
//
// Only plain literal units count; the prefix ends at the first class, group,
// anchor, escape sequence with a letter, or optional unit. An expression with
// an alternation anywhere, or "\G", has no prefix (every position is a
// candidate). Without case sensitivity an ASCII letter stands for both of its
// cases (and "k" and "s" for the Kelvin sign and the long s, which the engine
// folds to them); the prefix ends at the first non-ASCII unit.

#include <QStringView>

#include <array>

class TVeMultiSynPrefix
{
public:
    static constexpr int MaxLength = 16;

    TVeMultiSynPrefix() = default;
    static TVeMultiSynPrefix FromPattern(QStringView pattern, bool caseSensitive);

    bool IsEmpty() const { return m_length == 0; }
    int Length() const { return m_length; }
    // Whether the prefix stands at `pos` of text (length units).
    bool MatchesAt(const char16_t *text, qsizetype length, qsizetype pos) const;
    // The first position at or after `from` where the prefix stands; -1 when
    // none. An empty prefix stands everywhere (`from` itself, up to `length`).
    qsizetype FindIn(const char16_t *text, qsizetype length, qsizetype from) const;

private:
    // The units one position accepts.
    struct TUnitSet {
        std::array<char16_t, 3> Units{};
        int Count = 0;
        bool Accepts(char16_t c) const
        {
            for (int i = 0; i < Count; ++i) {
                if (Units[std::size_t(i)] == c)
                    return true;
            }
            return false;
        }
    };

    std::array<TUnitSet, MaxLength> m_sets{};
    int m_length = 0;
};
