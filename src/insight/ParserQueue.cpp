#include "insight/ParserQueue.h"

#include <QThread>

TParserQueue::TParserQueue(TResultEvent onResult) : m_onResult(std::move(onResult))
{
    m_thread = QThread::create([this] { Run(); });
    m_thread->setObjectName(QStringLiteral("ParserThread"));
    // Scanning never competes with editing.
    m_thread->start(QThread::IdlePriority);
}

TParserQueue::~TParserQueue()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread->wait();
    delete m_thread;
}

void TParserQueue::Add(TParseRequest request)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (TParseRequest &waiting : m_queue) {
            if (waiting.Document == request.Document) {
                waiting = std::move(request);
                return;
            }
        }
        m_queue.push_back(std::move(request));
    }
    m_wake.notify_one();
}

void TParserQueue::Remove(const void *document)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::erase_if(m_queue, [document](const TParseRequest &r) { return r.Document == document; });
}

int TParserQueue::Pending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_queue.size());
}

void TParserQueue::Run()
{
    for (;;) {
        TParseRequest request;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            if (BeforeScan)
                BeforeScan(request);
            TParseResult result;
            result.Document = request.Document;
            std::unique_ptr<TPhpPage> page = _PhpParse(request.Lines, nullptr);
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
