/*
 * Runs one acceptor thread and a pool of worker threads, started on demand, around one listening
 * socket. The acceptor polls a wake eventfd, the listening socket and each connection still
 * sending its head. ReadHead passes a complete head to Enqueue, which puts it in m_queue, and
 * workers take jobs from there under m_lock. A worker runs the handler in Serve, then either waits
 * briefly in NextHead for the next head or hands the connection back through m_returned and a
 * write to the wake eventfd. Stop sets m_stopping, signals both eventfds, and joins the acceptor
 * before the workers, so nothing enters the queue after it is emptied.
 */
#include "http/HttpListener.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each recv asks for at most this many bytes. A full block means more may be waiting, so ReadHead
// reads again. The same size is NextHead's stack buffer.
constexpr std::size_t kHeadReadBlock = 16384;

int MillisecondsToWait(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The +1 rounds up, because duration_cast truncates. With 1.7 ms left this gives 2 instead of
    // 1, so poll does not wake just before the deadline and loop. Past the deadline it gives 1 ms,
    // and the caller's own deadline check then ends the wait.
    return int(std::max<long long>(0, left.count()) + 1);
}

// HTTP/1.1 keeps a connection unless the client says "close"; HTTP/1.0
// connections end with their response.
bool WantsKeepAlive(const THttpRequestHead &head)
{
    if (head.Version != "HTTP/1.1")
        return false;
    for (const auto &[name, value] : head.Headers) {
        if (!SameHeaderName(name, "Connection"))
            continue;
        // A header value such as "keep-alive, close" is split at commas into "keep-alive" and "
        // close". Each option is trimmed of spaces and tabs before it is compared.
        std::string_view options = value;
        while (!options.empty()) {
            const std::size_t comma = options.find(',');
            std::string_view option = options.substr(0, comma);
            while (!option.empty() && (option.front() == ' ' || option.front() == '\t'))
                option.remove_prefix(1);
            while (!option.empty() && (option.back() == ' ' || option.back() == '\t'))
                option.remove_suffix(1);
            if (SameHeaderName(option, "close"))
                return false;
            // Without a further comma the view empties and the loop ends. An empty option between
            // two commas is compared and passed over.
            options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
        }
    }
    return true;
}

} // namespace

THttpListener::THttpListener(THandler handler, const THttpServerLimits &limits)
    : m_handler(std::move(handler)), m_limits(limits)
{
}

THttpListener::~THttpListener()
{
    // Stop also closes a socket that was bound but never started.
    Stop();
}

bool THttpListener::Bind(const std::string &address, int port, std::string &error)
{
    // The listening socket is non-blocking, so AcceptNew's loop ends on EAGAIN instead of blocking
    // the acceptor.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server bind the same
    // port and defeat the search for a free one.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    // The port is cut to 16 bits here; its range is not checked.
    socketAddress.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1) {
        close(fd);
        error = "not an IPv4 address: " + address;
        return false;
    }
    if (bind(fd, reinterpret_cast<sockaddr *>(&socketAddress), sizeof socketAddress) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        error = std::strerror(errno);
        close(fd);
        return false;
    }
    // A new socket is kept only once bind and listen succeed. A failed Bind leaves an earlier
    // socket in place.
    if (m_listenFd >= 0)
        close(m_listenFd);
    m_listenFd = fd;
    return true;
}

void THttpListener::Start()
{
    // Start needs a successful Bind. A second Start while running does nothing.
    if (m_listenFd < 0 || Running())
        return;
    // Cleared before the thread exists, so a Start after Stop runs again.
    m_stopping = false;
    // m_wakeFd counts wakeups for the acceptor: from Stop and from each handed-back connection.
    // m_stopFd is only written by Stop.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

void THttpListener::Stop()
{
    if (Running()) {
        // Set before the write, so the acceptor sees it as soon as poll returns.
        m_stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
        // Every wait of a worker on its client ends at once, and resets the
        // connection: a shutdown would tell the client that a page without a
        // length had ended, when it has been cut off. Nothing reads the signal,
        // so it stays up for every wait that comes after it.
        [[maybe_unused]] const ssize_t m = write(m_stopFd, &one, sizeof one);
        // Once the acceptor has ended, ReadHead no longer runs. Workers seeing m_stopping do not
        // enqueue, so the queue cleared below stays empty.
        m_acceptor.join();
        {
            std::lock_guard lock(m_lock);
            // These jobs never reached the handler and are closed without an answer.
            for (TJob &job : m_queue)
                close(job.Fd);
            m_queue.clear();
        }
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_lock);
            // The threads are moved out under the lock and joined without it, because a worker
            // needs the lock to leave wait_for. Ended workers are in the same list, so their ids
            // are simply dropped.
            workers.swap(m_workers);
            m_endedWorkers.clear();
        }
        // Every waiting worker's predicate now sees m_stopping.
        m_ready.notify_all();
        for (std::thread &worker : workers)
            worker.join();
        // Kept connections that a worker handed back after the acceptor ended.
        for (TPending &connection : m_returned)
            close(connection.Fd);
        m_returned.clear();
        close(m_wakeFd);
        m_wakeFd = -1;
        close(m_stopFd);
        m_stopFd = -1;
    }
    // The acceptor closes m_listenFd itself when it ends, so this only closes a socket that was
    // bound but never started.
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
    }
}

