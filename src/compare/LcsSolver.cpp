#include "compare/LcsSolver.h"

#include "platform/VeAssert.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

namespace {

// One bit-parallel row: folds the next symbol of the first sequence into V,
// where a zero bit marks a column at which the common-subsequence length grows
// by one. P holds a one for every column with the same symbol.
inline void RowUpdate(std::uint64_t *v, const std::uint64_t *p, std::int32_t words)
{
    unsigned long long carry = 0;
    for (std::int32_t w = 0; w < words; ++w) {
        const std::uint64_t old = v[w];
        const std::uint64_t match = p[w];
        unsigned long long sum;
        const bool first = __builtin_uaddll_overflow(old, old & match, &sum);
        const bool second = __builtin_uaddll_overflow(sum, carry, &sum);
        carry = (unsigned long long)(first | second);
        v[w] = sum | (old & ~match);
    }
}

inline bool BitIsSet(const std::uint64_t *v, std::int32_t bit)
{
    return (v[bit >> 6] >> (bit & 63)) & 1;
}

// Diagonals searched in round d of a search over an n by m grid: every other
// diagonal between -d and d, clipped to the grid (-m .. n) on the right parity.
inline std::int32_t LowDiagonal(std::int32_t d, std::int32_t m)
{
    return d <= m ? -d : -m + ((d - m) & 1);
}

inline std::int32_t HighDiagonal(std::int32_t d, std::int32_t n)
{
    return d <= n ? d : n - ((d - n) & 1);
}

} // namespace

bool TLcsSolver::Run(const std::int32_t *A, std::int32_t N, const std::int32_t *B, std::int32_t M,
                     std::int32_t SymbolCount, std::vector<std::int32_t> &Match, TLcsControl *Control,
                     TLcsMethod Method)
{
    VE_ASSERT(N >= 0 && M >= 0 && SymbolCount >= 0);
    m_a = A;
    m_b = B;
    Match.assign(std::size_t(N), -1);
    m_match = Match.data();
    m_control = Control;
    m_method = Method;
    m_work = 0;
    m_nextPoll = Control ? Control->PollEvery : std::numeric_limits<std::int64_t>::max();
    if (Control) {
        Control->ForwardFrontier = 0;
        Control->ReverseFrontier = N;
    }
    m_local.assign(std::size_t(SymbolCount), -1);
    if (Method != TLcsMethod::BitParallel) {
        m_forward.resize(std::size_t(N) + std::size_t(M) + 3);
        m_reverse.resize(std::size_t(N) + std::size_t(M) + 3);
    }
    return Solve(0, 0, N, M);
}

bool TLcsSolver::Work(std::int64_t units)
{
    m_work += units;
    if (m_work < m_nextPoll)
        return true;
    m_nextPoll = m_work + m_control->PollEvery;
    return !m_control->Poll || m_control->Poll();
}

