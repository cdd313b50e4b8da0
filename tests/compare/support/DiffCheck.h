#pragma once
// Checks shared by the difference-engine tests: the length of a longest common
// subsequence by plain dynamic programming, and a replay of a run list.

#include "compare/Diff.h"

#include <cstdint>
#include <string>
#include <vector>

using Seq = std::vector<qint32>;

// Longest common subsequence length, O(n m) time, two rows of memory.
std::int64_t LcsLength(const Seq &a, const Seq &b);

// Replays Runs on A and returns an empty string when they are a valid script
// that turns A into B, in ascending order and in the documented shape (between
// two kept lines at most one dckModify run, of the shorter side's length, then
// at most one dckAdd or dckDelete run right after it), with every modified pair
// differing. Otherwise a description of the first fault. Kept gets the number of
// lines the script keeps.
std::string CheckScript(const Seq &a, const Seq &b, const std::vector<TDiffChange> &runs, std::int64_t *kept = nullptr);

// Same for a match list of TLcsSolver: ascending pairs of equal values.
std::string CheckMatch(const Seq &a, const Seq &b, const std::vector<qint32> &match, std::int64_t *kept);

std::vector<TDiffChange> Runs(const TDiff &diff);
