#include "support/DiffCheck.h"

#include "compare/Diff.h"
#include "platform/VeAssert.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <random>

namespace diff_test {

namespace {

// Run lists print as "M(1,1,1) A(2,2,1)".
std::string Show(const std::vector<TDiffChange> &runs)
{
    std::string text;
    for (const TDiffChange &run : runs) {
        if (!text.empty())
            text += ' ';
        text += run.Kind == dckAdd ? 'A' : run.Kind == dckDelete ? 'D' : 'M';
        text += '(' + std::to_string(run.Index1) + ',' + std::to_string(run.Index2) + ',' + std::to_string(run.Count) +
                ')';
    }
    return text;
}

Seq Range(qint32 from, qint32 count)
{
    Seq s(std::size_t(count), 0);
    for (qint32 i = 0; i < count; ++i)
        s[std::size_t(i)] = from + i;
    return s;
}

std::vector<TDiffChange> Compare(TDiff &diff, const Seq &a, const Seq &b)
{
    static const qint32 none = 0; // a valid pointer for empty sequences
    EXPECT_TRUE(diff.Execute(a.empty() ? &none : a.data(), b.empty() ? &none : b.data(), qint32(a.size()),
                             qint32(b.size())));
    EXPECT_EQ(diff.GetFailure(), dfNone);
    return Runs(diff);
}

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "compare_diff_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Two sequences over a small alphabet: nothing to set aside, long searches.
void Unrelated(Seq &a, Seq &b, std::size_t length)
{
    std::mt19937 rng(7);
    a.resize(length);
    b.resize(length);
    for (auto &v : a)
        v = qint32(rng() % 4);
    for (auto &v : b)
        v = qint32(rng() % 4);
}

// A clock that moves on by a fixed step each time it is read.
class TSteppedDiff : public TDiff
{
public:
    qint64 Step = 0;
    mutable qint64 Now = 0;

protected:
    qint64 CounterNow() const override { return Now += Step; }
};

} // namespace

TEST(Diff, ExamplesGiveTheDocumentedRuns)
{
    const struct {
        Seq a, b;
        const char *runs;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, ""},
        {{}, {4, 5, 6}, "A(0,0,3)"},
        {{4, 5, 6}, {}, "D(0,0,3)"},
        {{}, {}, ""},
        {{1, 2, 3}, {1, 9, 3}, "M(1,1,1)"},
        {{1, 2, 3}, {1, 3}, "D(1,0,1)"},
        {{1, 3}, {1, 2, 3}, "A(1,1,1)"},
        {{1, 2, 3}, {1, 8, 9, 3}, "M(1,1,1) A(2,2,1)"},
        {{1, 2, 3, 4}, {5, 6}, "M(0,0,2) D(2,0,2)"},
        {{1, 2, 3, 4, 5}, {1, 7, 3, 8, 5}, "M(1,1,1) M(3,3,1)"},
        {{1, 2, 3, 4, 5, 6}, {7}, "M(0,0,1) D(1,0,5)"},
        {{7}, {1, 2, 3, 4, 5, 6}, "M(0,0,1) A(1,1,5)"},
        {{1, 2}, {3, 1, 2}, "A(0,0,1)"},     // added at the start
        {{1, 2}, {1, 2, 3, 4}, "A(2,2,2)"},  // appended at the end
        {{1, 2, 3}, {2, 3}, "D(0,0,1)"},     // deleted at the start
        {{-5, 2147483647, -2147483647 - 1}, {-5, 0, -2147483647 - 1}, "M(1,1,1)"}, // any 32-bit values
    };
    TDiff diff;
    for (const auto &c : cases) {
        const auto runs = Compare(diff, c.a, c.b);
        EXPECT_EQ(Show(runs), c.runs) << "case " << &c - cases;
        EXPECT_EQ(CheckScript(c.a, c.b, runs), "");
    }
}

TEST(Diff, MissingSequenceFailsWithNoRuns)
{
    TDiff diff;
    const qint32 a[] = {1, 2};
    ASSERT_TRUE(diff.Execute(a, a + 1, 2, 1));
    ASSERT_EQ(diff.GetChangeCount(), 1); // a previous result is discarded by the failure
    EXPECT_FALSE(diff.Execute(nullptr, a, 0, 2));
    EXPECT_EQ(diff.GetFailure(), dfMissingInput);
    EXPECT_EQ(diff.GetChangeCount(), 0);
    EXPECT_FALSE(diff.Execute(a, nullptr, 2, 0));
    EXPECT_EQ(diff.GetFailure(), dfMissingInput);
    EXPECT_THROW(diff.GetChanges(0), EVeAssertion);
    EXPECT_THROW(diff.Execute(a, a, -1, 2), EVeAssertion);
}

