#include "text/VeEditSearch.h"

#include "text/VeUnicode.h"

#include <algorithm>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Every unit lower-cased as WCharLower does it, looked up instead of computed.
const char16_t *LowerTable()
{
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (std::uint32_t u = 0; u < 0x10000; ++u)
            t[u] = WCharLower(QChar(char16_t(u))).unicode();
        return t;
    }();
    return table.get();
}

// The units that lower-casing changes, each with its lower-case form.
const std::vector<std::pair<char16_t, char16_t>> &CasedUnits()
{
    static const std::vector<std::pair<char16_t, char16_t>> units = [] {
        std::vector<std::pair<char16_t, char16_t>> v;
        const char16_t *lower = LowerTable();
        for (std::uint32_t u = 0; u < 0x10000; ++u)
            if (lower[u] != u)
                v.emplace_back(char16_t(u), lower[u]);
        return v;
    }();
    return units;
}

// Scans for the next window whose units equal the pattern. Fold maps a text
// unit to the form the pattern is kept in.
template <typename Fold>
qsizetype Scan(const char16_t *text, qsizetype length, qsizetype run, const char16_t *pat, qsizetype m,
               const std::uint32_t *shift, qsizetype lookAt, bool whole, const Fold &fold)
{
    const char16_t last = pat[m - 1];
    run += m;
    while (run < length) {
        if (fold(text[run]) == last) {
            const qsizetype start = run - m + 1;
            qsizetype i = m - 2;
            while (i >= 0 && fold(text[start + i]) == pat[i])
                --i;
            if (i < 0
                && (!whole
                    || ((start == 0 || TVeEditSearch::IsWordBreakChar(text[start - 1]))
                        && (run + 1 == length || TVeEditSearch::IsWordBreakChar(text[run + 1])))))
                return run;
            run += lookAt;
            if (run >= length)
                break;
            run += qsizetype(shift[text[run]]) - 1;
        } else {
            if (run + 1 >= length)
                break;
            run += qsizetype(shift[text[run + 1]]);
        }
    }
    return -1;
}

// True when the window starting at start equals the pattern and, for whole
// words, has word breaks (or the text's ends) on both sides.
template <typename Fold>
bool WindowMatches(const char16_t *text, qsizetype length, qsizetype start, const char16_t *pat, qsizetype m,
                   bool whole, const Fold &fold)
{
    for (qsizetype j = 0; j < m; ++j)
        if (fold(text[start + j]) != pat[j])
            return false;
    return !whole
           || ((start == 0 || TVeEditSearch::IsWordBreakChar(text[start - 1]))
               && (start + m == length || TVeEditSearch::IsWordBreakChar(text[start + m])));
}

// The same search as Scan, eight windows at a time: a window is a candidate
// when its first and its last unit are among the units that fold to the
// pattern's first and last unit (at most four each).
template <typename Fold>
qsizetype VectorScan(const char16_t *text, qsizetype length, qsizetype run, const char16_t *pat, qsizetype m,
                     const std::array<char16_t, 4> &firsts, const std::array<char16_t, 4> &lasts, bool whole,
                     const Fold &fold)
{
    qsizetype start = run + 1;
#ifdef __SSE2__
    const __m128i f0 = _mm_set1_epi16(short(firsts[0])), f1 = _mm_set1_epi16(short(firsts[1]));
    const __m128i f2 = _mm_set1_epi16(short(firsts[2])), f3 = _mm_set1_epi16(short(firsts[3]));
    const __m128i l0 = _mm_set1_epi16(short(lasts[0])), l1 = _mm_set1_epi16(short(lasts[1]));
    const __m128i l2 = _mm_set1_epi16(short(lasts[2])), l3 = _mm_set1_epi16(short(lasts[3]));
    const bool wide = firsts[2] != firsts[0] || firsts[3] != firsts[0] || lasts[2] != lasts[0] || lasts[3] != lasts[0];
    // Candidate windows of the eight starting at block, from the first one at
    // or after start; the last block of a line overlaps the one before it.
    const auto block = [&](qsizetype at) -> qsizetype {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + m - 1));
        __m128i ea = _mm_or_si128(_mm_cmpeq_epi16(a, f0), _mm_cmpeq_epi16(a, f1));
        __m128i eb = _mm_or_si128(_mm_cmpeq_epi16(b, l0), _mm_cmpeq_epi16(b, l1));
        if (wide) {
            ea = _mm_or_si128(ea, _mm_or_si128(_mm_cmpeq_epi16(a, f2), _mm_cmpeq_epi16(a, f3)));
            eb = _mm_or_si128(eb, _mm_or_si128(_mm_cmpeq_epi16(b, l2), _mm_cmpeq_epi16(b, l3)));
        }
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
        if (at < start)
            mask &= ~0u << (2 * (start - at));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            const qsizetype candidate = at + bit / 2;
            if (WindowMatches(text, length, candidate, pat, m, whole, fold))
                return candidate + m - 1;
            mask &= ~(3u << bit);
        }
        return -1;
    };
    if (length >= 8 + m - 1) {
        for (; start + 8 + m - 1 <= length; start += 8) {
            const qsizetype found = block(start);
            if (found >= 0)
                return found;
        }
        if (start + m <= length)
            return block(length - (m - 1) - 8);
        return -1;
    }
#else
    (void)firsts;
    (void)lasts;
#endif
    for (; start + m <= length; ++start)
        if (WindowMatches(text, length, start, pat, m, whole, fold))
            return start + m - 1;
    return -1;
}

} // namespace

TVeEditSearch::TVeEditSearch(QObject *owner) : TVeEditSearchCustom(owner), fShift(new std::uint32_t[0x10000]) {}

