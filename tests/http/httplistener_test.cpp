// The listener's pool of workers: started as requests come, never more than
// the cap at once, ended when idle, and started again for later requests.
#include "http/HttpListener.h"

#include "HttpTestClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace httplistener_test {

namespace {

using namespace std::chrono_literals;

int ThreadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Waits up to kPatience for condition; whether it came true.
template <typename TCondition>
bool WaitUntil(TCondition condition)
{
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A handler that holds every request until it is opened, and counts the
// requests it holds at once.
class TGate
{
public:
    void Hold(THttpConnection &connection)
    {
        std::unique_lock lock(m_lock);
        ++m_running;
        m_most = std::max(m_most, m_running);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        --m_running;
        lock.unlock();
        connection.WritePage(200, "text/plain", "served");
    }
    void Open(bool open)
    {
        std::lock_guard lock(m_lock);
        m_open = open;
        m_changed.notify_all();
    }
    int Running()
    {
        std::lock_guard lock(m_lock);
        return m_running;
    }
    int Most()
    {
        std::lock_guard lock(m_lock);
        return m_most;
    }
    void ResetMost()
    {
        std::lock_guard lock(m_lock);
        m_most = m_running;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_running = 0;
    int m_most = 0;
    bool m_open = false;
};

class HttpListenerTest : public ::testing::Test
{
protected:
    void Start(int workers, int idleTimeOut)
    {
        THttpServerLimits limits;
        limits.WorkerThreads = workers;
        limits.WorkerIdleTimeOut = idleTimeOut;
        // Clients may be slow on a busy machine; no other wait is the subject here.
        limits.HeadTimeOut = 600000;
        limits.WriteTimeOut = 600000;
        m_listener = std::make_unique<THttpListener>(
            [this](THttpConnection &connection, THttpRequestHead &) { m_gate.Hold(connection); }, limits);
        std::string error;
        for (m_port = 19700; m_port < 19800; ++m_port)
            if (m_listener->Bind("127.0.0.1", m_port, error))
                break;
        ASSERT_LT(m_port, 19800) << error;
        m_listener->Start();
    }

    // count requests sent at once while the gate is shut; the gate opens
    // once cap of them are held. Every reply's status.
    std::vector<int> SendTogether(int count, int cap)
    {
        m_gate.Open(false);
        m_gate.ResetMost();
        std::vector<int> statuses(std::size_t(count), 0);
        std::vector<std::thread> clients;
        for (int i = 0; i < count; ++i)
            clients.emplace_back([this, i, &statuses] {
                statuses[std::size_t(i)] = HttpGet(m_port, "/x").Status;
            });
        EXPECT_TRUE(WaitUntil([&] { return m_gate.Running() == cap; })) << m_gate.Running();
        m_gate.Open(true);
        for (std::thread &client : clients)
            client.join();
        return statuses;
    }

    TGate m_gate;
    std::unique_ptr<THttpListener> m_listener;
    int m_port = 0;
};

TEST_F(HttpListenerTest, ServesAsManyAtOnceAsItsCapAndQueuesTheRest)
{
    Start(3, 30000);
    const std::vector<int> statuses = SendTogether(5, 3);
    EXPECT_EQ(statuses, std::vector<int>(5, 200));
    EXPECT_EQ(m_gate.Most(), 3);
}

TEST_F(HttpListenerTest, IdleWorkersEndAndLaterRequestsStartNewOnes)
{
    const int before = ThreadCount();
    Start(4, 100);
    // An idle server holds its acceptor only.
    EXPECT_EQ(ThreadCount(), before + 1);
    EXPECT_EQ(SendTogether(4, 4), std::vector<int>(4, 200));
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == before + 1; })) << ThreadCount();
    // The pool grows to its cap again.
    EXPECT_EQ(SendTogether(6, 4), std::vector<int>(6, 200));
    EXPECT_EQ(m_gate.Most(), 4);
    m_listener->Stop();
    EXPECT_EQ(ThreadCount(), before);
}

} // namespace

} // namespace httplistener_test