// Every result turns A into B and keeps as many lines as a longest common
// subsequence has: random pairs over small alphabets, where most lines occur
// many times, and with values that only one side has.
TEST(Diff, ResultsAreValidAndMinimal)
{
    std::mt19937 rng(20240611);
    TDiff diff;
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 1 + int(rng() % 6);
        const bool wide = round % 3 == 0; // values through the hash table rather than a direct index
        auto value = [&]() {
            const qint32 v = qint32(rng() % alphabet);
            return wide ? qint32(std::uint32_t(v) * 0x3B9ACA07u - 0x7FFF0000u) : v;
        };
        Seq a(rng() % 14), b;
        for (auto &v : a)
            v = value();
        if (round % 2) {
            b.resize(rng() % 14);
            for (auto &v : b)
                v = value();
        } else {
            b = a; // a few edits of A
            for (int e = int(rng() % 4); e > 0; --e) {
                const std::size_t at = b.empty() ? 0 : rng() % b.size();
                switch (rng() % 3) {
                case 0:
                    b.insert(b.begin() + std::ptrdiff_t(at), value());
                    break;
                case 1:
                    if (!b.empty())
                        b.erase(b.begin() + std::ptrdiff_t(at));
                    break;
                default:
                    if (!b.empty())
                        b[at] = value();
                }
            }
        }
        const auto runs = Compare(diff, a, b);
        std::int64_t kept = -1;
        ASSERT_EQ(CheckScript(a, b, runs, &kept), "") << "round " << round << ": " << Show(runs);
        ASSERT_EQ(kept, LcsLength(a, b)) << "round " << round << ": " << Show(runs);
    }
}

// Larger inputs reach the middle-snake search, its budget and the bit-parallel
// split; the result is still checked against the dynamic programme.
TEST(Diff, LargerInputsStayMinimal)
{
    std::mt19937 rng(99);
    TDiff diff;
    for (int round = 0; round < 12; ++round) {
        const std::size_t length = 200 + rng() % 1500;
        const int alphabet = round % 4 == 0 ? 3 : 40 + int(rng() % 400);
        Seq a(length);
        for (auto &v : a)
            v = qint32(rng() % alphabet);
        Seq b;
        if (round % 3 == 2) {
            b.resize(length + rng() % 300);
            for (auto &v : b)
                v = qint32(rng() % alphabet);
        } else {
            for (qint32 v : a) {
                const unsigned dice = rng() % 100;
                if (dice < 3)
                    continue; // deleted
                b.push_back(dice < 6 ? qint32(rng() % alphabet) : v);
                if (dice >= 97)
                    b.push_back(qint32(rng() % (alphabet + 1000)));
            }
        }
        const auto runs = Compare(diff, a, b);
        std::int64_t kept = -1;
        ASSERT_EQ(CheckScript(a, b, runs, &kept), "") << "round " << round;
        ASSERT_EQ(kept, LcsLength(a, b)) << "round " << round;
    }
}

// Lines that occur on one side only are set aside; two sequences with nothing
// in common come out as one modify run and the rest.
TEST(Diff, UnrelatedSequencesPairUpInOneGap)
{
    TDiff diff;
    EXPECT_EQ(Show(Compare(diff, Range(0, 50000), Range(100000, 30000))), "M(0,0,30000) D(30000,0,20000)");
    Seq a = Range(0, 1000);
    Seq b = Range(5000, 1000);
    b[500] = 10; // the one shared line is kept, each side of it pairs up
    EXPECT_EQ(Show(Compare(diff, a, b)), "M(0,0,10) A(10,10,490) M(11,501,499) D(510,0,490)");
}

