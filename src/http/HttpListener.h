#pragma once
// The built-in server's sockets and threads: one listening socket on the
// loopback address, owned by one acceptor thread, and a pool of worker
// threads. The acceptor reads each connection's request head itself, without
// blocking, under one deadline for the whole head, so that clients that send
// slowly hold no worker; a complete head goes to the next free worker with
// the connection. Workers are started as requests come, up to WorkerThreads,
// and end when they have had nothing to do for WorkerIdleTimeOut, so that an
// idle server holds no more than its acceptor. Stop ends everything within a bounded time: it closes the
// waiting connections and raises a stop signal that every wait of a worker on
// its client watches: the wait ends and the connection is reset.
//
// A connection that may stay open (see THttpConnection) is kept by its worker
// while the next request follows at once and no other request waits for a
// worker; otherwise it goes back to the acceptor, which waits for its next
// head like a new connection's, for at most KeepAliveTimeOut.

#include "http/HttpConnection.h"
#include "http/HttpRequestHead.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class THttpListener
{
public:
    // Runs on a worker thread for each complete request head; afterwards the
    // connection is closed unless it can take another request.
    using THandler = std::function<void(THttpConnection &connection, THttpRequestHead &head)>;
    // A request that never reached the handler: its status (400, 408, 413,
    // 414, 431, 503, 505), answered by the acceptor.
    using TRefusal = std::function<std::string(int status)>;

    THttpListener(THandler handler, const THttpServerLimits &limits);
    ~THttpListener(); // stops
    THttpListener(const THttpListener &) = delete;
    THttpListener &operator=(const THttpListener &) = delete;

    // Binds address:port and listens. False, with error set, when that fails.
    bool Bind(const std::string &address, int port, std::string &error);
    void Start();
    void Stop();
    bool Running() const { return m_acceptor.joinable(); }

    // The page sent with a refusal, by status; the default is a line of text.
    TRefusal RefusalPage;

private:
    struct TPending {
        int Fd;
        std::string Received;
        std::chrono::steady_clock::time_point Deadline;
        bool Idle = false; // between requests: at the deadline it just closes
    };
    struct TJob {
        int Fd;
        THttpRequestHead Head;
        std::string Rest;
    };

    void AcceptLoop();
    void AcceptNew(std::vector<TPending> &pending);
    // False when the connection is done with (handed on or refused).
    bool ReadHead(TPending &connection);
    void Refuse(int fd, int status);
    void SendRefusal(int fd, int status);
    void TakeReturned(std::vector<TPending> &pending);
    void WorkerLoop();
    // Queues a complete request; a worker is started for it when none is
    // free and the pool is not full. Called with m_lock held.
    void Enqueue(TJob job);
    // True when the connection is done with and is to be closed; false when
    // it has been handed on (to the queue or back to the acceptor).
    bool Serve(TJob &job);
    enum class ENextHead { nhComplete, nhWait, nhClosed };
    ENextHead NextHead(TJob &job);

    THandler m_handler;
    THttpServerLimits m_limits;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_stopFd = -1; // readable once Stop has begun
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;

    std::mutex m_lock; // guards the queue, the workers and the connections handed back
    std::condition_variable m_ready;
    std::deque<TJob> m_queue;
    std::vector<TPending> m_returned; // kept connections on their way back to the acceptor
    std::vector<std::thread> m_workers;         // started, including those that ended and are not joined yet
    std::vector<std::thread::id> m_endedWorkers; // ended for want of work, to be joined
    // Changed under m_lock; read without it where a moment's staleness does no harm.
    std::atomic<int> m_idleWorkers{0}; // workers waiting for a request, or about to
    std::atomic<int> m_liveWorkers{0}; // workers that have not ended
};
