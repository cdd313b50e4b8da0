/*
 * Runs PHP scans on a dedicated QThread that shares one TState with the queue object. Add, Remove
 * and Discard change the queue and the garbage list under Lock and wake the thread. Run takes one
 * request at a time, scans outside the lock and hands the result to OnResult while holding
 * Delivery. The destructor sets Stop and Cancel, takes Delivery once so that a handover in
 * progress finishes first, and passes the thread to TThreadKeeper instead of joining it. The
 * thread's own copy of the shared pointer keeps TState alive until Run returns.
 */
#include "insight/ParserQueue.h"

#include "platform/ThreadKeeper.h"

#include <QThread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace {

// Decodes the joined UTF-8 once and splits it at each "\r\n"; a bare "\n" stays inside a line.
// Text ending in "\r\n" yields a final empty line: "a\r\nb\r\n" gives "a", "b" and "".
QStringList SplitText(TVeTextParts parts)
{
    const QString all = QString::fromUtf8(JoinParts(std::move(parts)));
    QStringList lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = all.indexOf(QLatin1StringView("\r\n"), from);
        if (at < 0) {
            lines << all.mid(from);
            return lines;
        }
        lines << all.mid(from, at - from);
        from = at + 2;
    }
}

// The parser thread, kept once its queue has gone until it has ended; at
// the program's end it is waited for (it was asked to stop).
struct TEndingParserThread {
    explicit TEndingParserThread(QThread *thread) : Thread(thread) {}
    TEndingParserThread(const TEndingParserThread &) = delete;
    TEndingParserThread &operator=(const TEndingParserThread &) = delete;
    QThread *const Thread;
    ~TEndingParserThread()
    {
        // Run has been told to stop, so this wait lasts only until the scan in progress notices
        // Cancel.
        Thread->wait();
        delete Thread;
    }
};

} // namespace

TParserQueue::TParserQueue(TResultEvent onResult) : m_state(std::make_shared<TState>())
{
    m_state->OnResult = std::move(onResult);
    // The lambda holds its own shared_ptr to the state, so the state outlives the queue object for
    // as long as Run is running.
    m_thread = QThread::create([state = m_state] { Run(state); });
    m_thread->setObjectName(QStringLiteral("ParserThread"));
    m_thread->start();
}

TParserQueue::~TParserQueue()
{
    {
        std::lock_guard<std::mutex> guard(m_state->Lock);
        m_state->Stop = true;
        // Waiting requests are dropped under the lock, so Run finds Stop set and never starts
        // another scan.
        m_state->Queue.clear();
    }
    // Cancel is set for the scan in progress, which reads it without taking Lock.
    m_state->Cancel = true;
    m_state->Wake.notify_all();
    {
        // A result being handed over is the last.
        std::lock_guard<std::mutex> delivery(m_state->Delivery);
    }
    // TThreadKeeper receives the thread together with a test of whether it has finished.
    TThreadKeeper::Keep(std::make_unique<TEndingParserThread>(m_thread),
                        [](const TEndingParserThread &ending) { return ending.Thread->isFinished(); });
}

void TParserQueue::SetBeforeScan(TScanHook hook)
{
    std::lock_guard<std::mutex> guard(m_state->Lock);
    m_state->BeforeScan = std::move(hook);
}

bool TParserQueue::Add(TParseRequest request)
{
    {
        std::lock_guard<std::mutex> guard(m_state->Lock);
        for (TParseRequest &waiting : m_state->Queue) {
            // The waiting request is overwritten in place, so it keeps its turn in the queue.
            if (waiting.Document == request.Document) {
                waiting = std::move(request);
                return false;
            }
        }
        m_state->Queue.push_back(std::move(request));
    }
    // Notified after the lock is released, so the woken thread does not block on it at once.
    m_state->Wake.notify_one();
    return true;
}

void TParserQueue::Discard(std::shared_ptr<const void> garbage)
{
    if (!garbage)
        return;
    {
        std::lock_guard<std::mutex> guard(m_state->Lock);
        // Once stopped, Run never looks at Garbage again, so the object is not queued there.
        if (!m_state->Stop) {
            m_state->Garbage.push_back(std::move(garbage));
            garbage.reset();
        }
    }
    m_state->Wake.notify_one();
    // Stopped: freed here after all.
}

int TParserQueue::Remove(const void *document)
{
    std::lock_guard<std::mutex> guard(m_state->Lock);
    // Only waiting requests go; a scan already running for the document still delivers its result.
    return int(std::erase_if(m_state->Queue, [document](const TParseRequest &r) { return r.Document == document; }));
}

int TParserQueue::Pending() const
{
    std::lock_guard<std::mutex> guard(m_state->Lock);
    return int(m_state->Queue.size());
}

void TParserQueue::Run(const std::shared_ptr<TState> &state)
{
    // Scanning gives way to editing: the lowest priority of the ordinary
    // class (the nice value is the thread's own on Linux).
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
    for (;;) {
        TParseRequest request;
        TScanHook beforeScan;
        bool scan = false;
        std::vector<std::shared_ptr<const void>> garbage;
        {
            std::unique_lock<std::mutex> guard(state->Lock);
            // Wakes for a stop, a request or garbage; the predicate filters out spurious wake-ups.
            state->Wake.wait(guard, [&state] { return state->Stop || !state->Queue.empty() || !state->Garbage.empty(); });
            // Stop wins over pending work: garbage not yet taken stays in the state.
            if (state->Stop)
                return;
            // Garbage is taken out under the lock but freed after the lock is released, so its
            // destructors never run while Add or Discard wait on Lock.
            garbage.swap(state->Garbage);
            if (!state->Queue.empty()) {
                request = std::move(state->Queue.front());
                state->Queue.pop_front();
                // The hook is copied under the lock so that SetBeforeScan can replace it while a
                // scan runs.
                beforeScan = state->BeforeScan;
                scan = true;
            }
        }
        garbage.clear();
        if (!scan)
            continue;
        try {
            if (beforeScan)
                beforeScan(request);
            TParseResult result;
            result.Document = request.Document;
            // The text parts are joined and split only here, on the parser thread; std::exchange
            // empties Text so its memory goes at once.
            if (request.Lines.isEmpty() && !request.Text.empty())
                request.Lines = SplitText(std::exchange(request.Text, {}));
            // A stop that came while the hook or the split ran ends the thread before the scan
            // starts.
            if (state->Cancel)
                return;
            // The parser is given Cancel, so a stop can end a long scan early.
            std::unique_ptr<TPhpPage> page = _PhpParse(request.Lines, nullptr, &state->Cancel);
            if (!page)
                return; // stopped
            // Expansion carries over by name, as a re-scan with the old page does.
            for (int i = 0; i < page->GetCount(); ++i)
                if (auto *item = dynamic_cast<TPhpCaret *>(page->Get(i)))
                    item->Expanded = request.ExpandedNames.contains(item->Name);
            page->OffsetX = request.OffsetX;
            page->OffsetY = request.OffsetY;
            result.Outline = BuildOutline(*page);
            result.Page = std::move(page);
            // Taking Delivery and then checking Cancel again pairs with the destructor: either the
            // destructor waits for this handover, or this check sees Cancel set.
            std::lock_guard<std::mutex> delivery(state->Delivery);
            if (state->Cancel)
                return; // the result goes here, on this thread
            state->OnResult(std::move(result));
        } catch (...) {
            // A failed scan drops its request; the window keeps its old outline.
        }
    }
}
