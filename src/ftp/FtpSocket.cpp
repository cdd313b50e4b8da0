/*
 * Wraps TCP sockets for the FTP connections, running every wait as a loop of poll calls of at most
 * 100 ms. Each call checks the cancel flag, so an operation ends within a slice of a cancel, and
 * failures come out as exceptions. Descriptors are set non-blocking, and the blocking-style calls
 * (Connect, Accept, Receive, SendAll) wait through Wait or WaitSlice whenever the system reports
 * EAGAIN or EINPROGRESS. A host name is resolved on a detached thread, so a cancel need not wait
 * for the resolver. TFtpAddress keeps an IPv4 or IPv6 address in a sockaddr_storage and picks the
 * layout by family.
 */
#include "ftp/FtpSocket.h"

#include "ftp/FtpError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 100; // how often a wait looks at the cancel flag

QString SystemError(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(error)));
}

void SetNonBlocking(int fd)
{
    // The other status flags are kept, and only O_NONBLOCK is added.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A relaxed load is enough, since only the flag's own value is read.
void CheckCancel(const std::atomic<bool> &cancel)
{
    if (cancel.load(std::memory_order_relaxed))
        throw EFtpCancelled(QStringLiteral("Operation cancelled"));
}

// A host name's lookup, shared by the thread that makes it and the one that
// waits for it; whichever lets go last frees it.
struct TLookup {
    std::string Host;
    std::string Service;
    std::mutex Mutex;
    std::condition_variable Done;
    // This flag is the wait's condition, so a spurious wakeup before the answer does not end the
    // wait.
    bool Ended = false;
    int Result = 0;
    // TLookup owns this list until LookUp takes it; if a cancelled wait leaves it here, the
    // destructor frees it.
    addrinfo *Found = nullptr;
    ~TLookup()
    {
        if (Found)
            freeaddrinfo(Found);
    }
};

std::mutex g_lookupHookMutex;
// Runs on each lookup thread before getaddrinfo. It is copied under the mutex, so a SetLookupHook
// during a lookup does not touch the running copy.
std::function<void()> g_lookupHook;

// Looks the host up; waits for the answer while nobody cancels. The caller
// owns the list returned (freeaddrinfo). A cancelled wait leaves the lookup
// to end on its own: the system's resolver cannot be stopped, and it may take
// half a minute to give up on an unreachable name server.
addrinfo *LookUp(const std::string &host, const std::string &service, const std::atomic<bool> &cancel, int &result)
{
    auto lookup = std::make_shared<TLookup>();
    lookup->Host = host;
    lookup->Service = service;
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> lock(g_lookupHookMutex);
        hook = g_lookupHook;
    }
    // The thread holds its own shared_ptr, so TLookup lives on after a cancelled waiter has thrown
    // and let go of its own.
    std::thread([lookup, hook] {
        if (hook)
            hook();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int result = ::getaddrinfo(lookup->Host.c_str(), lookup->Service.c_str(), &hints, &found);
        {
            const std::lock_guard<std::mutex> lock(lookup->Mutex);
            lookup->Result = result;
            // On failure, whatever getaddrinfo left in found is not kept.
            lookup->Found = result == 0 ? found : nullptr;
            lookup->Ended = true;
        }
        lookup->Done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->Mutex);
    // Each wait_for returns false after a 100 ms slice with no answer. The flag is then checked,
    // and the mutex is released before the throw.
    while (!lookup->Done.wait_for(lock, std::chrono::milliseconds(kSliceMs), [&] { return lookup->Ended; }))
        if (cancel.load(std::memory_order_relaxed)) {
            lock.unlock();
            CheckCancel(cancel);
        }
    result = lookup->Result;
    // Found is set to null, so the TLookup destructor does not free the list handed to the caller.
    return std::exchange(lookup->Found, nullptr);
}

} // namespace

void TFtpSocket::SetLookupHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(g_lookupHookMutex);
    g_lookupHook = std::move(hook);
}

// Any family other than AF_INET6 is read as sockaddr_in.
std::uint16_t TFtpAddress::Port() const
{
    if (Storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(Storage).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in &>(Storage).sin_port);
}

