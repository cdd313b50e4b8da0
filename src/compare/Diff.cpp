/*
 * Finds an edit script between two integer sequences. Execute resets the state and calls Search,
 * which strips the common prefix and suffix, gives dense symbols to the values found in both
 * middles, drops the rest, hands the reduced sequences to FSolver, and turns the matched pairs
 * back into modify, add and delete runs in FChanges. The solver polls through FControl, whose Poll
 * processes events about every 20 ms, raises OnProgress about once a second and returns false once
 * Cancel was called. On any failure FChanges is emptied and FFailure tells why.
 */
#include "compare/Diff.h"

#include "platform/VeAssert.h"

#include <QCoreApplication>
#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

constexpr qint64 kTimerInterval = 1000 * 1000 * 1000; // progress, in nanoseconds
constexpr qint64 kEventsInterval = 20 * 1000 * 1000;  // event processing, in nanoseconds

// Value states while the symbols are assigned.
constexpr qint32 kUnseen = -1;
constexpr qint32 kFirstOnly = -2;
constexpr qint32 kShared = -3; // in both, no symbol yet; a symbol is >= 0

} // namespace

TDiff::TDiff(QObject *Owner) : QObject(Owner)
{
    FHasCounter = QElapsedTimer::isMonotonic();
    FClock.start();
    FControl.Poll = [this] { return Poll(); };
}

TDiff::~TDiff() = default;

qint64 TDiff::CounterNow() const
{
    return FClock.nsecsElapsed();
}

void TDiff::Cancel()
{
    FCancel = true;
}

qint32 TDiff::GetChangeCount() const
{
    return qint32(FChanges.size());
}

TDiffChange TDiff::GetChanges(qint32 Index) const
{
    VE_ASSERT(Index >= 0 && Index < GetChangeCount());
    return FChanges[std::size_t(Index)];
}

bool TDiff::Execute(const qint32 *Ints1, const qint32 *Ints2, qint32 Len1, qint32 Len2)
{
    // Poll processes events, so this guards against Execute being called again while a search
    // runs.
    VE_ASSERT(!FRunning);
    FChanges.clear();
    FFailure = dfNone;
    if (!Ints1 || !Ints2) {
        FFailure = dfMissingInput;
        return false;
    }
    VE_ASSERT(Len1 >= 0 && Len2 >= 0);
    // FMaxD is the longer length capped at kMaxDLimit; Search allows an edit script of at most
    // twice it.
    FMaxD = std::min(std::max(Len1, Len2), kMaxDLimit);

    FL = Len1;
    FStart = CounterNow();
    FLastTick = FStart;
    FLastEvents = FStart - kEventsInterval; // the first step already processes events
    FMet = false;
    FMeeting = 0;
    FCancel = false;
    FRunning = true;
    bool ok = false;
    try {
        ok = Search(Ints1, Ints2, Len1, Len2);
    } catch (...) {
        FRunning = false;
        FChanges.clear();
        throw;
    }
    FRunning = false;
    if (!ok)
        FChanges.clear();
    return ok;
}