// Steps, when not negative, is the length of a shortest script of the
// sub-problem, as the split that made it found it. It only steers the choice of
// method: a wrong value costs time, never the result.
bool TLcsSolver::Solve(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int64_t steps)
{
    while (x0 < x1 && y0 < y1 && m_a[x0] == m_b[y0])
        m_match[x0++] = y0++;
    while (x0 < x1 && y0 < y1 && m_a[x1 - 1] == m_b[y1 - 1])
        m_match[--x1] = --y1;
    const std::int32_t n = x1 - x0;
    const std::int32_t m = y1 - y0;
    if (n == 0 || m == 0)
        return true;
    if (n == 1) {
        for (std::int32_t y = y0; y < y1; ++y) {
            if (m_b[y] == m_a[x0]) {
                m_match[x0] = y;
                break;
            }
        }
        return Work(m);
    }
    if (m == 1) {
        for (std::int32_t x = x0; x < x1; ++x) {
            if (m_a[x] == m_b[y0]) {
                m_match[x] = y0;
                break;
            }
        }
        return Work(n);
    }

    const std::int64_t columnWords = (m + 63) / 64;
    const std::int64_t delta = std::abs(std::int64_t(n) - std::int64_t(m));
    std::int32_t rounds = 0;
    bool snakes = m_method != TLcsMethod::BitParallel;
    if (steps >= 0 && m_method == TLcsMethod::Auto) {
        // Rounds to the middle from both ends visit about steps^2 / 2
        // diagonals; a band holding every shortest path is `steps` diagonals wide.
        const double snakeWork = double(steps) * double(steps) / 2.0;
        const double bandWords = double(n) * (double(steps) / 64.0 + 2.0);
        if (snakeWork * Limits.SnakeCostPerBandWord > bandWords) {
            snakes = false;
            if ((std::int64_t(n) + 1) * columnWords > Limits.AllRowsWords)
                return SplitByBand(x0, y0, x1, y1, (steps - delta) / 2, true);
        }
    }
    if (snakes) {
        const bool forced = m_method == TLcsMethod::Myers || steps >= 0;
        // A band pass after d rounds without a meeting is at least about
        // 2d + |n - m| diagonals wide: n rows of (4d + |n - m|) / 64 words, two
        // of them when the first band is too narrow.
        const std::int64_t budget =
            forced ? std::numeric_limits<std::int64_t>::max()
                   : Limits.SnakeBudgetMinimum +
                         std::int64_t(Limits.SnakeBudgetPerBandWord * double(n) * double(delta + 64) / 64.0);
        const double perRound = forced ? 0.0 : Limits.SnakeBudgetPerBandWord * double(n) * 4.0 / 64.0;
        // Round d of the search visits about 2d diagonals; the middle lies at
        // least |n - m| / 2 rounds out.
        const std::int64_t least = (delta + 1) / 2;
        if (forced || least * least <= budget + std::int64_t(perRound * double(least))) {
            Snake snake{};
            switch (MiddleSnake(x0, y0, x1, y1, budget, perRound, snake, rounds)) {
            case SnakeResult::Stopped:
                return false;
            case SnakeResult::Found:
                if (!Solve(x0, y0, snake.x, snake.y, snake.before))
                    return false;
                for (std::int32_t x = snake.x, y = snake.y; x < snake.u; ++x, ++y)
                    m_match[x] = y;
                return Solve(snake.u, snake.v, x1, y1, snake.after);
            case SnakeResult::OverBudget:
                break;
            }
        }
    }
    if ((std::int64_t(n) + 1) * columnWords <= Limits.AllRowsWords)
        return SolveByBits(x0, y0, x1, y1);
    if (m_method == TLcsMethod::BitParallel) {
        // Kept rows cost about twice the square root of the row count in rows.
        std::int64_t root = 1;
        while (root * root < n)
            ++root;
        if (2 * root * columnWords <= Limits.KeptRowsWords)
            return SolveByBits(x0, y0, x1, y1);
        return SplitByBand(x0, y0, x1, y1, std::int64_t(n) + m, true);
    }
    // The search met no partner within `rounds` rounds from each end, so a
    // shortest script has about 2 * rounds steps or more; a band of three
    // times that mostly holds it at the first try.
    return SplitByBand(x0, y0, x1, y1, 3 * std::int64_t(rounds) + 64, false);
}

