// A big text's memory goes back to the system on the release thread, whatever
// lets go of it: the caller returns while that thread is held, the text that
// stays is whole, and once let go everything is given back.

#include "common/LoadedText.h"
#include "common/ThreadGate.h"
#include "text/VeEditStringList.h"
#include "text/VeMemoryRelease.h"
#include "text/VeTextSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace memory_release_test {

namespace {

enum class EWay { ListGoes, Clear, LoadedOver, LastReaderGoes };

TEST(MemoryRelease, WhatLetsGoOfABigTextReturnsAtOnceAndTheMemoryGoesBackOnceLetGo)
{
    struct Case {
        const char *name;
        EWay way;
    };
    const Case cases[] = {
        {"list goes", EWay::ListGoes},
        {"cleared", EWay::Clear},
        {"another text loaded over it", EWay::LoadedOver},
        {"the snapshot's last reader goes", EWay::LastReaderGoes},
    };
    QByteArray bytes;
    const QByteArray line = QByteArray(60, 'a') + "\n";
    while (bytes.size() < (qsizetype(24) << 20))
        bytes += line;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVeMemoryRelease::WaitIdle();
        ASSERT_EQ(TVeMemoryRelease::PendingBytes(), 0u);
        auto list = std::make_unique<TVeEditStringList>();
        LoadBytes(*list, bytes);
        std::shared_ptr<const TVeTextSnapshot> snapshot;
        if (c.way == EWay::LastReaderGoes) {
            snapshot = list->LoadedTextSnapshot();
            ASSERT_TRUE(snapshot);
            // The lines change: the blocks stay for the snapshot alone.
            LoadBytes(*list, QByteArray("other\ntext"));
            TVeMemoryRelease::WaitIdle();
            TVeTextSnapshot::TReader reader(snapshot->Pieces().back());
            QString text;
            ASSERT_TRUE(reader.Next(text));
            ASSERT_EQ(text, QString(line.chopped(1))) << "the snapshot still reads the blocks";
        }

        auto latch = std::make_shared<TThreadGate>();
        TVeMemoryRelease::SetReleaseHook([latch] { latch->Pass(); });
        switch (c.way) {
        case EWay::ListGoes:
            list.reset();
            break;
        case EWay::Clear:
            list->Clear();
            break;
        case EWay::LoadedOver:
            LoadBytes(*list, QByteArray("new\ntext"));
            break;
        case EWay::LastReaderGoes:
            std::thread([reader = std::move(snapshot)]() mutable { reader.reset(); }).join();
            break;
        }
        // Had the memory been given back in place, nothing would be pending;
        // had the caller waited for the release, the latch would have timed out.
        EXPECT_GE(TVeMemoryRelease::PendingBytes(), std::size_t(bytes.size()));
        EXPECT_GE(TVeMemoryRelease::Pending(), 1);
        EXPECT_FALSE(latch->TimedOut());
        if (list && c.way != EWay::Clear) {
            EXPECT_EQ(FileText(*list), QStringLiteral("%1\ntext").arg(c.way == EWay::LoadedOver ? "new" : "other"));
        }
        if (list && c.way == EWay::Clear) {
            EXPECT_EQ(list->GetCount(), 0);
        }

        latch->Open();
        TVeMemoryRelease::WaitIdle();
        EXPECT_EQ(TVeMemoryRelease::PendingBytes(), 0u);
        EXPECT_EQ(TVeMemoryRelease::Pending(), 0);
        EXPECT_FALSE(latch->TimedOut());
        TVeMemoryRelease::SetReleaseHook(nullptr);
    }
}

TEST(MemoryRelease, WhatIsHandedOverIsDestroyedOnTheReleaseThread)
{
    struct TNoted {
        std::shared_ptr<std::thread::id> Where;
        TNoted(std::shared_ptr<std::thread::id> where) : Where(std::move(where)) {}
        TNoted(TNoted &&) = default;
        ~TNoted()
        {
            if (Where)
                *Where = std::this_thread::get_id();
        }
    };
    auto where = std::make_shared<std::thread::id>();
    TVeMemoryRelease::Later(TNoted(where));
    TVeMemoryRelease::WaitIdle();
    EXPECT_NE(*where, std::thread::id());
    EXPECT_NE(*where, std::this_thread::get_id());
}

} // namespace

} // namespace memory_release_test
