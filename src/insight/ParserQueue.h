#pragma once
// The code explorer's parser thread and its request queue. A request carries
// its own copy of a document's lines and of the names of the expanded classes;
// the thread takes one request at a time out of the queue under the lock and
// scans with the lock released, so queuing never waits for a scan. The result
// (the page and its sorted outline) goes to OnResult on the parser thread;
// the user-interface side hands it over with a queued call.
//
// Destroying the queue never waits for the thread: it is asked to stop (a
// scan in progress ends at its next line) and kept, with what it still holds,
// until it has ended; no result is handed over once the destructor has
// returned.
//
// The thread runs at the lowest ordinary priority, not the idle class: a
// thread of the idle class that is put aside while it holds a lock the
// user-interface thread needs (the allocator's, above all) can stall that
// thread for as long as the machine is busy. For the same reason the text
// comes in a few large blocks, and what the user-interface side is done with (old
// pages and outlines) is freed here, not there.

#include "insight/PhpOutline.h"
#include "insight/PhpParser.h"
#include "text/VeSlicedTextCopy.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

struct TParseRequest {
    const void *Document = nullptr; // the document window, only compared
    QStringList Lines;
    QSet<QString> ExpandedNames; // top-level items to show expanded
    int OffsetX = 0, OffsetY = 0;
    // Or, when Lines is empty, the text in UTF-8 with the lines joined by
    // "\r\n", in parts (of any length: they are joined on the parser thread).
    TVeTextParts Text;
};

struct TParseResult {
    const void *Document = nullptr;
    std::shared_ptr<TPhpPage> Page;
    std::vector<TOutlineNode> Outline; // refers to Page's items
};

class TParserQueue
{
public:
    using TResultEvent = std::function<void(TParseResult result)>;
    // Runs before each scan on the parser thread (tests hold a scan here).
    using TScanHook = std::function<void(const TParseRequest &)>;

    explicit TParserQueue(TResultEvent onResult);
    // Stops the thread without waiting for it; requests left are dropped.
    ~TParserQueue();
    TParserQueue(const TParserQueue &) = delete;
    TParserQueue &operator=(const TParserQueue &) = delete;

    // Queues a request; a request for the same document still waiting is replaced.
    // Returns false where the request took the place of one still waiting
    // for the same document (one result then answers both).
    bool Add(TParseRequest request);
    // Drops the waiting requests of a document (its window closes).
    // Returns how many waiting requests it dropped.
    int Remove(const void *document);
    // Frees an object on the parser thread.
    void Discard(std::shared_ptr<const void> garbage);
    int Pending() const;

    void SetBeforeScan(TScanHook hook);

private:
    // What the thread shares with the queue; it lives as long as either.
    struct TState {
        TResultEvent OnResult;
        TScanHook BeforeScan;
        mutable std::mutex Lock;
        std::condition_variable Wake;
        std::deque<TParseRequest> Queue;
        std::vector<std::shared_ptr<const void>> Garbage;
        bool Stop = false;
        // Set once stopping, read by the scan in progress without the lock.
        std::atomic<bool> Cancel{false};
        // Held while a result is handed over: the destructor takes it once,
        // so that no result follows it. Add and Remove never take it.
        std::mutex Delivery;
    };
    static void Run(const std::shared_ptr<TState> &state);

    std::shared_ptr<TState> m_state;
    QThread *m_thread = nullptr;
};
