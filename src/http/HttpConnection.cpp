/*
 * Serves one request on a non-blocking socket. Buffered reads go through Fill, ReadLine and
 * ReadExact to frame the body, which is either sized or chunked. Writes go through WriteHead and
 * Write, which track how much of an announced Content-Length is still owed. Every wait polls the
 * socket together with the stop descriptor. The calls must run in order: PrepareBody, then
 * ReadBody or DiscardBody, then AllowKeepAlive, then WriteHead and Write, and finally KeepAlive or
 * Linger.
 */
#include "http/HttpConnection.h"

#include "http/ServerStrings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each recv grows the buffer by up to this many bytes.
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kMaxChunkLine = 4096;
// Linger drains for at most 300 ms or 1 MiB, whichever ends first.
constexpr int kLingerMs = 300;
constexpr std::size_t kLingerBytes = 1 << 20;

// Clamps a past deadline to 0, so poll returns immediately instead of waiting without limit on a
// negative value.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<long long>(0, left.count()));
}

// For a family other than IPv4 or IPv6 the address comes back empty and port is left unchanged.
bool SocketName(int fd, bool peer, std::string &address, int &port)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    const int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&storage), &size)
                        : getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &size);
    if (rc != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    address = text;
    return true;
}

// A chunk size line: hexadecimal digits, then optional extensions.
bool ParseChunkSize(std::string_view line, std::size_t &size)
{
    std::size_t i = 0;
    size = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Refuses a digit that would push the value past the top four bits, so size * 16 cannot
        // wrap.
        if (size > (std::size_t(-1) >> 4))
            return false;
        size = size * 16 + std::size_t(digit);
    }
    if (i == 0)
        return false;
    // The digits must end the line or be followed by an extension or blank: "1a;x=y" gives 26,
    // while "1g" or "" fail.
    return i == line.size() || line[i] == ';' || line[i] == ' ' || line[i] == '\t';
}

} // namespace

THttpConnection::THttpConnection(int fd, std::string received, const THttpServerLimits &limits, int stopFd)
    : m_fd(fd), m_limits(limits), m_stopFd(stopFd), m_buffer(std::move(received))
{
    int port = 0;
    // The peer is looked up now, because a connection that has broken can no longer report it.
    SocketName(m_fd, true, m_peer, port);
}

std::string THttpConnection::LocalAddress() const
{
    std::string address;
    int port = 0;
    SocketName(m_fd, false, address, port);
    return address;
}

int THttpConnection::LocalPort() const
{
    std::string address;
    int port = 0;
    SocketName(m_fd, false, address, port);
    return port;
}

int THttpConnection::PrepareBody(const THttpRequestHead &head)
{
    const std::size_t codings = head.HeaderCount("Transfer-Encoding");
    const std::size_t lengths = head.HeaderCount("Content-Length");
    if (codings > 0) {
        // Both framings at once is the classic request-smuggling shape.
        if (lengths > 0 || codings > 1)
            return 400;
        std::string coding = head.Header("Transfer-Encoding");
        // The comparison is case-insensitive, but the whole value must be "chunked": "gzip,
        // chunked" gets 501.
        std::transform(coding.begin(), coding.end(), coding.begin(), [](char c) { return char(std::tolower(c)); });
        if (coding != "chunked")
            return 501;
        m_chunked = true;
        m_bodyFramed = true;
        m_bodyEnded = false;
        return 0;
    }
    if (lengths > 1)
        return 400;
    if (lengths == 1) {
        const std::string text = head.Header("Content-Length");
        // At most 19 digits fits unsigned long long, so stoull cannot throw.
        if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
            return 400;
        const unsigned long long value = std::stoull(text);
        if (value > m_limits.PayloadMaxLength)
            return 413;
        m_remaining = std::size_t(value);
    }
    m_bodyFramed = true;
    // Without Content-Length m_remaining stays 0, so the request counts as having an empty body
    // that is already read.
    m_bodyEnded = m_remaining == 0;
    return 0;
}

