#include "insight/ParserQueue.h"

#include <QThread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace {

QStringList SplitText(const QByteArray &text)
{
    const QString all = QString::fromUtf8(text);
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

} // namespace

TParserQueue::TParserQueue(TResultEvent onResult) : m_onResult(std::move(onResult))
{
    m_thread = QThread::create([this] { Run(); });
    m_thread->setObjectName(QStringLiteral("ParserThread"));
    m_thread->start();
}

TParserQueue::~TParserQueue()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_cancel = true;
    m_wake.notify_all();
    m_thread->wait();
    delete m_thread;
}

bool TParserQueue::Add(TParseRequest request)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (TParseRequest &waiting : m_queue) {
            if (waiting.Document == request.Document) {
                waiting = std::move(request);
                return false;
            }
        }
        m_queue.push_back(std::move(request));
    }
    m_wake.notify_one();
    return true;
}

void TParserQueue::Discard(std::shared_ptr<const void> garbage)
{
    if (!garbage)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_stop) {
            m_garbage.push_back(std::move(garbage));
            garbage.reset();
        }
    }
    m_wake.notify_one();
    // Stopped: freed here after all.
}

int TParserQueue::Remove(const void *document)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(std::erase_if(m_queue, [document](const TParseRequest &r) { return r.Document == document; }));
}

int TParserQueue::Pending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_queue.size());
}

void TParserQueue::Run()
{
    // Scanning gives way to editing: the lowest priority of the ordinary
    // class (the nice value is the thread's own on Linux).
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
    for (;;) {
        TParseRequest request;
        bool scan = false;
        std::vector<std::shared_ptr<const void>> garbage;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_stop || !m_queue.empty() || !m_garbage.empty(); });
            if (m_stop)
                return;
            garbage.swap(m_garbage);
            if (!m_queue.empty()) {
                request = std::move(m_queue.front());
                m_queue.pop_front();
                scan = true;
            }
        }
        garbage.clear();
        if (!scan)
            continue;
        try {
            if (BeforeScan)
                BeforeScan(request);
            TParseResult result;
            result.Document = request.Document;
            if (request.Lines.isEmpty() && !request.Text.isEmpty())
                request.Lines = SplitText(std::exchange(request.Text, {}));
            if (m_cancel)
                return;
            std::unique_ptr<TPhpPage> page = _PhpParse(request.Lines, nullptr, &m_cancel);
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
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_stop)
                    return;
            }
            m_onResult(std::move(result));
        } catch (...) {
            // A failed scan drops its request; the window keeps its old outline.
        }
    }
}
