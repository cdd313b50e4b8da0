/*
 * Runs every FTP job on one thread that drains a mutex-guarded queue of closures. Run and Post
 * both wrap the caller's job so that, after it ends, the connection state is recorded and the
 * pending count drops. Run also spins a local event loop until its wrapped job sets a shared flag
 * and queues a quit on that loop. The destructor stops the loop, then joins the thread, and only
 * then touches the client from the calling thread.
 */
#include "ftp/FtpWorker.h"

#include "ftp/FtpError.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>

#include <exception>
#include <memory>

// The thread starts inside the member initializer, so m_thread must stay declared last: every
// member Loop touches is built before it runs.
TFtpWorker::TFtpWorker() : m_thread([this] { Loop(); }) {}

TFtpWorker::~TFtpWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    // Cancel breaks a blocking command in progress, so the join below does not wait for it to
    // finish.
    m_client.Cancel();
    m_wake.notify_all();
    m_thread.join();
    m_client.Disconnect();
}

void TFtpWorker::Loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            // The stop flag wins over a non-empty queue, so tasks still waiting are never run once
            // destruction begins.
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The task runs outside the lock, so Run and Post can queue more jobs while it blocks.
        task();
    }
}

void TFtpWorker::Run(const TJob &job)
{
    // The queued quit may be handled after this call returned (another loop
    // may take it): it finds the loop gone and does nothing.
    auto loop = std::make_shared<QEventLoop>();
    QPointer<QEventLoop> target(loop.get());
    auto failure = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(m_mutex);
        ++m_pending;
        m_queue.push_back([this, job, failure, done, target] {
            try {
                job(m_client);
            } catch (...) {
                *failure = std::current_exception();
            }
            // Both counters change before done is set, so Busy and Connected already reflect this
            // job once Run returns.
            m_connected = m_client.Connected();
            --m_pending;
            *done = true;
            QMetaObject::invokeMethod(
                target,
                [target] {
                    if (target)
                        target->quit();
                },
                Qt::QueuedConnection);
        });
    }
    m_wake.notify_one();
    // A job that ends before this point has set done, so exec is skipped entirely.
    while (!*done)
        loop->exec();
    if (*failure)
        std::rethrow_exception(*failure);
}

void TFtpWorker::Post(const TJob &job)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_pending;
        m_queue.push_back([this, job] {
            try {
                job(m_client);
            } catch (const std::exception &error) {
                // Errors of types not derived from std::exception are dropped without a log line.
                m_client.LogException(error);
            } catch (...) {
            }
            m_connected = m_client.Connected();
            --m_pending;
        });
    }
    m_wake.notify_one();
}
