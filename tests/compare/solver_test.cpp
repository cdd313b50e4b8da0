#include "support/DiffCheck.h"

#include "compare/LcsSolver.h"

#include <gtest/gtest.h>

#include <random>

namespace solver_test {

// Each search method on its own, against the dynamic programme: the middle-snake
// search down to single lines, the bit-parallel rows, and the automatic choice
// between them.
TEST(LcsSolver, EveryMethodFindsALongestCommonSubsequence)
{
    std::mt19937 rng(31337);
    TLcsSolver solver;
    const TLcsMethod methods[] = {TLcsMethod::Auto, TLcsMethod::Myers, TLcsMethod::BitParallel};
    for (int round = 0; round < 400; ++round) {
        // Mostly small, now and then several 64-bit words wide.
        const std::size_t n = round % 25 == 0 ? 300 + rng() % 100 : rng() % 150;
        const std::size_t m = round % 25 == 0 ? 500 + rng() % 1000 : rng() % 150;
        const int alphabet = 1 + int(rng() % (round % 2 ? 4 : 60));
        Seq a(n), b(m);
        for (auto &v : a)
            v = qint32(rng() % alphabet);
        if (round % 4 == 0) {
            b = a; // similar sequences: short scripts, long snakes
            for (auto &v : b) {
                if (rng() % 10 == 0)
                    v = qint32(rng() % alphabet);
            }
        } else {
            for (auto &v : b)
                v = qint32(rng() % alphabet);
        }
        const std::int64_t want = LcsLength(a, b);
        for (TLcsMethod method : methods) {
            std::vector<qint32> match;
            ASSERT_TRUE(solver.Run(a.data(), qint32(n), b.data(), qint32(b.size()), alphabet, match, nullptr, method));
            std::int64_t kept = -1;
            ASSERT_EQ(CheckMatch(a, b, match, &kept), "") << "round " << round << " method " << int(method);
            ASSERT_EQ(kept, want) << "round " << round << " method " << int(method);
        }
    }
}

// With the limits shrunk, small inputs take every path: the middle-snake
// search giving up, the split in linear memory, and kept rows in stretches.
TEST(LcsSolver, EveryPathWithSmallLimits)
{
    std::mt19937 rng(77);
    TLcsSolver solver;
    solver.Limits.AllRowsWords = 40;
    solver.Limits.KeptRowsWords = 120;
    solver.Limits.SnakeBudgetPerBandWord = 0.05;
    solver.Limits.SnakeBudgetMinimum = 8;
    for (int round = 0; round < 300; ++round) {
        const int alphabet = 2 + int(rng() % 30);
        Seq a(rng() % 400), b;
        for (auto &v : a)
            v = qint32(rng() % alphabet);
        if (round % 3 == 0) {
            b.resize(rng() % 400);
            for (auto &v : b)
                v = qint32(rng() % alphabet);
        } else {
            for (qint32 v : a) {
                if (rng() % 8)
                    b.push_back(v);
                if (rng() % 8 == 0)
                    b.push_back(qint32(rng() % alphabet));
            }
        }
        const std::int64_t want = LcsLength(a, b);
        for (TLcsMethod method : {TLcsMethod::Auto, TLcsMethod::BitParallel}) {
            std::vector<qint32> match;
            ASSERT_TRUE(
                solver.Run(a.data(), qint32(a.size()), b.data(), qint32(b.size()), alphabet, match, nullptr, method));
            std::int64_t kept = -1;
            ASSERT_EQ(CheckMatch(a, b, match, &kept), "") << "round " << round << " method " << int(method);
            ASSERT_EQ(kept, want) << "round " << round << " method " << int(method);
        }
    }
}

// Sequences shaped like source files (a few symbols on many lines, like blank
// lines and braces, the rest rare) with a share of them changed: the search
// gives up early and the band splits decide, with first bands too narrow (a
// moved block) and halves whose script length is carried down.
TEST(LcsSolver, BandSplitsStayMinimalAtEveryChangeRate)
{
    std::mt19937 rng(2024);
    TLcsSolver solver;
    solver.Limits.AllRowsWords = 64;
    solver.Limits.SnakeBudgetMinimum = 16;
    for (int percent : {1, 10, 30, 50}) {
        for (int round = 0; round < 6; ++round) {
            auto symbol = [&] { return rng() % 4 ? qint32(rng() % 8) : qint32(8 + rng() % 3000); };
            Seq a(1500 + rng() % 1500), b;
            for (auto &v : a)
                v = symbol();
            for (qint32 v : a) {
                const std::uint32_t roll = rng() % 300;
                if (roll >= std::uint32_t(3 * percent))
                    b.push_back(v);
                else if (roll % 3 == 0)
                    b.push_back(symbol()); // changed
                else if (roll % 3 == 1)
                    b.insert(b.end(), {symbol(), v}); // inserted before
                // else deleted
            }
            if (round % 2) {
                // A block added early and as many lines taken out late: the
                // shortest path runs far from the diagonals of the corners.
                const std::size_t block = 200 + rng() % 400;
                Seq added(block);
                for (auto &v : added)
                    v = symbol();
                b.insert(b.begin() + std::ptrdiff_t(b.size() / 5), added.begin(), added.end());
                b.erase(b.end() - std::ptrdiff_t(b.size() / 5 + block), b.end() - std::ptrdiff_t(b.size() / 5));
            }
            std::vector<qint32> match;
            ASSERT_TRUE(solver.Run(a.data(), qint32(a.size()), b.data(), qint32(b.size()), 3008, match));
            std::int64_t kept = -1;
            ASSERT_EQ(CheckMatch(a, b, match, &kept), "") << percent << "% round " << round;
            ASSERT_EQ(kept, LcsLength(a, b)) << percent << "% round " << round;
        }
    }
}

// The search over the edge of the grid: one side far longer than the other,
// and matches only near the corners.
TEST(LcsSolver, LopsidedInputs)
{
    TLcsSolver solver;
    const struct {
        Seq a, b;
    } cases[] = {
        {{0, 1}, {1, 2, 3}},
        {{1, 2, 3}, {0, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 1}, {1, 0}},
        {{1, 0}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {{2, 1, 1, 1, 1, 1, 1, 3}, {3, 2}},
        {{0, 1, 0, 1, 0, 1, 0}, {1, 0, 1}},
        {{5, 5, 5, 6}, {6, 5, 5, 5, 5, 5, 5, 5, 5}},
    };
    for (const auto &c : cases) {
        for (TLcsMethod method : {TLcsMethod::Myers, TLcsMethod::BitParallel}) {
            std::vector<qint32> match;
            ASSERT_TRUE(
                solver.Run(c.a.data(), qint32(c.a.size()), c.b.data(), qint32(c.b.size()), 7, match, nullptr, method));
            std::int64_t kept = -1;
            ASSERT_EQ(CheckMatch(c.a, c.b, match, &kept), "");
            EXPECT_EQ(kept, LcsLength(c.a, c.b)) << "case " << &c - cases << " method " << int(method);
        }
    }
}

TEST(LcsSolver, PollStopsTheRun)
{
    std::mt19937 rng(5);
    Seq a(4000), b(4000);
    for (auto &v : a)
        v = qint32(rng() % 3);
    for (auto &v : b)
        v = qint32(rng() % 3);
    const struct {
        TLcsMethod method;
        std::int64_t keptRows;
    } configurations[] = {
        {TLcsMethod::Auto, 1 << 22},
        {TLcsMethod::Myers, 1 << 22},
        {TLcsMethod::BitParallel, 1 << 22}, // kept rows
        {TLcsMethod::BitParallel, 500},     // split in linear memory first
    };
    TLcsSolver solver;
    for (const auto &c : configurations) {
        solver.Limits.KeptRowsWords = c.keptRows;
        for (int stopAt : {1, 2, 3, 5, 8, 13, 40}) {
            int polls = 0;
            TLcsControl control;
            control.PollEvery = 1000;
            control.Poll = [&] { return ++polls < stopAt; };
            std::vector<qint32> match;
            EXPECT_FALSE(solver.Run(a.data(), 4000, b.data(), 4000, 3, match, &control, c.method));
            EXPECT_EQ(polls, stopAt);
            EXPECT_LE(control.ForwardFrontier, 4000);
            EXPECT_GE(control.ReverseFrontier, 0);
        }
    }
}

} // namespace solver_test