std::optional<std::size_t> THttpConnection::BodyLength() const
{
    if (m_chunked)
        return std::nullopt;
    return m_remaining;
}

THttpConnection::EWait THttpConnection::WaitFor(short events, int timeoutMs)
{
    pollfd p[2] = {{m_fd, events, 0}, {m_stopFd, POLLIN, 0}};
    for (;;) {
        // The stop descriptor is polled only when one was given.
        const int ready = poll(p, m_stopFd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return EWait::wFailed;
        if (m_stopFd >= 0 && p[1].revents) {
            // The server is stopping: whatever this request has not done yet
            // it never will, and the client must not take a part for the whole.
            Abort();
            return EWait::wFailed;
        }
        if (ready == 0)
            return EWait::wTimedOut;
        // A hang-up that still reports the awaited event leaves data to read, so it counts as
        // ready.
        if ((p[0].revents & (POLLERR | POLLNVAL)) || ((p[0].revents & POLLHUP) && !(p[0].revents & events)))
            return EWait::wFailed;
        return EWait::wReady;
    }
}

bool THttpConnection::WaitWritable()
{
    // The client is waited for as long as it takes some of the response
    // within each WriteTimeOut: what it has not acknowledged yet shrinks. (The
    // socket turns writable only once much of its buffer is free, which a
    // client reading slowly takes far longer than that to free.)
    const auto limit = std::chrono::milliseconds(std::max(1, m_limits.WriteTimeOut));
    // Queue progress is checked at most every 250 ms, and the timer restarts whenever the queue
    // has shrunk, so a slow but steady reader is never cut off.
    constexpr int kSliceMs = 250;
    int unacknowledged = 0;
    // SIOCOUTQ reports bytes still in the send queue; if it fails, one wait of the full limit
    // decides.
    const bool measured = ioctl(m_fd, SIOCOUTQ, &unacknowledged) == 0;
    auto progress = TClock::now();
    for (;;) {
        const int left = MillisecondsUntil(progress + limit);
        if (left <= 0)
            return false;
        switch (WaitFor(POLLOUT, measured ? std::min(left, kSliceMs) : left)) {
        case EWait::wReady: return true;
        case EWait::wFailed: return false;
        case EWait::wTimedOut: break;
        }
        int now = 0;
        if (measured && ioctl(m_fd, SIOCOUTQ, &now) == 0 && now < unacknowledged)
            progress = TClock::now();
        unacknowledged = now;
    }
}

bool THttpConnection::Fill(TClock::time_point deadline)
{
    // A fully consumed buffer is emptied so that it does not grow across reads.
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    for (;;) {
        // Each wait is bounded both by the overall deadline and by the per-read time-out.
        const int wait = std::min(MillisecondsUntil(deadline), m_limits.ReadTimeOut);
        if (WaitFor(POLLIN, wait) != EWait::wReady) {
            m_broken = true;
            return false;
        }
        const std::size_t old = m_buffer.size();
        m_buffer.resize(old + kReadBlock);
        const ssize_t n = recv(m_fd, m_buffer.data() + old, kReadBlock, 0);
        // The buffer is grown for recv and then shrunk back to the bytes actually received.
        m_buffer.resize(old + std::size_t(std::max<ssize_t>(n, 0)));
        if (n > 0)
            return true;
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // n == 0 means the peer closed its side.
        m_broken = true;
        return false;
    }
}

bool THttpConnection::ReadLine(std::string &line, std::size_t max, TClock::time_point deadline)
{
    for (;;) {
        const std::size_t lf = m_buffer.find('\n', m_offset);
        if (lf != std::string::npos) {
            line.assign(m_buffer, m_offset, lf - m_offset);
            m_offset = lf + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // An overlong line is still consumed before the false result.
            return line.size() <= max;
        }
        // Room for the line and its CR: a read may end between the CR and the LF.
        if (m_buffer.size() - m_offset > max + 1)
            return false;
        if (!Fill(deadline))
            return false;
    }
}

// A null receiver discards the bytes; the pointer handed over stays valid only during the call.
bool THttpConnection::ReadExact(std::size_t count, const std::function<bool(const char *, std::size_t)> &receiver,
                                TClock::time_point deadline)
{
    while (count > 0) {
        if (m_offset == m_buffer.size() && !Fill(deadline))
            return false;
        const std::size_t take = std::min(count, m_buffer.size() - m_offset);
        const char *data = m_buffer.data() + m_offset;
        m_offset += take;
        count -= take;
        if (receiver && !receiver(data, take))
            return false;
    }
    return true;
}

bool THttpConnection::ReadBody(const std::function<bool(const char *, std::size_t)> &receiver)
{
    const auto deadline = TClock::now() + std::chrono::milliseconds(m_limits.BodyTimeOut);
    if (!m_chunked) {
        const std::size_t count = m_remaining;
        // Zeroed before reading, so HasBody is false afterwards even if the read fails.
        m_remaining = 0;
        if (ReadExact(count, receiver, deadline))
            return m_bodyEnded = true;
        // Only a broken connection sets 400; a receiver that refuses leaves BodyStatus at 0.
        if (m_broken)
            m_bodyStatus = 400;
        return false;
    }
    // Clearing the flag makes HasBody false, so DiscardBody after a chunked read reads nothing
    // more.
    m_chunked = false; // read once
    std::size_t total = 0;
    std::string line;
    auto bad = [this](int status) {
        m_bodyStatus = status;
        return false;
    };
    for (;;) {
        std::size_t size = 0;
        if (!ReadLine(line, kMaxChunkLine, deadline) || !ParseChunkSize(line, size))
            return bad(400);
        // Written as a subtraction so that total + size cannot overflow; total never exceeds
        // PayloadMaxLength.
        if (size > m_limits.PayloadMaxLength - total)
            return bad(413);
        total += size;
        if (size == 0)
            break;
        if (!ReadExact(size, receiver, deadline))
            return m_broken ? bad(400) : false;
        // Max 0 accepts only the empty line, that is the CRLF that must follow each chunk's data.
        if (!ReadLine(line, 0, deadline))
            return bad(400);
    }
    // Trailer lines, up to the empty line; their number and size are bounded like a head's.
    for (std::size_t count = 0;; ++count) {
        // Allows MaxHeaders trailer lines plus the closing empty line.
        if (count > m_limits.Head.MaxHeaders || !ReadLine(line, m_limits.Head.MaxLine, deadline))
            return bad(400);
        if (line.empty())
            return m_bodyEnded = true;
    }
}

bool THttpConnection::DiscardBody()
{
    return !HasBody() || ReadBody(nullptr);
}

const char *THttpConnection::ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Unknown codes get a phrase for their class: 299 gives "OK", 418 gives "Client Error".
    default: return status < 300 ? "OK" : status < 400 ? "Redirect" : status < 500 ? "Client Error" : "Server Error";
    }
}