TVeEditSearch::~TVeEditSearch() = default;

bool TVeEditSearch::IsWordBreakChar(char16_t c)
{
    if (c < u'0')
        return true;
    if (c < 0x80)
        return (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'^') || c == u'`' || (c >= u'{' && c <= u'~');
    return c == 0x00A7 || c == 0x00B0 || c == 0x00B4;
}

void TVeEditSearch::DerivePattern()
{
    fPat = fSensitive ? fOrigPat : VeWideLowerCase(fOrigPat);
    fPatLen = int(fPat.size());
    fShiftInitialized = false;
}

void TVeEditSearch::SetPattern(const QString &value)
{
    if (value != fOrigPat) {
        fOrigPat = value;
        DerivePattern();
    }
    fCount = 0;
}

void TVeEditSearch::SetOptions(TVeSearchOptions value)
{
    const bool sensitive = value.Contains(soMatchCase);
    if (sensitive != fSensitive) {
        fSensitive = sensitive;
        DerivePattern();
    }
    fWhole = value.Contains(soWholeWord);
}

void TVeEditSearch::InitShiftTable()
{
    if (fPatLen == 0)
        throw EVeSearchError(QStringLiteral("Pattern is empty"));
    const std::uint32_t m = std::uint32_t(fPatLen);
    const char16_t *pat = reinterpret_cast<const char16_t *>(fPat.constData());
    std::uint32_t *shift = fShift.get();
    std::fill(shift, shift + 0x10000, m + 1);
    for (std::uint32_t i = 1; i <= m; ++i)
        shift[pat[i - 1]] = m + 1 - i;
    if (!fSensitive) {
        // Index by the raw unit: every unit shifts as its lower-case form does.
        // The table already holds the lower-case forms' entries; a unit whose
        // lower-case form differs takes that form's entry.
        for (const auto &[unit, lower] : CasedUnits())
            shift[unit] = shift[lower];
    }
    // The units that fold to the first and the last pattern unit, for the
    // vector scan; more than four of either leave the table scan alone.
    fVectorReady = false;
    if (fVectorScan) {
        int nFirst = 0, nLast = 0;
        if (fSensitive) {
            fFirsts[nFirst++] = pat[0];
            fLasts[nLast++] = pat[m - 1];
        } else {
            const char16_t *lower = LowerTable();
            const auto add = [](std::array<char16_t, 4> &units, int &n, char16_t unit) {
                if (n++ < 4)
                    units[std::size_t(n - 1)] = unit;
            };
            if (lower[pat[0]] == pat[0])
                add(fFirsts, nFirst, pat[0]);
            if (lower[pat[m - 1]] == pat[m - 1])
                add(fLasts, nLast, pat[m - 1]);
            for (const auto &[unit, folded] : CasedUnits()) {
                if (folded == pat[0])
                    add(fFirsts, nFirst, unit);
                if (folded == pat[m - 1])
                    add(fLasts, nLast, unit);
            }
        }
        if (nFirst >= 1 && nFirst <= 4 && nLast >= 1 && nLast <= 4) {
            for (int i = nFirst; i < 4; ++i)
                fFirsts[i] = fFirsts[0];
            for (int i = nLast; i < 4; ++i)
                fLasts[i] = fLasts[0];
            fVectorReady = true;
        }
    }
    fLookAt = fPatLen;
    for (int i = fPatLen - 2; i >= 0; --i) {
        if (pat[i] == pat[fPatLen - 1]) {
            fLookAt = fPatLen - 1 - i;
            break;
        }
    }
    fShiftInitialized = true;
}

int TVeEditSearch::FindFirst(QStringView text)
{
    if (!fShiftInitialized)
        InitShiftTable();
    fText = {};
    fRun = -1;
    if (text.size() < fPatLen)
        return 0;
    fText = text;
    return Next();
}

int TVeEditSearch::Next()
{
    if (fText.isEmpty() || fPatLen == 0)
        return 0;
    const char16_t *text = fText.utf16();
    const char16_t *pat = reinterpret_cast<const char16_t *>(fPat.constData());
    qsizetype found;
    const auto same = [](char16_t c) { return c; };
    const char16_t *lower = LowerTable();
    const auto folded = [lower](char16_t c) { return lower[c]; };
    if (fVectorReady) {
        found = fSensitive ? VectorScan(text, fText.size(), fRun, pat, fPatLen, fFirsts, fLasts, fWhole, same)
                           : VectorScan(text, fText.size(), fRun, pat, fPatLen, fFirsts, fLasts, fWhole, folded);
    } else {
        found = fSensitive ? Scan(text, fText.size(), fRun, pat, fPatLen, fShift.get(), fLookAt, fWhole, same)
                           : Scan(text, fText.size(), fRun, pat, fPatLen, fShift.get(), fLookAt, fWhole, folded);
    }
    if (found < 0) {
        fText = {};
        return 0;
    }
    fRun = found;
    ++fCount;
    return int(found - fPatLen + 2);
}

int TVeEditSearch::FindAll(QStringView lineText)
{
    fResults.clear();
    for (int column = FindFirst(lineText); column != 0; column = Next())
        fResults.push_back(column);
    fText = {};
    return int(fResults.size());
}

int TVeEditSearch::GetResult(int index) const
{
    if (index < 0 || index >= int(fResults.size()))
        return 0;
    return fResults[std::size_t(index)];
}

void TVeEditSearch::SetVectorScan(bool value)
{
    fVectorScan = value;
    fShiftInitialized = false;
}

int TVeEditSearch::GetLength(int) const { return fPatLen; }

QString TVeEditSearch::Replace(const QString &, const QString &replacement, int) { return replacement; }