// The O(ND) search from both corners of the sub-problem. Values are kept per
// diagonal k = x - y (relative to (x0, y0); the reverse search uses the same
// form on both sequences read backwards): the furthest x that a path with at
// most d steps off the diagonal reaches. A step that would leave the grid is
// never taken; the paths it would have continued are all longer than the
// shortest one, so the search still meets on a shortest path.
TLcsSolver::SnakeResult TLcsSolver::MiddleSnake(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                                std::int64_t budget, double budgetPerRound, Snake &snake,
                                                std::int32_t &rounds)
{
    const std::int32_t n = x1 - x0;
    const std::int32_t m = y1 - y0;
    const std::int32_t delta = n - m;
    const bool odd = (delta & 1) != 0;
    const std::int32_t *const a = m_a + x0;
    const std::int32_t *const b = m_b + y0;
    const std::int32_t *const aEnd = m_a + x1;
    const std::int32_t *const bEnd = m_b + y1;
    std::int32_t *const fwd = m_forward.data() + m + 1;
    std::int32_t *const rev = m_reverse.data() + m + 1;
    std::int64_t spent = 0;

    for (std::int32_t d = 0;; ++d) {
        VE_ASSERT(d <= n + m);
        rounds = d;
        const std::int32_t lo = LowDiagonal(d, m);
        const std::int32_t hi = HighDiagonal(d, n);
        // Previous round (the neighbours) and the round before (this parity).
        const std::int32_t prevLo = d > 0 ? LowDiagonal(d - 1, m) : 1;
        const std::int32_t prevHi = d > 0 ? HighDiagonal(d - 1, n) : 0;
        const std::int32_t oldLo = d > 1 ? LowDiagonal(d - 2, m) : 1;
        const std::int32_t oldHi = d > 1 ? HighDiagonal(d - 2, n) : 0;
        std::int64_t steps = 0;

        // The furthest x on diagonal k after this round, and where its last
        // snake began (start == x when nothing new was reached).
        auto extend = [&](std::int32_t *v, std::int32_t k, std::int32_t &start, auto same) {
            std::int32_t x = d == 0 ? 0 : -1;
            if (k - 1 >= prevLo && v[k - 1] >= 0 && v[k - 1] < n)
                x = v[k - 1] + 1; // a line of the first sequence left out
            if (k + 1 <= prevHi && v[k + 1] >= 0 && v[k + 1] - (k + 1) < m && v[k + 1] > x)
                x = v[k + 1]; // a line of the second sequence left out
            if (k >= oldLo && k <= oldHi && v[k] >= 0 && v[k] >= x) {
                start = v[k];
                return v[k];
            }
            if (x < 0) {
                start = -1;
                return -1;
            }
            start = x;
            std::int32_t y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            steps += x - start;
            return x;
        };

        std::int32_t reach = -1;
        for (std::int32_t k = lo; k <= hi; k += 2) {
            std::int32_t start;
            const std::int32_t x =
                extend(fwd, k, start, [a, b](std::int32_t i, std::int32_t j) { return a[i] == b[j]; });
            fwd[k] = x;
            if (x < 0)
                continue;
            reach = std::max(reach, x);
            if (odd && d > 0) {
                const std::int32_t kr = delta - k;
                if (kr >= prevLo && kr <= prevHi && rev[kr] >= 0 && x + rev[kr] >= n) {
                    snake = {x0 + start, y0 + start - k, x0 + x, y0 + x - k, d, d - 1};
                    return SnakeResult::Found;
                }
            }
        }
        if (m_control && reach >= 0)
            m_control->ForwardFrontier = std::max(m_control->ForwardFrontier, x0 + reach);

        reach = -1;
        for (std::int32_t k = lo; k <= hi; k += 2) {
            std::int32_t start;
            const std::int32_t x = extend(
                rev, k, start, [aEnd, bEnd](std::int32_t i, std::int32_t j) { return aEnd[-1 - i] == bEnd[-1 - j]; });
            rev[k] = x;
            if (x < 0)
                continue;
            reach = std::max(reach, x);
            if (!odd) {
                const std::int32_t kf = delta - k;
                if (kf >= lo && kf <= hi && fwd[kf] >= 0 && x + fwd[kf] >= n) {
                    snake = {x1 - x, y1 - (x - k), x1 - start, y1 - (start - k), d, d};
                    return SnakeResult::Found;
                }
            }
        }
        if (m_control && reach >= 0)
            m_control->ReverseFrontier = std::min(m_control->ReverseFrontier, x1 - reach);

        const std::int64_t units = std::int64_t(hi - lo + 2) + steps;
        spent += units;
        if (!Work(units))
            return SnakeResult::Stopped;
        if (spent > budget + std::int64_t(budgetPerRound * double(d)))
            return SnakeResult::OverBudget;
    }
}

