#pragma once
// One TCP socket of the FTP client (the control or a data connection), in
// non-blocking mode behind blocking calls: every wait polls in short slices so
// that a time-out or a cancel request from another thread ends it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <sys/socket.h>

struct TFtpAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;

    std::uint16_t Port() const;
    void SetPort(std::uint16_t port);
    bool IsIPv6() const { return Storage.ss_family == AF_INET6; }
    bool SameHost(const TFtpAddress &other) const;
    std::string HostText() const; // numeric
};

class TFtpSocket
{
public:
    TFtpSocket() = default;
    ~TFtpSocket();
    TFtpSocket(TFtpSocket &&other) noexcept;
    TFtpSocket &operator=(TFtpSocket &&other) noexcept;
    TFtpSocket(const TFtpSocket &) = delete;
    TFtpSocket &operator=(const TFtpSocket &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Each throws EFtpError (EFtpTimeout, EFtpCancelled) on failure. The
    // host name is looked up on a thread of its own, so that a cancel ends
    // the wait for a lookup at once (the lookup ends by itself, unheard).
    static TFtpSocket Connect(const std::string &host, std::uint16_t port, int timeoutMs,
                              const std::atomic<bool> &cancel);
    // Called on the lookup thread before each lookup (tests hold it there).
    static void SetLookupHook(std::function<void()> hook);
    static TFtpSocket Connect(const TFtpAddress &address, int timeoutMs, const std::atomic<bool> &cancel);
    // A listening socket on that address's host, on a port of the system's choice.
    static TFtpSocket Listen(const TFtpAddress &local);
    TFtpSocket Accept(int timeoutMs, const std::atomic<bool> &cancel, TFtpAddress &peer);

    // Up to length bytes; 0 when the peer closed. idleMs bounds the wait for data.
    std::size_t Receive(char *data, std::size_t length, int idleMs, const std::atomic<bool> &cancel);
    // A wait in Receive ends once bytes of that many have come (or the peer
    // closed) rather than at the first few: a peer that sends a long stream
    // in small writes wakes the reader a few times, not for every write.
    // What came short of it is still read within a tenth of a second.
    void SetReceiveBatch(int bytes);
    void SendAll(const char *data, std::size_t length, int idleMs, const std::atomic<bool> &cancel);
    // What has already arrived, without waiting: up to length bytes, 0 when
    // nothing is there; closed is set when the peer closed or reset.
    std::size_t ReceiveNow(char *data, std::size_t length, bool &closed);
    // Tells the peer that no more data comes (end of an upload).
    void ShutdownWrite();

    TFtpAddress LocalAddress() const;
    TFtpAddress PeerAddress() const;

private:
    explicit TFtpSocket(int fd) : m_fd(fd) {}
    // Waits for the events; throws on time-out or cancel.
    void Wait(short events, int timeoutMs, const std::atomic<bool> &cancel, const char *what) const;
    // One slice of such a wait, at most until the deadline (when timed):
    // whether the events came.
    bool WaitSlice(short events, std::chrono::steady_clock::time_point deadline, bool timed,
                   const std::atomic<bool> &cancel, const char *what) const;

    int m_fd = -1;
};