bool TDiff::Search(const qint32 *Ints1, const qint32 *Ints2, qint32 Len1, qint32 Len2)
{
    // Common prefix and suffix.
    qint32 prefix = 0;
    while (prefix < Len1 && prefix < Len2 && Ints1[prefix] == Ints2[prefix])
        ++prefix;
    qint32 suffix = 0;
    // The suffix never overlaps the prefix. Example: 1 2 3 against 1 3 gives prefix 1 and suffix
    // 1, so n is 1 and m is 0.
    while (suffix < Len1 - prefix && suffix < Len2 - prefix && Ints1[Len1 - 1 - suffix] == Ints2[Len2 - 1 - suffix])
        ++suffix;
    const qint32 n = Len1 - prefix - suffix;
    const qint32 m = Len2 - prefix - suffix;
    const qint32 *const a = Ints1 + prefix;
    const qint32 *const b = Ints2 + prefix;
    FPrefix = prefix;
    FMiddleEnd1 = Len1 - suffix;

    // Give the values found in both middles dense symbols; the rest is set aside.
    // Small value ranges (line ids) index a table, others go through a hash.
    qint64 low = 0;
    qint64 high = -1;
    if (n > 0 || m > 0) {
        // The range covers both middles; with an empty first middle it starts from the second.
        const auto [lowA, highA] = n > 0 ? std::minmax_element(a, a + n) : std::minmax_element(b, b + m);
        low = *lowA;
        high = *highA;
        if (m > 0) {
            const auto [lowB, highB] = std::minmax_element(b, b + m);
            low = std::min<qint64>(low, *lowB);
            high = std::max<qint64>(high, *highB);
        }
    }
    const qint64 total = qint64(n) + qint64(m);
    // Example: 100 middle lines with values 0 to 250 give a range of 250, under 264, so a table of
    // 251 entries; a wide spread of values goes through the hash instead.
    const bool direct = high - low < 2 * total + 64;
    std::size_t mask = 0;
    int shift = 64;
    if (direct) {
        FState.assign(std::size_t(high - low + 1), kUnseen);
    } else {
        // Capacity is the smallest power of two, at least 16, that holds twice the entries, so the
        // table stays at most half full and probing always reaches an empty slot. Example: 100
        // entries give 256 and a shift of 56.
        std::size_t capacity = 16;
        while (capacity < std::size_t(total) * 2)
            capacity *= 2;
        mask = capacity - 1;
        shift = 64 - std::countr_zero(capacity);
        FState.assign(capacity, kUnseen);
        FKeys.resize(capacity);
    }
    // The state of a value; `insert` creates a slot for a value not seen yet.
    auto state = [&](qint32 value, bool insert) -> qint32 * {
        if (direct)
            return &FState[std::size_t(qint64(value) - low)];
        std::size_t i = std::size_t((std::uint64_t(std::uint32_t(value)) * 0x9E3779B97F4A7C15u) >> shift) & mask;
        // Linear probing: the first slot that is empty or holds the value ends the search.
        while (FState[i] != kUnseen && FKeys[i] != value)
            i = (i + 1) & mask;
        // Only an inserting call claims an empty slot; a lookup of a value not present gets an
        // unclaimed slot that reads kUnseen.
        if (FState[i] == kUnseen && insert)
            FKeys[i] = value;
        return &FState[i];
    };
    for (qint32 i = 0; i < n; ++i) {
        qint32 *s = state(a[i], true);
        if (*s == kUnseen)
            *s = kFirstOnly;
    }
    // A value of the second middle that the first does not have stays kUnseen, and one only in the
    // first stays kFirstOnly; both are negative and are dropped below.
    for (qint32 i = 0; i < m; ++i) {
        qint32 *s = state(b[i], false);
        if (*s == kFirstOnly)
            *s = kShared;
    }
    qint32 symbols = 0;
    FReduced1.clear();
    FKeep1.clear();
    for (qint32 i = 0; i < n; ++i) {
        qint32 *s = state(a[i], false);
        // A shared value is numbered at its first occurrence in the first middle and later
        // occurrences read that number, so symbols run from 0 to symbols-1.
        if (*s == kShared)
            *s = symbols++;
        if (*s >= 0) {
            FReduced1.push_back(*s);
            FKeep1.push_back(i);
        }
    }
    FReduced2.clear();
    FKeep2.clear();
    for (qint32 i = 0; i < m; ++i) {
        const qint32 s = *state(b[i], false);
        if (s >= 0) {
            FReduced2.push_back(s);
            FKeep2.push_back(i);
        }
    }
    const qint32 n2 = qint32(FReduced1.size());
    const qint32 m2 = qint32(FReduced2.size());

    // The script needs at least the set-aside lines and the difference in
    // length of what is left; the middle of it lies at least half-way out.
    const qint64 limit = 2 * qint64(FMaxD);
    // Example: FMaxD 10 gives a limit of 20; 5 and 3 dropped lines with reduced lengths 40 and 46
    // need at least 14, so the search goes on.
    if (qint64(n - n2) + qint64(m - m2) + std::abs(qint64(n2) - qint64(m2)) > limit) {
        FFailure = dfStepLimit;
        return false;
    }

    // FMatch holds, for each reduced first position, the matched reduced second position, or a
    // negative value when unmatched.
    if (!FSolver.Run(FReduced1.data(), n2, FReduced2.data(), m2, symbols, FMatch, &FControl)) {
        FFailure = dfCancelled;
        return false;
    }

    qint64 kept = qint64(prefix) + qint64(suffix);
    for (qint32 y : FMatch)
        kept += y >= 0 ? 1 : 0;
    // The script has Len1 + Len2 - 2*kept edits. Example: 10 and 12 lines with 8 kept need 6.
    if (qint64(Len1) + qint64(Len2) - 2 * kept > limit) {
        FFailure = dfStepLimit;
        return false;
    }

    // Runs: between two kept lines, the first Min(n, m) lines of each side pair
    // up as modified, the rest are added or deleted right after them.
    auto gap = [this](qint32 x, qint32 xEnd, qint32 y, qint32 yEnd) {
        const qint32 deleted = xEnd - x;
        const qint32 added = yEnd - y;
        const qint32 paired = std::min(deleted, added);
        if (paired > 0)
            FChanges.push_back({dckModify, x, y, paired});
        if (added > deleted)
            FChanges.push_back({dckAdd, x + paired, y + paired, added - deleted});
        else if (deleted > added)
            FChanges.push_back({dckDelete, x + paired, 0, deleted - added});
    };
    qint32 x = prefix;
    qint32 y = prefix;
    // The matched pairs come in order on both sides, so each gap between two of them becomes its
    // own runs.
    for (qint32 i = 0; i < n2; ++i) {
        if (FMatch[std::size_t(i)] < 0)
            continue;
        const qint32 keptX = prefix + FKeep1[std::size_t(i)];
        const qint32 keptY = prefix + FKeep2[std::size_t(FMatch[std::size_t(i)])];
        gap(x, keptX, y, keptY);
        x = keptX + 1;
        y = keptY + 1;
    }
    gap(x, Len1 - suffix, y, Len2 - suffix);
    return true;
}