void TFtpAddress::SetPort(std::uint16_t port)
{
    if (Storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 &>(Storage).sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in &>(Storage).sin_port = htons(port);
}

// Compares only the host addresses, not the ports. Addresses of different families never match.
bool TFtpAddress::SameHost(const TFtpAddress &other) const
{
    if (Storage.ss_family != other.Storage.ss_family)
        return false;
    if (Storage.ss_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6 &>(Storage).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6 &>(other.Storage).sin6_addr, sizeof(in6_addr)) == 0;
    return reinterpret_cast<const sockaddr_in &>(Storage).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in &>(other.Storage).sin_addr.s_addr;
}

std::string TFtpAddress::HostText() const
{
    // Sized for the longest IPv6 text, and zeroed before inet_ntop writes.
    char text[INET6_ADDRSTRLEN] = {};
    if (Storage.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(Storage).sin6_addr, text, sizeof text);
    else
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(Storage).sin_addr, text, sizeof text);
    return text;
}

TFtpSocket::~TFtpSocket()
{
    Close();
}

// The moved-from socket is left at -1, so its destructor closes nothing.
TFtpSocket::TFtpSocket(TFtpSocket &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

TFtpSocket &TFtpSocket::operator=(TFtpSocket &&other) noexcept
{
    // Without this check, a self-move would close the descriptor it then keeps.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void TFtpSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// The deadline is fixed once, so all slices together stay within timeoutMs. A timeoutMs of 0 or
// less waits until an event or a cancel.
void TFtpSocket::Wait(short events, int timeoutMs, const std::atomic<bool> &cancel, const char *what) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!WaitSlice(events, deadline, timeoutMs > 0, cancel, what)) {
    }
}

// Returns true when poll reports the events or an error state, and false after one quiet slice. It
// throws on a cancel, on the deadline, or on a poll error other than EINTR, which polls again.
bool TFtpSocket::WaitSlice(short events, std::chrono::steady_clock::time_point deadline, bool timed,
                           const std::atomic<bool> &cancel, const char *what) const
{
    for (;;) {
        CheckCancel(cancel);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (timed && left <= 0)
            throw EFtpTimeout(QStringLiteral("%1 timed out").arg(QString::fromUtf8(what)));
        pollfd p{m_fd, events, 0};
        // With 250 ms left the slices are 100, 100, then 50.
        const int slice = timed ? int(std::min<long long>(left, kSliceMs)) : kSliceMs;
        const int n = ::poll(&p, 1, slice);
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            throw EFtpError(SystemError(what, errno));
    }
}