void TLcsSolver::BuildMasks(std::int32_t y0, std::int32_t y1, bool reversedToo)
{
    const std::int32_t width = y1 - y0;
    m_width = width;
    m_words = (width + 63) / 64;

    m_localSymbol.clear();
    m_start.clear();
    for (std::int32_t j = 0; j < width; ++j) {
        const std::int32_t symbol = m_b[y0 + j];
        std::int32_t &local = m_local[std::size_t(symbol)];
        if (local < 0) {
            local = std::int32_t(m_localSymbol.size());
            m_localSymbol.push_back(symbol);
            m_start.push_back(0);
        }
        ++m_start[std::size_t(local)];
    }
    const std::int32_t symbols = std::int32_t(m_localSymbol.size());

    // Counts to start offsets; symbols seen often enough get a mask of their own.
    m_dense.assign(std::size_t(symbols), -1);
    m_denseCount = 0;
    const std::int32_t denseFrom = m_words / 8;
    std::int32_t offset = 0;
    for (std::int32_t i = 0; i < symbols; ++i) {
        const std::int32_t count = m_start[std::size_t(i)];
        if (count > denseFrom)
            m_dense[std::size_t(i)] = m_denseCount++;
        m_start[std::size_t(i)] = offset;
        offset += count;
    }
    m_start.push_back(offset);
    m_positions.resize(std::size_t(width));
    m_cursor.assign(m_start.begin(), m_start.end() - 1);
    for (std::int32_t j = 0; j < width; ++j)
        m_positions[std::size_t(m_cursor[std::size_t(m_local[std::size_t(m_b[y0 + j])])]++)] = j;

    const std::size_t maskWords = std::size_t(m_denseCount) * std::size_t(m_words);
    m_masks.assign(reversedToo ? 2 * maskWords : maskWords, 0);
    for (std::int32_t i = 0; i < symbols; ++i) {
        const std::int32_t dense = m_dense[std::size_t(i)];
        if (dense < 0)
            continue;
        std::uint64_t *mask = m_masks.data() + std::size_t(dense) * std::size_t(m_words);
        for (std::int32_t e = m_start[std::size_t(i)]; e < m_start[std::size_t(i) + 1]; ++e) {
            const std::int32_t j = m_positions[std::size_t(e)];
            mask[j >> 6] |= std::uint64_t(1) << (j & 63);
            if (reversedToo) {
                const std::int32_t r = width - 1 - j;
                mask[maskWords + std::size_t(r >> 6)] |= std::uint64_t(1) << (r & 63);
            }
        }
    }
    m_scratch.assign(std::size_t(m_words), 0);
}

void TLcsSolver::ReleaseMasks()
{
    for (std::int32_t symbol : m_localSymbol)
        m_local[std::size_t(symbol)] = -1;
    m_localSymbol.clear();
}

void TLcsSolver::ApplyRow(std::int32_t symbol, std::uint64_t *v, std::int32_t words, bool reversed)
{
    const std::int32_t local = m_local[std::size_t(symbol)];
    if (local < 0)
        return; // no column matches: the row leaves V as it is
    const std::int32_t dense = m_dense[std::size_t(local)];
    if (dense >= 0) {
        const std::size_t index = std::size_t(reversed ? m_denseCount + dense : dense);
        RowUpdate(v, m_masks.data() + index * std::size_t(m_words), words);
        return;
    }
    const std::int32_t first = m_start[std::size_t(local)];
    const std::int32_t last = m_start[std::size_t(local) + 1];
    for (std::int32_t e = first; e < last; ++e) {
        const std::int32_t j = reversed ? m_width - 1 - m_positions[std::size_t(e)] : m_positions[std::size_t(e)];
        m_scratch[std::size_t(j >> 6)] |= std::uint64_t(1) << (j & 63);
    }
    RowUpdate(v, m_scratch.data(), words);
    for (std::int32_t e = first; e < last; ++e) {
        const std::int32_t j = reversed ? m_width - 1 - m_positions[std::size_t(e)] : m_positions[std::size_t(e)];
        m_scratch[std::size_t(j >> 6)] = 0;
    }
}

