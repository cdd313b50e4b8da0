// The editor never waits for its colouring and measuring threads: whatever
// stops them (the editor going, another highlighter, another text, an edit,
// a new tab width) returns while they are held, and once let go they end and
// are dropped, touching nothing of the editor that stopped them.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "common/KeptThreads.h"
#include "common/ThreadGate.h"
#include "common/LoadedText.h"
#include "common/WholeLineHighlighter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace stopped_threads_test {

namespace {

// "{" opens a level that "}" closes; the latch is passed before each line.
class TLatchedHighlighter final : public TWholeLineHighlighter
{
public:
    explicit TLatchedHighlighter(std::shared_ptr<TThreadGate> latch) : fLatch(std::move(latch)) {}
    void SetLine(const QString &text, int line) override
    {
        if (fLatch)
            fLatch->Pass();
        TWholeLineHighlighter::SetLine(text, line);
    }

protected:
    TVeRange RangeAfter(TVeRange before, const QString &text) const override
    {
        return before + TVeRange(text.count(u'{')) - std::min<TVeRange>(before, TVeRange(text.count(u'}')));
    }

private:
    // Shared with the copies: a thread let go after the test has ended finds it still there.
    std::shared_ptr<TThreadGate> fLatch;
};

enum class EStop { EditorGoes, NoHighlighter, OtherText, EditAtTheTop, TabWidth };

TEST(StoppedThreads, WhateverStopsTheThreadsReturnsAtOnceAndTheyAreDroppedOnceLetGo)
{
    ASSERT_TRUE(KeptThreadsDropped()) << "threads of other tests";
    struct Case {
        const char *name;
        EStop stop;
        bool colouring; // the colouring threads are stopped (else the measuring one)
    };
    const Case cases[] = {
        {"editor goes", EStop::EditorGoes, true},
        {"editor goes while measuring", EStop::EditorGoes, false},
        {"no highlighter", EStop::NoHighlighter, true},
        {"other text", EStop::OtherText, true},
        {"other text while measuring", EStop::OtherText, false},
        {"edit at the top", EStop::EditAtTheTop, true},
        {"tab width", EStop::TabWidth, false},
    };
    QStringList lines;
    for (int i = 0; i < 200000; ++i)
        lines << (i % 50 == 0   ? QStringLiteral("{ block %1").arg(i)
                  : i % 50 == 49 ? QStringLiteral("}")
                                 : QStringLiteral("line %1").arg(i));
    const QByteArray bytes = lines.join(u'\n').toUtf8();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto latch = std::make_shared<TThreadGate>();
        TLatchedHighlighter original(nullptr);
        TVeEditCore::SetHighlighterCopier([latch, colouring = c.colouring](const TVeEditHighlighter &) {
            return std::make_unique<TLatchedHighlighter>(colouring ? latch : nullptr);
        });
        TVeEditCore::SetLineWidthWorkerHook([latch, colouring = c.colouring](const std::atomic<bool> &) {
            if (!colouring)
                latch->Pass();
        });
        auto edit = std::make_unique<TVeEditCore>();
        edit->SetLazyScanLines(0);
        edit->SetRangeScanThreads(2);
        LoadBytes(*edit->Lines(), bytes);
        edit->SetEditHighlighter(&original);
        ASSERT_TRUE(edit->RangeWorkerRunning());
        ASSERT_TRUE(edit->LineWidthWorkerRunning());
        ASSERT_TRUE(latch->SomeHeld());

        switch (c.stop) {
        case EStop::EditorGoes:
            edit.reset();
            break;
        case EStop::NoHighlighter:
            edit->SetEditHighlighter(nullptr);
            break;
        case EStop::OtherText:
            LoadBytes(*edit->Lines(), QByteArray("other\ntext\n"));
            break;
        case EStop::EditAtTheTop:
            edit->SetCaretXY({1, 1});
            edit->CommandProcessor(ecChar, u'{');
            break;
        case EStop::TabWidth:
            edit->SetTabWidth(3);
            break;
        }
        // Had the call waited for the held threads, it would have returned
        // only once the latch let them through.
        EXPECT_FALSE(latch->TimedOut()) << "waited for the held threads";
        EXPECT_GE(TThreadKeeper::Kept(), 1) << "the held threads are kept";
        if (edit && c.colouring && c.stop != EStop::OtherText) {
            EXPECT_FALSE(edit->RangeWorkerRunning());
        }
        latch->Open();
        EXPECT_TRUE(KeptThreadsDropped()) << "the threads ended and were dropped";
        EXPECT_FALSE(latch->TimedOut());
        if (edit) {
            // The editor still colours its text as a full scan does.
            edit->SetEditHighlighter(&original);
            edit->EnsureRangesScanned(INT_MAX);
            TLatchedHighlighter scan(nullptr);
            scan.ResetRange();
            for (int i = 0; i < edit->Lines()->GetCount(); ++i) {
                scan.SetLine(edit->Lines()->Get(i), i);
                ASSERT_EQ(edit->Lines()->GetRange(i), scan.GetRange()) << i;
            }
            edit.reset();
            EXPECT_TRUE(KeptThreadsDropped());
        }
        TVeEditCore::SetHighlighterCopier(nullptr);
        TVeEditCore::SetLineWidthWorkerHook(nullptr);
    }
}

} // namespace

} // namespace stopped_threads_test
