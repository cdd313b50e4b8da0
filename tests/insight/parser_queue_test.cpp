// The code explorer's parser thread and the outline it builds: captions and
// case-insensitive order, expansion carried over by name, queuing while a
// scan runs, and closing while a scan is in progress (which ends it).
#include "insight/ParserQueue.h"
#include "platform/ThreadKeeper.h"

#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <time.h>

namespace parser_queue_test {

namespace {

QStringList Php(const char *text)
{
    return QString::fromUtf8(text).split(u'\n');
}

// Results as the parser thread delivers them.
struct Results
{
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<TParseResult> list;

    TParserQueue::TResultEvent Sink()
    {
        return [this](TParseResult r) {
            std::lock_guard<std::mutex> g(lock);
            list.push_back(std::move(r));
            arrived.notify_all();
        };
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> g(lock);
        return arrived.wait_for(g, kPatience, [&] { return list.size() >= count; });
    }
};

double CpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

template <typename TCondition> bool WaitUntil(TCondition condition)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(PhpOutline, CaptionsAndCaseInsensitiveOrder)
{
    const auto page = _PhpParse(Php("<?php\nfunction zeta($a, $b = 5) {}\nclass beta extends Base {\n var $x = 1;\n"
                                    " function Run() {}\n function add($n) {}\n}\ninclude 'lib.php';\nfunction Alpha() {}"));
    const std::vector<TOutlineNode> outline = BuildOutline(*page);
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_EQ(outline[0].Caption, QStringLiteral("Alpha()"));
    EXPECT_EQ(outline[1].Caption, QStringLiteral("beta extends Base"));
    EXPECT_EQ(outline[1].Image, oiClass);
    EXPECT_EQ(outline[2].Caption, QStringLiteral("lib.php"));
    EXPECT_EQ(outline[2].Image, oiInclude);
    EXPECT_EQ(outline[3].Caption, QStringLiteral("zeta($a, $b = 5)"));
    ASSERT_EQ(outline[1].Children.size(), 3u);
    EXPECT_EQ(outline[1].Children[0].Caption, QStringLiteral("$x =  1"));  // the default as written
    EXPECT_EQ(outline[1].Children[0].Image, oiVariable);
    EXPECT_EQ(outline[1].Children[1].Caption, QStringLiteral("add($n)"));
    EXPECT_EQ(outline[1].Children[2].Caption, QStringLiteral("Run()"));
    EXPECT_EQ(outline[1].Children[2].Item->Line, 5);
}

TEST(ParserQueue, ScansOffTheCallerAndCarriesExpansionByName)
{
    Results results;
    TParserQueue queue(results.Sink());
    int doc = 0;
    TParseRequest request;
    request.Document = &doc;
    request.Lines = Php("<?php\nclass A {\n}\nclass B {\n}");
    request.ExpandedNames = {QStringLiteral("B")};
    request.OffsetY = 7;
    queue.Add(request);
    ASSERT_TRUE(results.WaitFor(1));
    const TParseResult &r = results.list[0];
    EXPECT_EQ(r.Document, &doc);
    ASSERT_EQ(r.Outline.size(), 2u);
    EXPECT_FALSE(r.Outline[0].Expanded);
    EXPECT_TRUE(r.Outline[1].Expanded);
    EXPECT_EQ(r.Page->OffsetY, 7);
}

TEST(ParserQueue, QueuingNeverWaitsForAScanAndNewerRequestsReplaceWaitingOnes)
{
    Results results;
    TParserQueue queue(results.Sink());
    std::promise<void> scanning, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> scans{0};
    queue.SetBeforeScan([&](const TParseRequest &) {
        if (scans++ == 0) {
            scanning.set_value();
            released.wait();
        }
    });
    int a = 0, b = 0;
    // Each request that waits on its own gets a result of its own: a caller
    // that counts the results it waits for counts what Add and Remove say.
    EXPECT_TRUE(queue.Add({&a, Php("<?php function first() {}"), {}, 0, 0, {}}));
    scanning.get_future().wait();
    // The first scan is held: adding and removing must still return at once.
    bool oldWaits = false, newerWaits = true;
    int removed = -1;
    const auto add = std::async(std::launch::async, [&] {
        oldWaits = queue.Add({&b, Php("<?php function old() {}"), {}, 0, 0, {}});
        newerWaits = queue.Add({&b, Php("<?php function newer() {}"), {}, 0, 0, {}});
        removed = queue.Remove(&a);
    });
    ASSERT_EQ(add.wait_for(kPatience), std::future_status::ready) << "the queue's lock is held during a scan";
    EXPECT_EQ(queue.Pending(), 1);
    EXPECT_TRUE(oldWaits);
    EXPECT_FALSE(newerWaits) << "the newer request took the waiting one's place";
    EXPECT_EQ(removed, 0) << "the scan of a is running, not waiting";
    release.set_value();
    ASSERT_TRUE(results.WaitFor(2));
    EXPECT_EQ(results.list[1].Document, &b);
    EXPECT_EQ(results.list[1].Outline[0].Caption, QStringLiteral("newer()"));
}

TEST(ParserQueue, ClosingEndsTheScanInProgressAndDropsItsResult)
{
    // A text whose scan takes a while; how long, measured here first, in
    // processor time (the parser thread's share of a busy machine can be
    // small: what it does after the close is what counts, not when).
    QStringList lines{QStringLiteral("<?php")};
    for (int i = 0; i < 400000; ++i)
        lines << QStringLiteral("function f%1($a, $b) { return $a + $b; } // a line of some length").arg(i);
    QElapsedTimer clock;
    clock.start();
    const double scanStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    ASSERT_TRUE(_PhpParse(lines));
    const double scanCpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - scanStart;
    const qint64 scanMs = clock.elapsed();
    TThreadKeeper::EndAll(); // the threads of the tests before
    ASSERT_EQ(TThreadKeeper::Kept(), 0);

    Results results;
    std::promise<void> scanning;
    qint64 closeMs = 0;
    double closedAt = 0;
    {
        TParserQueue queue(results.Sink());
        queue.SetBeforeScan([&](const TParseRequest &) { scanning.set_value(); });
        int doc = 0;
        queue.Add({&doc, lines, {}, 0, 0, {}});
        scanning.get_future().wait();
        clock.restart();
        closedAt = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    }
    closeMs = clock.elapsed();
    EXPECT_LT(closeMs * 2, scanMs) << "the close waited for the scan";
    // The thread ends soon after, in processor time: the scan stopped.
    EXPECT_TRUE(WaitUntil([] { return TThreadKeeper::DropEnded() == 0; })) << "the parser thread never ended";
    EXPECT_LT((CpuMs(CLOCK_PROCESS_CPUTIME_ID) - closedAt) * 2, scanCpuMs) << "the scan went on after the close";
    EXPECT_TRUE(results.list.empty());
}

TEST(ParserQueue, TextInPartsAndLeftoversFreedOnTheParserThread)
{
    Results results;
    TParserQueue queue(results.Sink());
    int doc = 0;
    TParseRequest request;
    request.Document = &doc;
    // UTF-8 text with the lines joined by CR LF, in parts cut inside a line
    // and inside a character.
    request.Text = {QByteArrayLiteral("<?php\r\n// \xc3"), QByteArrayLiteral("\xa9t\xc3\xa9\r\nfunction f($a"),
                    QByteArrayLiteral(") {}\r\nclass \xc3\x84 {}")};
    queue.Add(request);
    ASSERT_TRUE(results.WaitFor(1));
    const TParseResult &r = results.list[0];
    ASSERT_EQ(r.Outline.size(), 2u);
    EXPECT_EQ(r.Outline[0].Caption, QStringLiteral("f($a)"));
    EXPECT_EQ(r.Outline[0].Item->Line, 3);
    EXPECT_EQ(r.Outline[1].Caption, QString::fromUtf8("\xc3\x84"));
    EXPECT_EQ(r.Outline[1].Item->Line, 4);

    // Whatever the caller hands back is freed by the parser thread.
    std::promise<std::thread::id> freedBy;
    queue.Discard(std::shared_ptr<const void>(new int(1), [&](const int *p) {
        delete p;
        freedBy.set_value(std::this_thread::get_id());
    }));
    auto freed = freedBy.get_future();
    ASSERT_EQ(freed.wait_for(kPatience), std::future_status::ready);
    EXPECT_NE(freed.get(), std::this_thread::get_id());
}

} // namespace parser_queue_test