TFtpSocket TFtpSocket::Connect(const TFtpAddress &address, int timeoutMs, const std::atomic<bool> &cancel)
{
    // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
    TFtpSocket socket(::socket(address.Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen())
        throw EFtpError(SystemError("socket", errno));
    SetNonBlocking(socket.m_fd);
    const int one = 1;
    // Short commands are sent at once instead of waiting to be combined.
    setsockopt(socket.m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A non-blocking connect normally returns EINPROGRESS. Writability then means it has ended,
    // and SO_ERROR tells how, for example ECONNREFUSED.
    if (::connect(socket.m_fd, reinterpret_cast<const sockaddr *>(&address.Storage), address.Length) != 0) {
        if (errno != EINPROGRESS)
            throw EFtpError(SystemError("Connect", errno));
        socket.Wait(POLLOUT, timeoutMs, cancel, "Connect");
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(socket.m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            throw EFtpError(SystemError("Connect", error));
    }
    return socket;
}

TFtpSocket TFtpSocket::Connect(const std::string &host, std::uint16_t port, int timeoutMs,
                               const std::atomic<bool> &cancel)
{
    int result = 0;
    // Passing the port as the service puts it into each address found.
    addrinfo *found = LookUp(host, std::to_string(port), cancel, result);
    if (result != 0)
        throw EFtpError(QStringLiteral("Host %1 not found: %2")
                            .arg(QString::fromUtf8(host), QString::fromLocal8Bit(gai_strerror(result))));
    QString lastError;
    // Addresses are tried in the resolver's order, and a cancel stops at once. Any other error
    // moves on, and the last address rethrows its own error.
    for (addrinfo *a = found; a; a = a->ai_next) {
        TFtpAddress address;
        std::memcpy(&address.Storage, a->ai_addr, a->ai_addrlen);
        address.Length = a->ai_addrlen;
        try {
            TFtpSocket socket = Connect(address, timeoutMs, cancel);
            freeaddrinfo(found);
            return socket;
        } catch (const EFtpCancelled &) {
            freeaddrinfo(found);
            throw;
        } catch (const EFtpError &error) {
            lastError = error.Message();
            if (!a->ai_next) {
                freeaddrinfo(found);
                throw;
            }
        }
    }
    // Reached only when the lookup succeeded with an empty list.
    freeaddrinfo(found);
    throw EFtpError(lastError.isEmpty() ? QStringLiteral("Connect failed") : lastError);
}

TFtpSocket TFtpSocket::Listen(const TFtpAddress &local)
{
    TFtpAddress address = local;
    // Port 0 lets the system pick a free port; LocalAddress reads back which one.
    address.SetPort(0);
    TFtpSocket socket(::socket(address.Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen())
        throw EFtpError(SystemError("socket", errno));
    // A backlog of one suffices for the single data connection expected.
    if (::bind(socket.m_fd, reinterpret_cast<const sockaddr *>(&address.Storage), address.Length) != 0 ||
        ::listen(socket.m_fd, 1) != 0)
        throw EFtpError(SystemError("Listen", errno));
    SetNonBlocking(socket.m_fd);
    return socket;
}

TFtpSocket TFtpSocket::Accept(int timeoutMs, const std::atomic<bool> &cancel, TFtpAddress &peer)
{
    for (;;) {
        // A connection that vanishes between poll and accept (EAGAIN, ECONNABORTED) sends the loop
        // back to wait, with a full timeout again.
        Wait(POLLIN, timeoutMs, cancel, "Waiting for the data connection");
        peer = TFtpAddress();
        peer.Length = sizeof peer.Storage;
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr *>(&peer.Storage), &peer.Length, SOCK_CLOEXEC);
        if (fd >= 0) {
            TFtpSocket socket(fd);
            // accept4 is given only SOCK_CLOEXEC, so non-blocking mode is set here.
            SetNonBlocking(fd);
            return socket;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            throw EFtpError(SystemError("Accept", errno));
    }
}

std::size_t TFtpSocket::Receive(char *data, std::size_t length, int idleMs, const std::atomic<bool> &cancel)
{
    // The idle limit runs from the call, across every slice. A return of 0 from recv means the
    // peer has closed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
    for (;;) {
        const ssize_t n = ::recv(m_fd, data, length, 0);
        if (n >= 0)
            return std::size_t(n);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw EFtpError(SystemError("Receive", errno));
        // A slice at a time: bytes short of the receive batch wake no wait,
        // and are taken by the next recv.
        WaitSlice(POLLIN, deadline, idleMs > 0, cancel, "Receive");
    }
}

// From now on, poll reports the socket readable only once that many bytes are queued.
void TFtpSocket::SetReceiveBatch(int bytes)
{
    if (m_fd >= 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
}

// Never waits. Nothing queued gives 0 with closed false, and an end of stream or an error gives 0
// with closed true.
std::size_t TFtpSocket::ReceiveNow(char *data, std::size_t length, bool &closed)
{
    for (;;) {
        const ssize_t n = ::recv(m_fd, data, length, MSG_DONTWAIT);
        if (n > 0)
            return std::size_t(n);
        if (n < 0 && errno == EINTR)
            continue;
        // errno is read only when n is below 0, because the check n == 0 comes first.
        closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        return 0;
    }
}

// MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE. Each wait for room gets
// the full idleMs again.
void TFtpSocket::SendAll(const char *data, std::size_t length, int idleMs, const std::atomic<bool> &cancel)
{
    std::size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(m_fd, data + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw EFtpError(SystemError("Send", errno));
        Wait(POLLOUT, idleMs, cancel, "Send");
    }
}

// The peer sees the end of the stream, while this side can still read.
void TFtpSocket::ShutdownWrite()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

TFtpAddress TFtpSocket::LocalAddress() const
{
    TFtpAddress address;
    // The length is in and out: it tells getsockname the room and receives the size written.
    address.Length = sizeof address.Storage;
    getsockname(m_fd, reinterpret_cast<sockaddr *>(&address.Storage), &address.Length);
    return address;
}

TFtpAddress TFtpSocket::PeerAddress() const
{
    TFtpAddress address;
    address.Length = sizeof address.Storage;
    getpeername(m_fd, reinterpret_cast<sockaddr *>(&address.Storage), &address.Length);
    return address;
}