void THttpListener::AcceptLoop()
{
    std::vector<TPending> pending;
    std::vector<pollfd> fds;
    while (!m_stopping) {
        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        // At the limit of waiting heads the backlog waits in the kernel.
        fds.push_back({m_listenFd, short(pending.size() < m_limits.MaxPendingHeads ? POLLIN : 0), 0});
        auto next = std::chrono::steady_clock::time_point::max();
        for (const TPending &connection : pending) {
            fds.push_back({connection.Fd, POLLIN, 0});
            next = std::min(next, connection.Deadline);
        }
        // With no head in progress the wait has no timeout; a wakeup or a new connection ends it.
        const int timeout = pending.empty() ? -1 : MillisecondsToWait(next);
        const int ready = poll(fds.data(), nfds_t(fds.size()), timeout);
        // Any poll error other than EINTR ends the loop and closes everything.
        if (ready < 0 && errno != EINTR)
            break;
        if (m_stopping)
            break;
        const auto now = std::chrono::steady_clock::now();
        std::vector<TPending> kept;
        kept.reserve(pending.size());
        for (std::size_t i = 0; i < pending.size(); ++i) {
            TPending &connection = pending[i];
            // When poll timed out or was interrupted, no events are read, but the deadline check
            // below still runs.
            const short events = ready > 0 ? fds[i + 2].revents : 0;
            // A false result means the connection was queued, refused or closed, so it is dropped
            // here without a close.
            if (events && !ReadHead(connection))
                continue;
            if (connection.Idle && !connection.Received.empty()) {
                // The next request has begun: its head gets the usual time, within the idle time left.
                connection.Idle = false;
                // Example: with 5000 ms of idle time left and a HeadTimeOut of 2000 ms, the head
                // must be complete 2000 ms from now.
                connection.Deadline =
                    std::min(connection.Deadline, now + std::chrono::milliseconds(m_limits.HeadTimeOut));
            }
            // An idle connection is closed silently; one with a partial head gets 408.
            if (now >= connection.Deadline) {
                if (connection.Idle)
                    close(connection.Fd);
                else
                    Refuse(connection.Fd, 408);
                continue;
            }
            kept.push_back(std::move(connection));
        }
        pending.swap(kept);
        // Returned and new connections are appended only after the pass above, because that pass
        // maps fds[i + 2] to pending[i] of this round.
        if (ready > 0 && (fds[0].revents & POLLIN))
            TakeReturned(pending);
        if (ready > 0 && (fds[1].revents & POLLIN))
            AcceptNew(pending);
    }
    // Connections still sending heads are closed unanswered.
    for (TPending &connection : pending)
        close(connection.Fd);
    close(m_listenFd);
    m_listenFd = -1;
}

void THttpListener::TakeReturned(std::vector<TPending> &pending)
{
    std::uint64_t count = 0;
    // The read resets the eventfd counter to zero. If three workers handed back connections, count
    // is 3 and all three are taken from m_returned at once.
    [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
    std::lock_guard lock(m_lock);
    for (TPending &connection : m_returned)
        pending.push_back(std::move(connection));
    m_returned.clear();
}

void THttpListener::AcceptNew(std::vector<TPending> &pending)
{
    // Every connection accepted in this call shares one head deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.HeadTimeOut);
    // At MaxPendingHeads, further clients wait in the kernel backlog.
    while (pending.size() < m_limits.MaxPendingHeads) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // ECONNABORTED is a client that left before it was accepted; the next one is tried.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN, or out of descriptors until some close
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        TPending connection{fd, std::string(), deadline};
        // Most clients have sent their whole head by now.
        if (ReadHead(connection))
            pending.push_back(std::move(connection));
    }
}

