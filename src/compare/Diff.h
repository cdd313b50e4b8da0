#pragma once
// The line difference engine of the file compare: a shortest edit script
// between two sequences of integers (one per line), delivered as runs of added,
// deleted and modified lines.
//
// Values are compared exactly; what they stand for is the caller's business
// (the compare gives it exact line ids, see LineIds.h). Lines that occur in one
// sequence only can never be kept, so they are set aside before the search and
// put back afterwards: two unrelated files cost little more than reading them.
// Execute processes pending events of the calling thread now and then, so a
// Cancel button can act, and reports approximate progress once a second.

#include "compare/LcsSolver.h"

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <functional>
#include <vector>

enum TDiffChangeKind { dckAdd, dckDelete, dckModify };

// One run of the result. Index1 is the first line concerned in the first
// sequence (for dckAdd the line before which the lines are inserted), Index2
// the first line in the second sequence (0 for dckDelete); a dckModify run pairs
// Count lines of each, one for one.
struct TDiffChange {
    TDiffChangeKind Kind;
    qint32 Index1;
    qint32 Index2;
    qint32 Count;

    friend bool operator==(const TDiffChange &, const TDiffChange &) = default;
};

// Why the last Execute returned false.
enum TDiffFailure {
    dfNone,         // it succeeded
    dfMissingInput, // a sequence was missing
    dfCancelled,    // Cancel stopped it
    dfStepLimit     // the shortest script needs more than twice MaxD steps
};

class TDiff;
using TDiffProgressEvent = std::function<void(TDiff *Sender, qint32 Percent)>;

class TDiff : public QObject
{
public:
    // Most difference steps searched from either end: Min(Max(Len1, Len2), this).
    static constexpr qint32 kMaxDLimit = 1048575;

    explicit TDiff(QObject *Owner = nullptr);
    ~TDiff() override;

    // Compares Ints1[0 .. Len1-1] with Ints2[0 .. Len2-1]. True with the runs
    // of a shortest edit script in ascending order; false with no runs when a
    // pointer is missing, when cancelled, or when the step limit was reached
    // (GetFailure tells which). The arrays must not change while it runs.
    bool Execute(const qint32 *Ints1, const qint32 *Ints2, qint32 Len1, qint32 Len2);

    // Stops a running Execute at its next step; may be called from any thread
    // or from an event handled during Execute.
    void Cancel();

    qint32 GetChangeCount() const;
    TDiffChange GetChanges(qint32 Index) const;
    TDiffFailure GetFailure() const { return FFailure; }
    qint32 GetMaxD() const { return FMaxD; }

    // Called about once a second while Execute runs, with a rough percentage
    // that passes 46 when the first split of the search is known and keeps
    // growing with the time spent after that.
    TDiffProgressEvent OnProgress;

protected:
    // The high-resolution counter in nanoseconds.
    virtual qint64 CounterNow() const;

private:
    bool Search(const qint32 *Ints1, const qint32 *Ints2, qint32 Len1, qint32 Len2);
    bool Poll();
    void DoProgressTimer(qint64 Now);
    qint32 FrontierLine(qint32 Reduced) const;

    std::vector<TDiffChange> FChanges;
    qint32 FMaxD = 0;
    std::atomic<bool> FCancel{false};
    TDiffFailure FFailure = dfNone;
    bool FRunning = false;

    // Progress state.
    QElapsedTimer FClock;
    bool FHasCounter = false;
    qint64 FStart = 0;
    qint64 FMeeting = 0;
    bool FMet = false;
    qint64 FLastTick = 0;
    qint64 FLastEvents = 0;
    qint32 FL = 0;

    // The search and the map from its reduced sequences back to the lines.
    TLcsSolver FSolver;
    TLcsControl FControl;
    qint32 FPrefix = 0;
    qint32 FMiddleEnd1 = 0;
    std::vector<qint32> FKeep1;
    std::vector<qint32> FKeep2;
    std::vector<qint32> FReduced1;
    std::vector<qint32> FReduced2;
    std::vector<qint32> FMatch;
    std::vector<qint32> FState;
    std::vector<qint32> FKeys;
};
