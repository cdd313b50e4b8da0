/*
 * Turns a marker expression's source into a fixed list of per-position unit sets, and finds where
 * those units stand in a line. FromPattern reads the pattern one literal unit at a time until
 * something that is not a guaranteed literal appears. FindIn looks for a unit the first set
 * accepts, then checks the whole prefix with MatchesAt.
 */
#include "highlight/VeMultiSynPrefix.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
constexpr bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Units that are syntax where they stand outside a class.
constexpr bool IsSyntax(char16_t c)
{
    switch (c) {
    case u'.':
    case u'^':
    case u'$':
    case u'|':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'*':
    case u'+':
    case u'?':
    case u'\\':
        return true;
    default:
        return false;
    }
}

// An escape skips the unit after it, so "a\|b" has no alternation and keeps its prefix, while
// "a|b" and "x\G" return true.
bool HasAlternationOrG(QStringView pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i].unicode();
        if (c == u'|')
            return true;
        if (c == u'\\' && i + 1 < pattern.size()) {
            if (pattern[i + 1].unicode() == u'G')
                return true;
            ++i; // the escaped unit is not syntax
        }
    }
    return false;
}

} // namespace

TVeMultiSynPrefix TVeMultiSynPrefix::FromPattern(QStringView pattern, bool caseSensitive)
{
    TVeMultiSynPrefix prefix;
    if (HasAlternationOrG(pattern))
        return prefix;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n && prefix.m_length < MaxLength) {
        char16_t c = pattern[i].unicode();
        qsizetype width = 1;
        if (c == u'\\') {
            // An escaped ASCII symbol is the symbol itself; an escape with a letter or
            // digit is a class, an assertion or a reference.
            if (i + 1 >= n)
                break;
            c = pattern[i + 1].unicode();
            // "\?" yields a literal '?' two units wide. "\d", "\b" or "\1" end the prefix before
            // them, as does a backslash at the very end.
            if (c < 0x21 || c > 0x7E || IsAsciiLetter(c) || IsAsciiDigit(c))
                break;
            width = 2;
        } else if (c < 0x20 || c > 0x7E || IsSyntax(c)) {
            break;
        }
        // A unit that may be left out ends the prefix before it; one that may repeat, after it.
        const char16_t quantifier = i + width < n ? pattern[i + width].unicode() : 0;
        if (quantifier == u'?' || quantifier == u'*' || quantifier == u'{')
            break;
        TUnitSet &set = prefix.m_sets[std::size_t(prefix.m_length++)];
        if (!caseSensitive && IsAsciiLetter(c)) {
            // Setting bit 0x20 lowers an ASCII letter ('Q' becomes 'q'), and subtracting 32 gives
            // the upper case. The third slot repeats the lower case because the SSE2 search
            // compares all three slots whatever Count is.
            const char16_t lower = char16_t(c | 0x20);
            set.Units = {lower, char16_t(lower - 32), lower};
            set.Count = 2;
            if (lower == u'k') {
                set.Units[2] = u'\u212A';
                set.Count = 3;
            } else if (lower == u's') {
                set.Units[2] = u'\u017F';
                set.Count = 3;
            }
        } else {
            // All three slots hold the unit, so the SSE2 comparison needs no special case.
            set.Units = {c, c, c};
            set.Count = 1;
        }
        if (quantifier == u'+')
            break;
        i += width;
    }
    return prefix;
}

bool TVeMultiSynPrefix::MatchesAt(const char16_t *text, qsizetype length, qsizetype pos) const
{
    if (pos < 0 || length - pos < m_length)
        return false;
    for (int k = 0; k < m_length; ++k) {
        if (!m_sets[std::size_t(k)].Accepts(text[pos + k]))
            return false;
    }
    return true;
}

qsizetype TVeMultiSynPrefix::FindIn(const char16_t *text, qsizetype length, qsizetype from) const
{
    if (from < 0)
        from = 0;
    if (m_length == 0)
        return from <= length ? from : -1;
    const TUnitSet &first = m_sets[0];
    // This is the last start where the whole prefix fits: with length 10 and a prefix of 3, last
    // is 7.
    const qsizetype last = length - m_length;
    qsizetype p = from;
#if defined(__SSE2__)
    // Eight units at a time up to the first block holding a unit the prefix may start with.
    const __m128i u0 = _mm_set1_epi16(short(first.Units[0]));
    const __m128i u1 = _mm_set1_epi16(short(first.Units[1]));
    const __m128i u2 = _mm_set1_epi16(short(first.Units[2]));
    // A block is loaded only when all eight of its starts are at most last. Because the prefix is
    // at least one unit, the 8-unit load never reads past length.
    for (; p + 8 <= last + 1; p += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, u0), _mm_cmpeq_epi16(block, u1)),
                                          _mm_cmpeq_epi16(block, u2));
        unsigned mask = unsigned(_mm_movemask_epi8(hits));
        while (mask) {
            // movemask sets two bits per 16-bit lane. Bit 6 becomes lane 3, so the position is p +
            // 3.
            const qsizetype at = p + __builtin_ctz(mask) / 2;
            if (MatchesAt(text, length, at))
                return at;
            mask &= mask - 1;
            mask &= mask - 1; // both bytes of the unit
        }
    }
#endif
    // Covers the starts left after the last full block, or every start when SSE2 is absent.
    for (; p <= last; ++p) {
        if (first.Accepts(text[p]) && MatchesAt(text, length, p))
            return p;
    }
    return -1;
}