void THttpConnection::AllowKeepAlive(bool allowed, bool headOnly)
{
    m_keepAliveAllowed = allowed;
    m_headOnly = headOnly;
}

bool THttpConnection::KeepAlive() const
{
    // Also false when the head promised keep-alive but fewer body bytes than announced were sent.
    return m_keepAlive && !m_broken && m_bodyLeft == 0 && BodyRead();
}

std::string THttpConnection::TakeReceived()
{
    // Returns the unread bytes and empties the buffer.
    std::string rest = m_buffer.substr(m_offset);
    m_buffer.clear();
    m_offset = 0;
    return rest;
}

bool THttpConnection::WriteHead(int status, const THttpHeaders &headers, std::string_view firstPiece, bool more)
{
    // The connection is kept only for a response of known length to a request
    // whose body has been read to its end: then both sides agree where the
    // next request starts.
    long long length = -1;
    // length stays -1 without the header and becomes -2 for a duplicate or non-numeric value; both
    // rule out keep-alive.
    for (const auto &[name, value] : headers)
        if (SameHeaderName(name, "Content-Length")) {
            if (length >= 0 || value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string::npos) {
                length = -2;
                break;
            }
            length = std::stoll(value);
        }
    m_keepAlive = m_keepAliveAllowed && m_bodyFramed && BodyRead() && length >= 0;
    // A HEAD response sends no body, so nothing is owed against its Content-Length.
    m_bodyLeft = m_keepAlive && !m_headOnly ? length : 0;

    std::string text;
    text.reserve(256 + firstPiece.size());
    text.append("HTTP/1.1 ").append(std::to_string(status)).append(" ").append(ReasonPhrase(status)).append("\r\n");
    text.append("Server: ").append(kServerSoftware).append("\r\n");
    text.append("Cache-Control: ").append(kNoStoreCacheControl).append("\r\n");
    for (const auto &[name, value] : headers)
        text.append(name).append(": ").append(value).append("\r\n");
    text.append(m_keepAlive ? "\r\n" : "Connection: close\r\n\r\n");
    m_headSent = true;
    m_status = status;
    // Under HEAD the first piece is neither sent nor counted.
    if (!m_headOnly) {
        text.append(firstPiece);
        m_bodySent += (long long)firstPiece.size();
    }
    CountBody(m_headOnly ? 0 : firstPiece.size());
    return Send(text, more);
}