// The middle of a shortest script must lie within MaxD steps of both ends:
// more is reported as the step limit, with no runs.
TEST(Diff, StepLimitIsReported)
{
    TDiff diff;
    const Seq longA = Range(0, 1048576);
    const Seq longB = Range(2000000, 1048574);
    // 2,097,150 lines to add or delete: exactly twice MaxD, still allowed.
    EXPECT_EQ(Show(Compare(diff, longA, longB)), "M(0,0,1048574) D(1048574,0,2)");
    EXPECT_EQ(diff.GetMaxD(), TDiff::kMaxDLimit);

    // Over the limit before the search: the lines found on one side only.
    const Seq overA = Range(0, 1100000);
    const Seq overB = Range(2000000, 1100000);
    EXPECT_FALSE(diff.Execute(overA.data(), overB.data(), 1100000, 1100000));
    EXPECT_EQ(diff.GetFailure(), dfStepLimit);
    EXPECT_EQ(diff.GetChangeCount(), 0);

    // Over it after the search: one step short on the set-aside lines alone,
    // and two shared lines that swap places cost two more.
    ASSERT_TRUE(diff.Execute(longA.data(), longB.data(), 1048576, 1048574)); // leaves runs to be discarded
    Seq swapA = Range(0, 1048575);
    Seq swapB = Range(2000000, 1048574);
    swapA.insert(swapA.end(), {-1, -2});
    swapB.insert(swapB.end(), {-2, -1});
    EXPECT_FALSE(diff.Execute(swapA.data(), swapB.data(), qint32(swapA.size()), qint32(swapB.size())));
    EXPECT_EQ(diff.GetFailure(), dfStepLimit);
    EXPECT_EQ(diff.GetChangeCount(), 0);
    swapB.pop_back(); // one step fewer: allowed again
    ASSERT_TRUE(diff.Execute(swapA.data(), swapB.data(), qint32(swapA.size()), qint32(swapB.size())));
}

TEST(Diff, CancelFromAnEventStopsTheRun)
{
    App();
    Seq a, b;
    Unrelated(a, b, 30000);
    TDiff diff;
    ASSERT_TRUE(diff.Execute(a.data(), a.data(), 3, 2)); // leaves a run to be discarded
    QTimer::singleShot(0, [&diff] { diff.Cancel(); });
    EXPECT_FALSE(diff.Execute(a.data(), b.data(), qint32(a.size()), qint32(b.size())));
    EXPECT_EQ(diff.GetFailure(), dfCancelled);
    EXPECT_EQ(diff.GetChangeCount(), 0);

    // The flag does not outlive the run.
    ASSERT_TRUE(diff.Execute(a.data(), b.data(), 3000, 3000));
    EXPECT_GT(diff.GetChangeCount(), 0);
}

TEST(Diff, ProgressFollowsTheFrontiersThenTheClock)
{
    Seq a, b;
    Unrelated(a, b, 8000);
    TSteppedDiff diff;
    diff.Step = 300'000'000; // 300 ms per reading: a tick every fourth poll
    std::vector<qint32> seen;
    diff.OnProgress = [&](TDiff *sender, qint32 percent) {
        EXPECT_EQ(sender, &diff);
        seen.push_back(percent);
    };
    ASSERT_TRUE(diff.Execute(a.data(), b.data(), qint32(a.size()), qint32(b.size())));
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.front(), 46);
    // From the meeting on, the value grows with the time: 46 at the meeting.
    const auto meeting = std::find_if(seen.begin(), seen.end(), [](qint32 p) { return p >= 46; });
    ASSERT_NE(meeting, seen.end());
    EXPECT_EQ(*meeting, 46);
    EXPECT_GT(seen.back(), 46);
    EXPECT_EQ(CheckScript(a, b, Runs(diff)), "");
}

TEST(Diff, CancelFromProgress)
{
    Seq a, b;
    Unrelated(a, b, 20000);
    TSteppedDiff diff;
    diff.Step = 400'000'000;
    int calls = 0;
    diff.OnProgress = [&](TDiff *sender, qint32) {
        ++calls;
        sender->Cancel();
    };
    EXPECT_FALSE(diff.Execute(a.data(), b.data(), qint32(a.size()), qint32(b.size())));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(diff.GetFailure(), dfCancelled);
    EXPECT_EQ(diff.GetChangeCount(), 0);
}

TEST(Diff, NoProgressWithinTheFirstSecond)
{
    Seq a, b;
    Unrelated(a, b, 3000);
    TDiff diff;
    int calls = 0;
    diff.OnProgress = [&](TDiff *, qint32) { ++calls; };
    ASSERT_TRUE(diff.Execute(a.data(), b.data(), qint32(a.size()), qint32(b.size())));
    EXPECT_EQ(calls, 0);
}

} // namespace diff_test