// Like ApplyRow, on words first .. last of V only, as if the word before
// `first` carried nothing into it (see BandPass).
void TLcsSolver::ApplyRowRange(std::int32_t symbol, std::uint64_t *v, std::int32_t first, std::int32_t last,
                               bool reversed)
{
    const std::int32_t local = m_local[std::size_t(symbol)];
    if (local < 0)
        return;
    const std::int32_t count = last - first + 1;
    const std::int32_t dense = m_dense[std::size_t(local)];
    if (dense >= 0) {
        const std::size_t index = std::size_t(reversed ? m_denseCount + dense : dense);
        RowUpdate(v + first, m_masks.data() + index * std::size_t(m_words) + first, count);
        return;
    }
    // Only the symbol's columns inside the words; positions are ascending.
    std::int32_t low = first * 64;
    std::int32_t high = std::min(last * 64 + 63, m_width - 1);
    if (reversed) {
        const std::int32_t flipped = m_width - 1 - high;
        high = m_width - 1 - low;
        low = flipped;
    }
    const std::int32_t *const positions = m_positions.data();
    const std::int32_t *const from =
        std::lower_bound(positions + m_start[std::size_t(local)], positions + m_start[std::size_t(local) + 1], low);
    const std::int32_t *const to = std::upper_bound(from, positions + m_start[std::size_t(local) + 1], high);
    if (from == to)
        return; // no column of this symbol in the words: they stay as they are
    for (const std::int32_t *e = from; e < to; ++e) {
        const std::int32_t j = reversed ? m_width - 1 - *e : *e;
        m_scratch[std::size_t(j >> 6)] |= std::uint64_t(1) << (j & 63);
    }
    RowUpdate(v + first, m_scratch.data() + first, count);
    for (const std::int32_t *e = from; e < to; ++e) {
        const std::int32_t j = reversed ? m_width - 1 - *e : *e;
        m_scratch[std::size_t(j >> 6)] = 0;
    }
}

// One bit-parallel pass down to row `mid` into `down` and one up to it (on
// both sequences read backwards) into `up`, each computing only the words that
// hold diagonals kLo .. kHi (k = x - y, in the forward sub-problem's terms) of
// its row. The rest of a row keeps what it had: words left of the band stay as
// the last row that computed them left them (a path may go straight down from
// there), words right of it are still all ones (a path may go straight right
// into them), and no carry crosses the band's edges. Every length read from
// the rows is then that of a real common subsequence, and every path inside
// the band is counted. The frontiers move only when `track` is set (a pass
// sure to give the split). False when the poll stopped it.
bool TLcsSolver::BandPass(std::int32_t x0, std::int32_t x1, std::int32_t mid, std::int64_t kLo, std::int64_t kHi,
                          std::uint64_t *down, std::uint64_t *up, bool track)
{
    TLcsControl *const control = track ? m_control : nullptr;
    const std::int64_t delta = std::int64_t(x1 - x0) - m_width;
    const std::int64_t lastColumn = m_width - 1;
    std::fill(down, down + m_words, ~std::uint64_t(0));
    std::fill(up, up + m_words, ~std::uint64_t(0));
    // Row t (0 = the first row of its pass) meets the band in columns
    // t - hi .. t - lo.
    auto pass = [&](std::int32_t t, std::int32_t symbol, std::uint64_t *v, std::int64_t lo, std::int64_t hi,
                    bool reversed) {
        const std::int64_t left = std::max<std::int64_t>(0, t - hi);
        const std::int64_t right = std::min<std::int64_t>(lastColumn, t - lo);
        if (left > right)
            return true;
        const std::int32_t first = std::int32_t(left >> 6);
        const std::int32_t last = std::int32_t(right >> 6);
        ApplyRowRange(symbol, v, first, last, reversed);
        return Work(last - first + 1);
    };
    for (std::int32_t x = x0; x < mid; ++x) {
        if (!pass(x - x0, m_a[x], down, kLo, kHi, false))
            return false;
        if (control)
            control->ForwardFrontier = std::max(control->ForwardFrontier, x + 1);
    }
    // Read backwards, diagonal k becomes delta - k.
    for (std::int32_t x = x1 - 1; x >= mid; --x) {
        if (!pass(x1 - 1 - x, m_a[x], up, delta - kHi, delta - kLo, true))
            return false;
        if (control)
            control->ReverseFrontier = std::min(control->ReverseFrontier, x);
    }
    return true;
}