void THttpConnection::CountBody(std::size_t size)
{
    if (!m_keepAlive)
        return;
    // With Content-Length 10, writes of 6 and then 6 overrun on the second, and keep-alive is
    // withdrawn.
    if ((long long)size > m_bodyLeft)
        m_keepAlive = false; // more than announced: the client cannot tell where it ends
    else
        m_bodyLeft -= (long long)size;
}

bool THttpConnection::Write(std::string_view data, bool more)
{
    // Under HEAD, body writes are swallowed and only report whether the connection is still alive.
    if (m_headOnly)
        return !m_broken;
    CountBody(data.size());
    m_bodySent += (long long)data.size();
    return Send(data, more);
}

bool THttpConnection::Send(std::string_view data, bool more)
{
    while (!data.empty() && !m_broken) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; MSG_MORE holds the
        // packet for the next write.
        const ssize_t n = send(m_fd, data.data(), data.size(), MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (n > 0) {
            data.remove_prefix(std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means the non-blocking send buffer is full; the loop resumes once WaitWritable
        // sees room.
        if (n < 0 && errno == EAGAIN && WaitWritable())
            continue;
        // The client stopped taking the response or went away: whatever it got
        // is not the whole of it, and a plain close would say that it was.
        Abort();
    }
    return !m_broken;
}

bool THttpConnection::WritePage(int status, std::string_view type, std::string_view body, const THttpHeaders &extra)
{
    THttpHeaders headers = extra;
    headers.emplace_back("Content-Type", std::string(type));
    headers.emplace_back("Content-Length", std::to_string(body.size()));
    return WriteHead(status, headers, body);
}

void THttpConnection::Abort()
{
    const linger reset{1, 0};
    // A zero linger time makes close send a reset instead of a normal FIN.
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    m_broken = true;
    m_keepAlive = false;
}

void THttpConnection::Linger()
{
    if (m_broken)
        return;
    // Shutting down the writing side sends the FIN first, and the client's remaining input is then
    // read and dropped so that closing does not reset the response.
    shutdown(m_fd, SHUT_WR);
    const auto deadline = TClock::now() + std::chrono::milliseconds(kLingerMs);
    char buffer[16384];
    std::size_t dropped = 0;
    while (dropped < kLingerBytes) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, MillisecondsUntil(deadline)) <= 0)
            return;
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
            return;
        dropped += std::size_t(std::max<ssize_t>(n, 0));
    }
}
