#pragma once
// Checks for the difference-engine fuzz targets: a run list must be a valid
// script (it turns A into B, in order and in the documented shape) and, where
// the input is small enough, a shortest one. A failed check aborts.

#include "compare/Diff.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace comparefuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline long long Lcs(const std::vector<qint32> &a, const std::vector<qint32> &b)
{
    std::vector<int> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

// Replays the runs of `diff`; returns the number of kept lines.
inline long long CheckRuns(const TDiff &diff, const std::vector<qint32> &a, const std::vector<qint32> &b)
{
    std::size_t x = 0, y = 0;
    long long kept = 0;
    bool closed = false;
    TDiffChangeKind previous = dckAdd;
    bool inGap = false;
    for (qint32 r = 0; r < diff.GetChangeCount(); ++r) {
        const TDiffChange run = diff.GetChanges(r);
        Require(run.Count >= 1 && std::size_t(run.Index1) >= x);
        const std::size_t same = std::size_t(run.Index1) - x;
        Require(x + same <= a.size() && y + same <= b.size());
        for (std::size_t i = 0; i < same; ++i)
            Require(a[x + i] == b[y + i]);
        if (same > 0) {
            inGap = false;
            closed = false;
        }
        Require(!closed && (!inGap || (previous == dckModify && run.Kind != dckModify)));
        x += same;
        y += same;
        kept += (long long)same;
        const std::size_t count = std::size_t(run.Count);
        if (run.Kind == dckAdd) {
            Require(std::size_t(run.Index2) == y && y + count <= b.size());
            y += count;
            closed = true;
        } else if (run.Kind == dckDelete) {
            Require(run.Index2 == 0 && x + count <= a.size());
            x += count;
            closed = true;
        } else {
            Require(std::size_t(run.Index2) == y && x + count <= a.size() && y + count <= b.size());
            for (std::size_t i = 0; i < count; ++i)
                Require(a[x + i] != b[y + i]);
            x += count;
            y += count;
        }
        inGap = true;
        previous = run.Kind;
    }
    Require(a.size() - x == b.size() - y);
    for (; x < a.size(); ++x, ++y, ++kept)
        Require(a[x] == b[y]);
    return kept;
}

inline bool Execute(TDiff &diff, const std::vector<qint32> &a, const std::vector<qint32> &b)
{
    static const qint32 none = 0;
    return diff.Execute(a.empty() ? &none : a.data(), b.empty() ? &none : b.data(), qint32(a.size()),
                        qint32(b.size()));
}

} // namespace comparefuzz
