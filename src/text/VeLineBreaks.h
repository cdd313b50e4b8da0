#pragma once
// Where lines end in loaded text: CR, LF, U+2028 and their runs (one U+2028,
// then one CR, then one LF, each if present, make one break). The text comes
// as UTF-8 bytes or UTF-16 units; these steps serve both the load and the
// readers of a loaded text.

#include <QtGlobal>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velinebreaks {

constexpr char16_t kLineSeparator = 0x2028;

// The parts of a break, combined into its kind.
constexpr std::uint8_t kBreakLF = 1, kBreakCR = 2, kBreakLS = 4;

// The first position at or after p that may start a line break: CR, LF, or
// U+2028 (in UTF-8 its lead byte E2).
inline qsizetype NextBreakCandidate(const unsigned char *u, qsizetype p, qsizetype end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), ls = _mm_set1_epi8(char(0xE2));
    for (; p + 16 <= end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, ls)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p)
        if (u[p] == '\n' || u[p] == '\r' || u[p] == 0xE2)
            return p;
    return end;
}

inline qsizetype NextBreakCandidate(const char16_t *u, qsizetype p, qsizetype end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16('\n'), cr = _mm_set1_epi16('\r'), ls = _mm_set1_epi16(short(0x2028));
    for (; p + 8 <= end; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)), _mm_cmpeq_epi16(v, ls)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; p < end; ++p)
        if (u[p] == u'\n' || u[p] == u'\r' || u[p] == kLineSeparator)
            return p;
    return end;
}

// Whether a line separator starts at p: 0 no, 1 yes, -1 cannot tell yet.
inline int LineSeparatorAt(const unsigned char *u, qsizetype p, qsizetype end)
{
    for (qsizetype k = 0; k < 3; ++k) {
        if (p + k >= end)
            return -1;
        if (u[p + k] != static_cast<unsigned char>("\xE2\x80\xA8"[k]))
            return 0;
    }
    return 1;
}

inline int LineSeparatorAt(const char16_t *u, qsizetype p, qsizetype end)
{
    return p < end ? u[p] == kLineSeparator : -1;
}

constexpr qsizetype LineSeparatorUnits(const unsigned char *)
{
    return 3;
}
constexpr qsizetype LineSeparatorUnits(const char16_t *)
{
    return 1;
}

// The break that starts at p, given what LineSeparatorAt says there
// (the text's end counting as none): its kind (0 for none) and where the next
// line starts. After the text: one U+2028, then one CR, then one LF, each if present.
template <typename Unit>
std::uint8_t BreakAfterSeparator(const Unit *u, qsizetype p, qsizetype end, int separator, qsizetype &next)
{
    std::uint8_t kind = 0;
    qsizetype q = p;
    if (separator > 0) {
        kind |= kBreakLS;
        q += LineSeparatorUnits(u);
    }
    if (q < end && u[q] == '\r') {
        kind |= kBreakCR;
        ++q;
    }
    if (q < end && u[q] == '\n') {
        kind |= kBreakLF;
        ++q;
    }
    next = q;
    return kind;
}

// The break that starts at p (the text's end counting as none): its kind
// (0 for none) and where the next line starts.
template <typename Unit> std::uint8_t BreakAt(const Unit *u, qsizetype p, qsizetype end, qsizetype &next)
{
    return BreakAfterSeparator(u, p, end, LineSeparatorAt(u, p, end), next);
}

// Where the line that starts at pos ends (its break's start, or end), the
// kind of that break (0 for none) and where the next line starts (end when
// there is no break).
template <typename Unit>
qsizetype LineEnd(const Unit *u, qsizetype pos, qsizetype end, std::uint8_t &kind, qsizetype &next)
{
    qsizetype p = pos;
    while ((p = NextBreakCandidate(u, p, end)) < end) {
        kind = BreakAt(u, p, end, next);
        if (kind != 0)
            return p;
        ++p; // a lead byte E2 of another character
    }
    kind = 0;
    next = end;
    return end;
}

template <typename Unit> qsizetype LineEnd(const Unit *u, qsizetype pos, qsizetype end, std::uint8_t &kind)
{
    qsizetype next = 0;
    return LineEnd(u, pos, end, kind, next);
}

// Where the line that ends at `end` (its break included, the next line
// starting there) ends without its break, read backwards: the content of a
// line holds no CR, LF or U+2028, so the break is what of U+2028, CR, LF in
// that order ends the span; its kind (0 for none).
template <typename Unit> qsizetype BreakBefore(const Unit *u, qsizetype start, qsizetype end, std::uint8_t &kind)
{
    kind = 0;
    qsizetype p = end;
    if (p > start && u[p - 1] == '\n') {
        kind |= kBreakLF;
        --p;
    }
    if (p > start && u[p - 1] == '\r') {
        kind |= kBreakCR;
        --p;
    }
    const qsizetype ls = LineSeparatorUnits(u);
    if (p - ls >= start && LineSeparatorAt(u, p - ls, p) > 0) {
        kind |= kBreakLS;
        p -= ls;
    }
    return p;
}

} // namespace velinebreaks
