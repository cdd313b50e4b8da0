/*
 * Checks difference-engine results against plain rules. LcsLength computes the longest common
 * subsequence length by dynamic programming, as the reference each result is measured against.
 * CheckScript replays a TDiff run list over A to rebuild B, and CheckMatch does the same for a
 * solver's match list. Both return an empty string on success, or a description of the first fault
 * they meet.
 */
#include "DiffCheck.h"

#include <algorithm>
#include <sstream>

std::int64_t LcsLength(const Seq &a, const Seq &b)
{
    // Row j holds the LCS length for the first i lines of A against the first j lines of B. cur[0]
    // is never written, so it stays 0 for the empty prefix of B. The swap leaves the finished row
    // in prev, so an empty A returns 0. Example: A {1,2}, B {2,1} gives 1.
    std::vector<std::int32_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

std::vector<TDiffChange> Runs(const TDiff &diff)
{
    std::vector<TDiffChange> runs;
    for (qint32 i = 0; i < diff.GetChangeCount(); ++i)
        runs.push_back(diff.GetChanges(i));
    return runs;
}

std::string CheckScript(const Seq &a, const Seq &b, const std::vector<TDiffChange> &runs, std::int64_t *kept)
{
    std::ostringstream fault;
    // x and y are the next unread lines of A and B. Kept lines advance both together; runs advance
    // one or both.
    std::size_t x = 0;
    std::size_t y = 0;
    std::int64_t keptLines = 0;
    bool inGap = false;      // a run already stands since the last kept line
    bool gapClosed = false;  // an add or delete run ended the gap
    TDiffChange previous{};
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TDiffChange &run = runs[r];
        if (run.Count < 1 || run.Index1 < qint32(x))
            return (fault << "run " << r << " has a bad count or goes backwards", fault.str());
        // Lines from x up to the run's Index1 are kept, so they must match pairwise in A and B.
        // Kept lines also reset the gap state, so a fresh modify run may follow.
        const std::size_t same = std::size_t(run.Index1) - x;
        if (same > 0) {
            if (y + same > b.size() || x + same > a.size())
                return (fault << "run " << r << " leaves the sequences", fault.str());
            for (std::size_t i = 0; i < same; ++i) {
                if (a[x + i] != b[y + i])
                    return (fault << "kept line " << x + i << " differs before run " << r, fault.str());
            }
            x += same;
            y += same;
            keptLines += std::int64_t(same);
            inGap = false;
            gapClosed = false;
        }
        if (gapClosed)
            return (fault << "run " << r << " follows an add or delete run in the same gap", fault.str());
        // Within one gap, a second run is allowed only when it comes right after a modify run and
        // is not itself a modify.
        if (inGap && (previous.Kind != dckModify || run.Kind == dckModify))
            return (fault << "run " << r << " is not an add or delete after a modify run", fault.str());
        const std::size_t count = std::size_t(run.Count);
        switch (run.Kind) {
        case dckAdd:
            if (run.Index2 != qint32(y) || y + count > b.size())
                return (fault << "add run " << r << " has a bad Index2", fault.str());
            y += count;
            gapClosed = true;
            break;
        case dckDelete:
            // Delete runs carry Index2 0 rather than a position in B.
            if (run.Index2 != 0 || x + count > a.size())
                return (fault << "delete run " << r << " has a bad Index2 or count", fault.str());
            x += count;
            gapClosed = true;
            break;
        case dckModify:
            if (run.Index2 != qint32(y) || x + count > a.size() || y + count > b.size())
                return (fault << "modify run " << r << " is out of place", fault.str());
            for (std::size_t i = 0; i < count; ++i) {
                if (a[x + i] == b[y + i])
                    return (fault << "modify run " << r << " pairs equal lines", fault.str());
            }
            x += count;
            y += count;
            break;
        }
        inGap = true;
        previous = run;
    }
    // After the last run, the rest of both sequences counts as kept. The two tails must therefore
    // have equal length and match line by line.
    if (a.size() - x != b.size() - y)
        return (fault << "the tails differ in length", fault.str());
    for (; x < a.size(); ++x, ++y, ++keptLines) {
        if (a[x] != b[y])
            return (fault << "kept tail line " << x << " differs", fault.str());
    }
    if (kept)
        *kept = keptLines;
    return {};
}

std::string CheckMatch(const Seq &a, const Seq &b, const std::vector<qint32> &match, std::int64_t *kept)
{
    std::ostringstream fault;
    if (match.size() != a.size())
        return "match has the wrong size";
    std::int64_t count = 0;
    // match[x] is the B line paired with A line x, or negative when unpaired. last holds the
    // previous paired B index, so pairs must rise strictly. Example: A {1,2}, B {2,1}, match
    // {-1,0} keeps 1.
    qint32 last = -1;
    for (std::size_t x = 0; x < a.size(); ++x) {
        const qint32 y = match[x];
        if (y < 0)
            continue;
        if (y <= last || std::size_t(y) >= b.size())
            return (fault << "match of line " << x << " is out of order", fault.str());
        if (a[x] != b[std::size_t(y)])
            return (fault << "line " << x << " is matched with a different line", fault.str());
        last = y;
        ++count;
    }
    *kept = count;
    return {};
}