bool THttpListener::ReadHead(TPending &connection)
{
    // Reads until the socket has nothing more (EAGAIN), a read comes back short, or more than
    // MaxHeadBytes are held. Example: with 40000 bytes waiting, reads return 16384, 16384 and
    // 7232, and the short third read ends the loop.
    for (;;) {
        const std::size_t old = connection.Received.size();
        connection.Received.resize(old + kHeadReadBlock);
        const ssize_t n = recv(connection.Fd, connection.Received.data() + old, kHeadReadBlock, 0);
        // Shrinks back to the bytes actually read; a failed recv adds none.
        connection.Received.resize(old + std::size_t(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // Zero is the client closing its end. Any other error also closes the connection.
        if (n <= 0) {
            close(connection.Fd);
            return false;
        }
        if (std::size_t(n) < kHeadReadBlock || connection.Received.size() > m_limits.Head.MaxHeadBytes)
            break;
    }

    THttpRequestHead head;
    std::size_t length = 0;
    int status = 0;
    // length counts the head's bytes. Whatever follows it, such as the start of a body, travels
    // with the job as Rest.
    switch (ParseRequestHead(connection.Received, m_limits.Head, head, length, status)) {
    case EHeadParse::hpIncomplete:
        return true;
    case EHeadParse::hpError:
        Refuse(connection.Fd, status);
        return false;
    case EHeadParse::hpComplete:
        break;
    }
    {
        std::lock_guard lock(m_lock);
        if (m_queue.size() < m_limits.MaxQueued) {
            Enqueue(TJob{connection.Fd, std::move(head), connection.Received.substr(length)});
            // The connection now belongs to the queue.
            return false;
        }
    }
    // The lock is released before the refusal is sent.
    Refuse(connection.Fd, 503);
    return false;
}

void THttpListener::Refuse(int fd, int status)
{
    SendRefusal(fd, status);
    close(fd);
}

void THttpListener::SendRefusal(int fd, int status)
{
    const std::string body = RefusalPage ? RefusalPage(status) : std::string(THttpConnection::ReasonPhrase(status));
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + THttpConnection::ReasonPhrase(status) +
                             "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
    // Best effort, without waiting: the socket takes a short answer at once.
    [[maybe_unused]] const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Ends the sending side after the answer. Refuse then closes the descriptor; NextHead's caller
    // leaves the close to the worker.
    shutdown(fd, SHUT_WR);
}

void THttpListener::Enqueue(TJob job)
{
    m_queue.push_back(std::move(job));
    const int cap = std::max(1, m_limits.WorkerThreads);
    // No worker is started when stopping, when the idle workers already cover every queued job, or
    // when the pool is full. Example: 2 idle and 3 queued starts one, if fewer than cap are live.
    // cap is at least 1 even when WorkerThreads is zero or negative.
    if (m_stopping || std::size_t(m_idleWorkers.load()) >= m_queue.size() || m_liveWorkers.load() >= cap) {
        m_ready.notify_one();
        return;
    }
    // Workers that ended are joined here, before another starts: they have
    // left the lock for good and are at most returning.
    for (const std::thread::id id : m_endedWorkers) {
        const auto ended = std::find_if(m_workers.begin(), m_workers.end(),
                                        [id](const std::thread &worker) { return worker.get_id() == id; });
        if (ended != m_workers.end()) {
            ended->join();
            m_workers.erase(ended);
        }
    }
    m_endedWorkers.clear();
    ++m_liveWorkers;
    // Counting the new worker as idle now keeps the next Enqueue from starting another worker for
    // the same job.
    ++m_idleWorkers; // it takes the request as soon as it runs
    m_workers.emplace_back([this] { WorkerLoop(); });
}

void THttpListener::WorkerLoop()
{
    // At least 1 ms, so a zero or negative setting does not end workers at once.
    const auto idleTimeOut = std::chrono::milliseconds(std::max(1, m_limits.WorkerIdleTimeOut));
    std::unique_lock lock(m_lock);
    for (;;) {
        // Counted as idle here.
        const bool work = m_ready.wait_for(lock, idleTimeOut, [this] { return m_stopping || !m_queue.empty(); });
        --m_idleWorkers;
        if (m_stopping)
            break;
        // The wait timed out with no job. The id lets the next Enqueue that starts a worker join
        // this thread; otherwise Stop joins it.
        if (!work) {
            m_endedWorkers.push_back(std::this_thread::get_id());
            break;
        }
        TJob job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // On false the descriptor has been handed on and must not be closed here.
        if (Serve(job))
            close(job.Fd);
        lock.lock();
        ++m_idleWorkers;
    }
    // Still under the lock, which is released when the function returns.
    --m_liveWorkers;
}

bool THttpListener::Serve(TJob &job)
{
    for (;;) {
        // Each request gets a new connection object on the same descriptor. It starts from the
        // bytes already read past the head and watches m_stopFd.
        THttpConnection connection(job.Fd, std::move(job.Rest), m_limits, m_stopFd);
        connection.AllowKeepAlive(WantsKeepAlive(job.Head) && !m_stopping, job.Head.Method == "HEAD");
        try {
            m_handler(connection, job.Head);
        } catch (...) {
            if (!connection.HeadSent())
                connection.WritePage(500, "text/html", THttpConnection::ReasonPhrase(500));
        }
        // A connection whose body was not read to its end is not reused.
        if (!connection.BodyRead()) {
            connection.Linger();
            return true;
        }
        if (!connection.KeepAlive() || m_stopping)
            return true;

        // Bytes already received after the body begin the next head.
        job.Rest = connection.TakeReceived();
        switch (NextHead(job)) {
        case ENextHead::nhClosed:
            return true;
        case ENextHead::nhComplete: {
            std::lock_guard lock(m_lock);
            if (m_queue.empty() || m_stopping)
                continue; // served by this worker at once
            // Others wait for a worker: this request queues behind them.
            Enqueue(std::move(job));
            // The descriptor now belongs to the queue.
            return false;
        }
        case ENextHead::nhWait: {
            {
                std::lock_guard lock(m_lock);
                if (m_stopping) {
                    // Closed here, with false returned, so the worker does not close it a second
                    // time.
                    close(job.Fd);
                    return false;
                }
                // Idle when no byte of the next request has arrived yet: it gets KeepAliveTimeOut
                // instead of HeadTimeOut.
                const bool idle = job.Rest.empty();
                const int timeOut = idle ? m_limits.KeepAliveTimeOut : m_limits.HeadTimeOut;
                m_returned.push_back(TPending{job.Fd, std::move(job.Rest),
                                              std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOut),
                                              idle});
            }
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
            return false;
        }
        }
    }
}

THttpListener::ENextHead THttpListener::NextHead(TJob &job)
{
    // KeepAliveGrace bounds the whole wait, across every read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.KeepAliveGrace);
    for (;;) {
        if (!job.Rest.empty()) {
            std::size_t length = 0;
            int status = 0;
            switch (ParseRequestHead(job.Rest, m_limits.Head, job.Head, length, status)) {
            case EHeadParse::hpComplete:
                // The head is parsed into job.Head in place; erasing its bytes leaves Rest
                // starting with what follows.
                job.Rest.erase(0, length);
                return ENextHead::nhComplete;
            case EHeadParse::hpError:
                // nhClosed makes Serve return true, so the worker closes the connection after the
                // refusal.
                SendRefusal(job.Fd, status);
                return ENextHead::nhClosed;
            case EHeadParse::hpIncomplete:
                break;
            }
        }
        // The worker waits for the next request itself only for a moment, and
        // only while another worker is free, or can be started, for everybody else.
        const bool othersServed =
            m_idleWorkers.load() > 0 || m_liveWorkers.load() < std::max(1, m_limits.WorkerThreads);
        if (!othersServed || std::chrono::steady_clock::now() >= deadline)
            return ENextHead::nhWait;
        pollfd p[2] = {{job.Fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        const int ready = poll(p, 2, MillisecondsToWait(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // On a timeout or a stop signal, Rest may hold a partial head; the acceptor then gives it
        // HeadTimeOut.
        if (ready <= 0 || p[1].revents)
            return ENextHead::nhWait;
        char buffer[kHeadReadBlock];
        const ssize_t n = recv(job.Fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Zero is the client closing; other errors end the connection too.
        if (n <= 0)
            return ENextHead::nhClosed;
        job.Rest.append(buffer, std::size_t(n));
    }
}