bool TDiff::Poll()
{
    const qint64 now = CounterNow();
    if (now - FLastEvents >= kEventsInterval) {
        FLastEvents = now;
        // Events are processed only when an application object exists.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    if (now - FLastTick >= kTimerInterval) {
        FLastTick = now;
        DoProgressTimer(now);
    }
    // Returning false asks the solver to stop, which Search reports as cancelled.
    return !FCancel;
}

// A position of the reduced first sequence as a line of the first sequence.
qint32 TDiff::FrontierLine(qint32 Reduced) const
{
    // Past the last kept position the frontier stands at the end of the middle.
    if (Reduced < qint32(FKeep1.size()))
        return FPrefix + FKeep1[std::size_t(Reduced)];
    return FMiddleEnd1;
}

void TDiff::DoProgressTimer(qint64 Now)
{
    // Progress needs a monotonic clock and a handler.
    if (!FHasCounter || !OnProgress)
        return;
    const qint64 forward = FrontierLine(FControl.ForwardFrontier);
    const qint64 reverse = FrontierLine(FControl.ReverseFrontier);
    qint32 percent;
    // Before the frontiers meet the share grows as the gap between them shrinks. Example: FL 100,
    // forward 20, reverse 70 give (100 - 50) * 46 / 100 = 23. Afterwards the moment of meeting is
    // recorded once and the share grows with the time elapsed, relative to the time that meeting
    // took.
    if (forward < reverse && !FMet) {
        percent = qint32((qint64(FL) - (reverse - forward)) * 46 / FL);
    } else {
        if (!FMet) {
            FMet = true;
            FMeeting = Now;
        }
        percent = qint32((Now - FStart) * 46 / (FMeeting - FStart));
    }
    OnProgress(this, percent);
}
