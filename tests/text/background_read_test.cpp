// Files read on a thread of their own and applied to a line buffer afterwards:
// the same text, encoding, mark and breaks as a direct load, progress told as
// the bytes come, and a cancel or a failure that leaves the buffer alone.
#include "text/VeBackgroundRead.h"
#include "common/KeptThreads.h"
#include "text/VeEditStringList.h"
#include "text/VeError.h"
#include "text/VeTextFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace background_read_test {

namespace {

void WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Saved(const TVeEditStringList &list)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(list, buffer);
    return bytes;
}

QByteArray Lines(int count, const QByteArray &line)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += line;
    return bytes;
}

} // namespace

TEST(BackgroundRead, AppliedReadsMatchADirectLoad)
{
    QTemporaryDir dir;
    // A non-UTF-8 byte far beyond the probe turns the whole text to ANSI.
    const QByteArray lateAnsi = Lines(5000, "plain ascii line\n") + "caf\xE9\n";
    const QByteArray files[] = {
        "\xEF\xBB\xBFmarked\r\nutf-8\r\n", QByteArray("\xFE\xFF\0a\0\r\0b", 8), "mac\rbreaks\r", lateAnsi, "",
    };
    for (const QByteArray &bytes : files) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        const QString name = dir.filePath(QStringLiteral("f.txt"));
        WriteFile(name, bytes);
        TVeEditStringList direct;
        bool withBOM = false;
        const TVeEncoding encoding = LoadFromFile(direct, name, withBOM);

        TVeBackgroundRead read(name);
        TVeEditStringList list;
        list.Add(QStringLiteral("replaced"));
        read.Take().Apply(list);
        EXPECT_EQ(list.Encoding(), encoding);
        EXPECT_EQ(list.WithBOM(), withBOM);
        EXPECT_EQ(list.FileFormat(), direct.FileFormat());
        EXPECT_EQ(list.Count(), direct.Count());
        EXPECT_EQ(list.GetTextStr(), direct.GetTextStr());
        EXPECT_EQ(Saved(list), bytes);
    }
}

TEST(BackgroundRead, ProgressGrowsToTheWholeFileAndAThrowStopsTheRead)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.txt"));
    const QByteArray bytes = Lines(200000, "a line of text\n");
    WriteFile(name, bytes);
    std::vector<qint64> seen;
    TVeTextRead read = ReadTextFile(TVeEditStringList::NewTextLoad, name, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, bytes.size());
        seen.push_back(done);
    });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), bytes.size());

    // A progress that raises ends the read; the buffer never hears of it.
    TVeEditStringList list;
    list.Add(QStringLiteral("kept"));
    struct Stop {
    };
    EXPECT_THROW(ReadTextFile([&list] { return list.BeginTextLoad(); }, name,
                              [](qint64 done, qint64) {
                                  if (done > 0)
                                      throw Stop();
                              }),
                 Stop);
    EXPECT_EQ(list.GetTextStr(), QStringLiteral("kept"));
    read.Apply(list);
    EXPECT_EQ(list.Count(), 200001);
}

TEST(BackgroundRead, CancelAndFailureRaiseAndTellTheirEnd)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.txt"));
    WriteFile(name, Lines(2000000, "a line of text\n"));
    std::mutex lock;
    int ends = 0;
    auto done = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        ++ends;
    };
    {
        TVeBackgroundRead read(name);
        read.SetDone(done);
        read.Cancel();
        try {
            TVeTextRead text = read.Take();
            // Done before the cancel came: then the text is whole.
            TVeEditStringList list;
            text.Apply(list);
            EXPECT_EQ(list.Count(), 2000001);
        } catch (const EReadError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("The reading was cancelled"));
        }
        EXPECT_TRUE(read.Finished());
    }
    {
        TVeBackgroundRead read(dir.filePath(QStringLiteral("missing.txt")));
        EXPECT_THROW(read.Take(), EFOpenError);
        // Set after the end: told at once.
        read.SetDone(done);
    }
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(ends, 2);
}

TEST(BackgroundRead, AReadHeldUpIsDroppedWithoutWaitingAndNeverTellsItsEnd)
{
    // A read held up before its first byte (a slow or stalled disk), where no
    // cancel reaches it: neither starting nor dropping the read may wait for
    // it. After half a minute the hold ends anyway, so that a drop that waits
    // fails instead of hanging.
    ASSERT_TRUE(KeptThreadsDropped()) << "threads of other tests";
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("slow.txt"));
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("late\n");
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    bool timedOut = false;
    TVeBackgroundRead::SetReadHold([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; }))
            timedOut = true;
    });
    std::atomic<int> told{0};
    {
        TVeBackgroundRead read(name);
        read.SetDone([&told] { ++told; });
        EXPECT_FALSE(read.Finished());
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_FALSE(timedOut) << "the drop waited for the held read";
        EXPECT_EQ(TThreadKeeper::Kept(), 1) << "the held read is kept until it ends";
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(KeptThreadsDropped()) << "the read ended and was dropped";
    TVeBackgroundRead::SetReadHold({});
    EXPECT_EQ(told.load(), 0) << "the end was told to a reader that had gone";
}

} // namespace background_read_test
