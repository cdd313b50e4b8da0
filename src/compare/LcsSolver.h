#pragma once
// The search at the heart of the difference engine: a longest common
// subsequence of two symbol sequences, exact (so the edit script built from it
// is a shortest one), in memory linear in the input.
//
// Each sub-problem first loses its common prefix and suffix. Then the O(ND)
// search from both ends for a middle snake splits it in two, as long as that
// search stays within a work budget. Past the budget (many differences, or
// repetitive text with long snakes on many diagonals) a small sub-problem is
// solved from all its bit-parallel rows (one machine word per 64 cells of its
// comparison grid); a large one is split at its middle row by one bit-parallel
// pass from each end that only computes a band of diagonals around the main
// one. A path that leaves a band costs at least a known number of steps, so
// when the best path through the band is no dearer, it is a shortest one;
// otherwise its cost tells how wide a second band must be to hold every
// shortest path. The work is then about the number of rows times the band
// width over 64, instead of rows times columns over 64.

#include <cstdint>
#include <functional>
#include <vector>

// Lets the caller watch and stop a run. Poll is called after every PollEvery
// units of work (a diagonal, a snake step or a 64-cell word each) and returns
// false to stop the run.
struct TLcsControl {
    std::function<bool()> Poll;
    std::int64_t PollEvery = 1 << 15;
    // Largest position in the first sequence reached by any forward search and
    // smallest reached by any reverse search; they meet once the first split
    // of the whole problem is known.
    std::int32_t ForwardFrontier = 0;
    std::int32_t ReverseFrontier = 0;
};

// Which search to use: Auto picks per sub-problem; the others force one method
// throughout (for tests).
enum class TLcsMethod { Auto, Myers, BitParallel };

// Sizes at which the solver changes method (tests shrink them to reach every
// method with small inputs).
struct TLcsLimits {
    // Bit-parallel rows are all kept up to this many words (512 KiB).
    std::int64_t AllRowsWords = 1 << 16;
    // With the bit-parallel method forced, larger sub-problems keep every s-th
    // row (s about the square root of the row count) up to this many words
    // (32 MiB); past that they are split by a pass over the whole grid.
    std::int64_t KeptRowsWords = 1 << 22;
    // Work the middle-snake search may spend per word of the band pass that
    // would replace it (a band as wide as the rounds searched so far prove
    // necessary), plus a fixed allowance.
    double SnakeBudgetPerBandWord = 0.1;
    // When the length of a shortest script is known beforehand, the cost of
    // one diagonal of the middle-snake search against one word of a band
    // pass, to pick the cheaper of the two.
    double SnakeCostPerBandWord = 1.0;
    std::int64_t SnakeBudgetMinimum = 1 << 12;
};

class TLcsSolver
{
public:
    TLcsLimits Limits;

    // A (N symbols) and B (M symbols) hold symbols in 0 .. SymbolCount-1. Match
    // gets N entries: the position in B matched with each position of A, or -1.
    // Returns false when Control's Poll stopped the run (Match is then partial).
    bool Run(const std::int32_t *A, std::int32_t N, const std::int32_t *B, std::int32_t M, std::int32_t SymbolCount,
             std::vector<std::int32_t> &Match, TLcsControl *Control = nullptr, TLcsMethod Method = TLcsMethod::Auto);

private:
    struct Snake {
        std::int32_t x, y, u, v;    // from (x, y) to (u, v), both ends included in the range
        std::int32_t before, after; // steps of the shortest path before and after it
    };
    enum class SnakeResult { Found, OverBudget, Stopped };

    bool Solve(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int64_t steps = -1);
    SnakeResult MiddleSnake(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int64_t budget,
                            double budgetPerRound, Snake &snake, std::int32_t &rounds);
    bool SolveByBits(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    bool SplitByBand(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int64_t halfWidth,
                     bool sure);
    static std::int64_t ZerosBefore(const std::uint64_t *v, std::int32_t bits);
    bool BandPass(std::int32_t x0, std::int32_t x1, std::int32_t mid, std::int64_t kLo, std::int64_t kHi,
                  std::uint64_t *down, std::uint64_t *up, bool track);

    void BuildMasks(std::int32_t y0, std::int32_t y1, bool reversedToo);
    void ReleaseMasks();
    void ApplyRow(std::int32_t symbol, std::uint64_t *v, std::int32_t words, bool reversed);
    void ApplyRowRange(std::int32_t symbol, std::uint64_t *v, std::int32_t first, std::int32_t last, bool reversed);
    bool Work(std::int64_t units);

    const std::int32_t *m_a = nullptr;
    const std::int32_t *m_b = nullptr;
    std::int32_t *m_match = nullptr;
    TLcsControl *m_control = nullptr;
    TLcsMethod m_method = TLcsMethod::Auto;
    std::int64_t m_work = 0;
    std::int64_t m_nextPoll = 0;

    // Diagonal vectors of the middle-snake search.
    std::vector<std::int32_t> m_forward;
    std::vector<std::int32_t> m_reverse;

    // Column masks of the bit-parallel rows over one range of B.
    std::int32_t m_width = 0;
    std::int32_t m_words = 0;
    std::vector<std::int32_t> m_local;       // symbol -> index among the symbols of the B range, or -1
    std::vector<std::int32_t> m_localSymbol; // index -> symbol
    std::vector<std::int32_t> m_start;       // index -> first entry in m_positions
    std::vector<std::int32_t> m_positions;   // column positions grouped by symbol, ascending
    std::vector<std::int32_t> m_dense;       // index -> mask number, or -1 for symbols set bit by bit
    std::vector<std::uint64_t> m_masks;      // dense masks, then the same for B read backwards
    std::int32_t m_denseCount = 0;
    std::vector<std::uint64_t> m_scratch; // all zero between rows
    std::vector<std::int32_t> m_cursor;

    // Bit-parallel rows: the kept ones, and one stretch being walked back.
    std::vector<std::uint64_t> m_checkpoints;
    std::vector<std::uint64_t> m_rows;
};
