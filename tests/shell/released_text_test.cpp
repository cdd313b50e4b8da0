// A large text that a window lets go of (its window closed, all windows
// closed, the window closed while the file still loads, the file reloaded
// over it, the program ending) goes back to the system on the release
// thread: the window returns while that thread is held, and once it is let
// go the memory is given back.

#include "common/MainFormFixture.h"
#include "common/Patience.h"
#include "common/ThreadGate.h"

#include "text/VeMemoryRelease.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <memory>

namespace released_text_test {

namespace {

// The process's resident memory.
qint64 ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

enum class EWay { Close, CloseAll, CloseWhileLoading, Reload, Quit };

class ReleasedText : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        TVeMemoryRelease::WaitIdle();
    }
    void TearDown() override
    {
        TVeMemoryRelease::SetReleaseHook(nullptr);
        MainFormFixture::TearDown();
    }
};

TEST_F(ReleasedText, EveryWayOfLettingGoOfATextReturnsAtOnceAndTheMemoryComesBack)
{
    struct Case {
        const char *name;
        EWay way;
    };
    const Case cases[] = {
        {"close", EWay::Close},
        {"close all", EWay::CloseAll},
        {"close while loading", EWay::CloseWhileLoading},
        {"reload", EWay::Reload},
        {"quit", EWay::Quit},
    };
    // Some 96 MB of plain text: its blocks are mapped.
    QByteArray line = QByteArray(70, 'x') + "\n";
    QByteArray bytes;
    bytes.reserve(qsizetype(96) << 20);
    while (bytes.size() < (qsizetype(96) << 20))
        bytes += line;
    const QString file = WriteFile(QStringLiteral("big.txt"), bytes);
    bytes.clear();
    bytes.squeeze();
    CreateForm();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVeMemoryRelease::WaitIdle();
        const qint64 before = ResidentBytes();
        TEditorForm *form = Form->LoadFile(file);
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->Loading() || c.way != EWay::CloseWhileLoading);
        if (c.way != EWay::CloseWhileLoading) {
            ASSERT_TRUE(QTest::qWaitFor([form] { return !form->Loading(); }, kPatienceMs));
        }
        const qint64 loaded = ResidentBytes();
        if (c.way != EWay::CloseWhileLoading) {
            ASSERT_GT(loaded - before, qint64(80) << 20) << "the text is in memory";
        }

        auto latch = std::make_shared<TThreadGate>();
        TVeMemoryRelease::SetReleaseHook([latch] { latch->Pass(); });
        switch (c.way) {
        case EWay::Close:
        case EWay::CloseWhileLoading:
            form->parentWidget()->close();
            break;
        case EWay::CloseAll:
            Form->acCloseAll->trigger();
            break;
        case EWay::Reload:
            Answers.push_back(mrYes);
            form->DoReloadFile();
            ASSERT_TRUE(QTest::qWaitFor([form] { return !form->Loading(); }, kPatienceMs));
            break;
        case EWay::Quit:
            Form->close();
            Form->CloseDocumentWindows();
            break;
        }
        if (c.way != EWay::Reload) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return Form->DocumentWindows().isEmpty(); }, kPatienceMs));
        }
        // The text's memory waits on the held release thread; had anything
        // given it back in place, nothing would be pending.
        const qint64 least = c.way == EWay::CloseWhileLoading ? 1 : qint64(90) << 20;
        EXPECT_TRUE(QTest::qWaitFor(
            [least] { return qint64(TVeMemoryRelease::PendingBytes()) >= least; }, kPatienceMs))
            << TVeMemoryRelease::PendingBytes();
        EXPECT_FALSE(latch->TimedOut()) << "waited for the release";

        latch->Open();
        TVeMemoryRelease::WaitIdle();
        EXPECT_EQ(TVeMemoryRelease::PendingBytes(), 0u);
        EXPECT_FALSE(latch->TimedOut());
        // Given back: what is resident is what was before, with the
        // reloaded copy still open (or what the read had got so far gone).
        const qint64 kept = c.way == EWay::Reload ? loaded - before : 0;
        EXPECT_LT(ResidentBytes(), before + kept + (qint64(24) << 20)) << before << " " << loaded;
        TVeMemoryRelease::SetReleaseHook(nullptr);
        if (c.way == EWay::Reload)
            Form->CloseDocumentWindows();
        TVeMemoryRelease::WaitIdle();
    }
}

} // namespace

} // namespace released_text_test