// Splits a sub-problem at its middle row in linear memory. The pass down
// gives, for every column j, the common-subsequence length of the upper half
// against the columns before j; the pass up gives the same for the lower half
// against the columns from j on; the best sum marks a point on the best path
// through the band. A path that leaves the band of half-width w around the
// diagonals 0 and n - m steps off them on the way out and back, so it has at
// least |n - m| + 2w + 2 steps: when the best path through the band has no
// more, it is a shortest one. Otherwise a band just wide enough to hold every
// path of that many steps is sure to hold a shortest one.
bool TLcsSolver::SplitByBand(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int64_t halfWidth,
                             bool sure)
{
    const std::int32_t n = x1 - x0;
    const std::int32_t m = y1 - y0;
    const std::int64_t delta = std::int64_t(n) - m;
    const std::int32_t mid = x0 + n / 2;
    BuildMasks(y0, y1, true);
    const std::size_t words = std::size_t(m_words);
    m_rows.resize(2 * words);
    std::uint64_t *const down = m_rows.data();
    std::uint64_t *const up = m_rows.data() + words;

    std::int32_t best = -1;
    std::int32_t bestColumn = 0;
    for (;;) {
        const std::int64_t kLo = std::min<std::int64_t>(0, delta) - halfWidth;
        const std::int64_t kHi = std::max<std::int64_t>(0, delta) + halfWidth;
        if (!BandPass(x0, x1, mid, kLo, kHi, down, up, sure)) {
            ReleaseMasks();
            return false;
        }
        // The lower half's length against the last j columns is the number
        // of zero bits among the first j bits of `up`.
        m_cursor.resize(std::size_t(m) + 1);
        m_cursor[0] = 0;
        for (std::int32_t j = 0; j < m; ++j)
            m_cursor[std::size_t(j) + 1] = m_cursor[std::size_t(j)] + (BitIsSet(up, j) ? 0 : 1);
        best = -1;
        std::int32_t upper = 0;
        for (std::int32_t j = 0; j <= m; ++j) {
            const std::int32_t score = upper + m_cursor[std::size_t(m - j)];
            if (score > best) {
                best = score;
                bestColumn = j;
            }
            if (j < m && !BitIsSet(down, j))
                ++upper;
        }
        const std::int64_t steps = std::int64_t(n) + m - 2 * std::int64_t(best);
        const std::int64_t outside = std::abs(delta) + 2 * halfWidth + 2;
        if (steps <= outside)
            break;
        halfWidth = (steps - std::abs(delta) + 1) / 2;
        sure = true;
    }
    ReleaseMasks();
    // The split lies on a shortest path, so each half's part of it is a
    // shortest path of that half: their lengths are known.
    const std::int64_t upper = ZerosBefore(down, bestColumn);
    const std::int64_t upperSteps = std::int64_t(mid - x0) + bestColumn - 2 * upper;
    const std::int64_t lowerSteps = std::int64_t(n) + m - 2 * std::int64_t(best) - upperSteps;
    return Solve(x0, y0, mid, y0 + bestColumn, upperSteps) && Solve(mid, y0 + bestColumn, x1, y1, lowerSteps);
}

