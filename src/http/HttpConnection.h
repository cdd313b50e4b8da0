#pragma once
// One request on an accepted connection of the built-in server, as a worker
// thread serves it: the request body (sized or chunked, never past the payload
// limit) and the response (head, then body), with a time limit on every wait.
// The socket is non-blocking. Every wait also watches the server's stop
// signal: when the server stops, the wait ends at once and the connection is
// reset, so that a response cut off by the stop never looks complete.
//
// The connection stays open for the client's next request only when that is
// certain to be safe: the client asked for it, the request body was framed
// and read to its end, the response announced its length and sent exactly
// that. Everything else (refusals before the body was read, streamed output
// of unknown length, a broken write) ends with "Connection: close".

#include "http/HttpRequestHead.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct THttpServerLimits {
    std::size_t PayloadMaxLength = 128u << 20; // largest request body, sized or chunked
    int HeadTimeOut = 10000;                   // milliseconds for the whole request head
    int ReadTimeOut = 5000;                    // milliseconds per wait for body bytes
    int BodyTimeOut = 120000;                  // milliseconds for the whole body
    // Milliseconds a client may take nothing of the response: a slow client
    // keeps its page as long as it takes some of it within each such time.
    int WriteTimeOut = 60000;
    int KeepAliveTimeOut = 5000;               // milliseconds an idle connection may wait for its next request
    int KeepAliveGrace = 20;                   // milliseconds a worker waits for that request itself
    int WorkerThreads = 32;                    // requests served at once
    int WorkerIdleTimeOut = 30000;             // milliseconds an idle worker waits for work before it ends
    std::size_t MaxPendingHeads = 1024;        // connections still sending their head
    std::size_t MaxQueued = 1024;              // complete requests waiting for a worker
    THttpHeadLimits Head;
};

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

class THttpConnection
{
public:
    using TClock = std::chrono::steady_clock;

    // received: what the client sent after the request head. stopFd, when
    // not -1, becomes readable when the server stops.
    THttpConnection(int fd, std::string received, const THttpServerLimits &limits, int stopFd = -1);

    int Fd() const { return m_fd; }

    // Set before the response: whether the client may keep the connection
    // (HTTP/1.1 without "Connection: close"), and whether the response has no
    // body whatever its length says (HEAD).
    void AllowKeepAlive(bool allowed, bool headOnly);
    // After the response: whether the connection can take another request.
    bool KeepAlive() const;
    // What the client sent past this request (a pipelined next request).
    std::string TakeReceived();
    // The client's address, as it was when the connection was accepted (a
    // connection that has broken no longer has one).
    const std::string &PeerAddress() const { return m_peer; }
    std::string LocalAddress() const;
    int LocalPort() const;

    // Reads how the request frames its body. 0 when it is acceptable; else the
    // status to answer: 400 (both or bad framing), 413 (announced length over
    // the limit), 501 (a transfer coding other than chunked).
    int PrepareBody(const THttpRequestHead &head);
    bool HasBody() const { return m_chunked || m_remaining > 0; }
    bool Chunked() const { return m_chunked; }
    std::optional<std::size_t> BodyLength() const;
    // Hands the body to receiver piece by piece. False when the connection
    // broke, the body was malformed or over the limit (BodyStatus then says
    // 400 or 413), or receiver refused a piece.
    bool ReadBody(const std::function<bool(const char *, std::size_t)> &receiver);
    bool DiscardBody();
    int BodyStatus() const { return m_bodyStatus; }
    // Whether the body has been read to its end (true when there is none). A
    // read that failed part way leaves it false: the rest is no request.
    bool BodyRead() const { return m_bodyEnded; }

    // The status line and headers; "Server", "Cache-Control" and "Connection:
    // close" are added. The first piece of the body may go in the same
    // packet; with more, the packet waits for the next write. Then the rest
    // of the body, in any number of pieces.
    bool WriteHead(int status, const THttpHeaders &headers, std::string_view firstPiece = {}, bool more = false);
    bool Write(std::string_view data, bool more = false);
    bool HeadSent() const { return m_headSent; }
    // The status of the head sent (0 before) and the body bytes sent, for the access log.
    int Status() const { return m_status; }
    long long BodyBytesSent() const { return m_bodySent; }
    // Whether the response head said "Connection: close".
    bool Closing() const { return m_headSent && !m_keepAlive; }
    bool Broken() const { return m_broken; }

    // A short page in one go (error answers).
    bool WritePage(int status, std::string_view type, std::string_view body, const THttpHeaders &extra = {});

    // Ends the connection: what the client still sends is read and dropped for
    // a moment, so that the reset of an unread request does not destroy the
    // answer on its way.
    void Linger();
    // Ends a response that failed part way: the connection is reset when it
    // closes, so that the client sees the failure instead of a short body
    // (which, without a length, would look complete). A write that fails or
    // passes the write time-out does the same.
    void Abort();

    static const char *ReasonPhrase(int status);

private:
    bool Fill(TClock::time_point deadline);
    bool ReadLine(std::string &line, std::size_t max, TClock::time_point deadline);
    bool ReadExact(std::size_t count, const std::function<bool(const char *, std::size_t)> &receiver,
                   TClock::time_point deadline);
    enum class EWait { wReady, wTimedOut, wFailed };
    // A failure is a broken connection or the server stopping (which resets it).
    EWait WaitFor(short events, int timeoutMs);
    bool WaitWritable();
    bool Send(std::string_view data, bool more);
    void CountBody(std::size_t size);

    int m_fd;
    const THttpServerLimits &m_limits;
    int m_stopFd;
    std::string m_peer;
    std::string m_buffer; // received, not yet consumed
    std::size_t m_offset = 0;
    bool m_chunked = false;
    std::size_t m_remaining = 0;
    int m_bodyStatus = 0;
    bool m_headSent = false;
    bool m_broken = false;
    bool m_bodyFramed = false; // PrepareBody accepted the request's framing
    bool m_bodyEnded = true;
    bool m_keepAliveAllowed = false;
    bool m_headOnly = false;
    bool m_keepAlive = false; // the head promised to keep the connection
    long long m_bodyLeft = 0; // bytes the head announced and not yet sent
    int m_status = 0;
    long long m_bodySent = 0;
};
