// The difference engine on two integer sequences: byte 0 picks the alphabet
// and how values are spread (small ids or wide 32-bit values), byte 1 where
// the first sequence ends; the rest are the values. Every result must be a
// valid shortest script, and each search method on its own must find a longest
// common subsequence, also with shrunk limits that force every path.

#include "CompareFuzzCheck.h"
#include "compare/LcsSolver.h"

#include <cstddef>
#include <cstdint>

using namespace comparefuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int alphabet = 1 + data[0] % 16;
    const bool wide = (data[0] & 0x80) != 0;
    const std::size_t values = size - 2;
    const std::size_t split = values == 0 ? 0 : data[1] * values / 255;
    std::vector<qint32> a, b;
    for (std::size_t i = 0; i < values; ++i) {
        const qint32 v = data[2 + i] % alphabet;
        (i < split ? a : b).push_back(wide ? qint32(std::uint32_t(v) * 0x9E3779B9u) : v);
    }

    TDiff diff;
    Require(Execute(diff, a, b) && diff.GetFailure() == dfNone);
    const long long kept = CheckRuns(diff, a, b);
    const bool small = a.size() * b.size() <= 250000;
    const long long want = small ? Lcs(a, b) : -1;
    if (small)
        Require(kept == want);

    // Each method directly, on dense symbols.
    std::vector<qint32> sa(a.size()), sb(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        sa[i] = data[2 + i] % alphabet;
    for (std::size_t i = 0; i < b.size(); ++i)
        sb[i] = data[2 + split + i] % alphabet;
    TLcsSolver solver;
    if (data[0] & 0x40) {
        solver.Limits.AllRowsWords = 8;
        solver.Limits.KeptRowsWords = 24;
        solver.Limits.SnakeBudgetPerBandWord = 0.01;
        solver.Limits.SnakeBudgetMinimum = 4;
    }
    for (TLcsMethod method : {TLcsMethod::Auto, TLcsMethod::Myers, TLcsMethod::BitParallel}) {
        std::vector<qint32> match;
        Require(
            solver.Run(sa.data(), qint32(sa.size()), sb.data(), qint32(sb.size()), alphabet, match, nullptr, method));
        long long count = 0;
        qint32 last = -1;
        for (std::size_t x = 0; x < sa.size(); ++x) {
            if (match[x] < 0)
                continue;
            Require(match[x] > last && std::size_t(match[x]) < sb.size() && sa[x] == sb[std::size_t(match[x])]);
            last = match[x];
            ++count;
        }
        Require(count == kept);
    }
    return 0;
}