std::int64_t TLcsSolver::ZerosBefore(const std::uint64_t *v, std::int32_t bits)
{
    std::int64_t zeros = 0;
    for (std::int32_t w = 0; w < bits / 64; ++w)
        zeros += 64 - std::popcount(v[w]);
    if (bits % 64)
        zeros += bits % 64 - std::popcount(v[bits / 64] & ((std::uint64_t(1) << (bits % 64)) - 1));
    return zeros;
}

// Solves a sub-problem from its bit-parallel rows. One pass down the first
// sequence keeps every s-th row (s about the square root of the row count, or
// all rows when they fit in Limits.AllRowsWords); the walk back from the far
// corner then recomputes one stretch of rows at a time from its kept row, and
// only the columns left of the walk. At each cell a matching pair is always on some
// longest path; otherwise the bit of the current row says whether leaving out
// the column keeps the length.
bool TLcsSolver::SolveByBits(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    const std::int32_t n = x1 - x0;
    const std::int32_t m = y1 - y0;
    BuildMasks(y0, y1, false);
    const std::size_t words = std::size_t(m_words);
    std::int32_t stretch = n;
    if ((std::int64_t(n) + 1) * std::int64_t(words) > Limits.AllRowsWords) {
        stretch = 1;
        while (std::int64_t(stretch) * stretch < n)
            ++stretch;
    }
    const std::size_t kept = std::size_t(n / stretch) + 1;
    m_checkpoints.resize(kept * words);
    m_rows.resize((std::size_t(stretch) + 1) * words);

    // Down to the first row of the last stretch: the walk back recomputes
    // the stretches anyway (all of them when they are one).
    std::uint64_t *row = m_rows.data();
    std::fill(row, row + words, ~std::uint64_t(0));
    const std::int32_t lastFirst = (n - 1) / stretch * stretch;
    bool ok = true;
    for (std::int32_t i = 0; ok && i <= lastFirst; ++i) {
        if (i % stretch == 0)
            std::copy(row, row + words, m_checkpoints.data() + std::size_t(i / stretch) * words);
        if (i == lastFirst)
            break;
        ApplyRow(m_a[x0 + i], row, m_words, false);
        if (m_control)
            m_control->ForwardFrontier = std::max(m_control->ForwardFrontier, x0 + i + 1);
        ok = Work(m_words);
    }

    std::int32_t i = n;
    std::int32_t j = m;
    while (ok && i > 0 && j > 0) {
        // Rows first .. i of this stretch, columns 0 .. j-1 only.
        const std::int32_t first = (i - 1) / stretch * stretch;
        const std::int32_t width = (j + 63) / 64;
        const std::uint64_t *from = m_checkpoints.data() + std::size_t(first / stretch) * words;
        std::copy(from, from + width, m_rows.data());
        for (std::int32_t r = first; r < i; ++r) {
            std::uint64_t *next = m_rows.data() + std::size_t(r - first + 1) * words;
            std::copy(next - words, next - words + width, next);
            ApplyRow(m_a[x0 + r], next, width, false);
        }
        ok = Work(std::int64_t(i - first) * width);
        while (i > first && j > 0) {
            if (m_a[x0 + i - 1] == m_b[y0 + j - 1]) {
                m_match[x0 + i - 1] = y0 + j - 1;
                --i;
                --j;
            } else if (BitIsSet(m_rows.data() + std::size_t(i - first) * words, j - 1)) {
                --j;
            } else {
                --i;
            }
        }
        if (m_control)
            m_control->ReverseFrontier = std::min(m_control->ReverseFrontier, x0 + i);
    }
    ReleaseMasks();
    return ok;
}
