#pragma once
// A raw HTTP/1.1 client for the server tests: sends exactly the bytes given
// (so that malformed and hostile targets reach the server unchanged) and reads
// the reply until the server closes the connection, or until a reply of
// announced length is complete on a connection the server keeps open.

#include "../common/Patience.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct THttpReply {
    int Status = 0;
    std::multimap<std::string, std::string> Headers; // names in lower case
    std::string Body;
    std::string Raw;
    bool Reset = false; // the server reset the connection (a response that broke off)

    std::string Header(const std::string &name) const
    {
        std::string lower = name;
        for (char &c : lower)
            c = char(tolower(static_cast<unsigned char>(c)));
        const auto it = Headers.find(lower);
        return it == Headers.end() ? std::string() : it->second;
    }
    std::size_t HeaderCount(const std::string &lowerName) const { return Headers.count(lowerName); }
};

// Whether raw holds one whole reply that announced its length (a reply to
// HEAD has no body whatever its length says) and keeps the connection.
inline bool HttpReplyComplete(const std::string &raw, bool headOnly)
{
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;
    std::string head = raw.substr(0, headEnd + 2);
    for (char &c : head)
        c = char(tolower(static_cast<unsigned char>(c)));
    if (head.find("\r\nconnection: close\r\n") != std::string::npos)
        return false;
    const std::size_t field = head.find("\r\ncontent-length:");
    if (field == std::string::npos)
        return false;
    const std::size_t length = std::strtoul(head.c_str() + field + 17, nullptr, 10);
    return headOnly || raw.size() >= headEnd + 4 + length;
}

// Splits a reply into status, headers and body.
inline THttpReply ParseHttpReply(std::string raw)
{
    THttpReply reply;
    reply.Raw = std::move(raw);
    const std::size_t headEnd = reply.Raw.find("\r\n\r\n");
    if (headEnd == std::string::npos || reply.Raw.compare(0, 9, "HTTP/1.1 ") != 0)
        return reply;
    reply.Status = std::atoi(reply.Raw.c_str() + 9);
    std::size_t pos = reply.Raw.find("\r\n") + 2;
    while (pos < headEnd) {
        const std::size_t end = reply.Raw.find("\r\n", pos);
        const std::string line = reply.Raw.substr(pos, end - pos);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char &c : name)
                c = char(tolower(static_cast<unsigned char>(c)));
            std::size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ')
                ++valueStart;
            reply.Headers.emplace(name, line.substr(valueStart));
        }
        pos = end + 2;
    }
    reply.Body = reply.Raw.substr(headEnd + 4);
    return reply;
}

// One connection for several requests, as a browser keeps it.
class THttpSession
{
public:
    explicit THttpSession(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~THttpSession() { close(m_fd); }
    THttpSession(const THttpSession &) = delete;
    THttpSession &operator=(const THttpSession &) = delete;

    bool Connected() const { return m_connected; }
    bool Send(const std::string &data)
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }
    // The next reply: up to its announced length, or up to the server's close.
    // Bytes past it (the next pipelined reply) are kept for the next call.
    THttpReply Receive(bool headOnly = false, int timeoutMs = kPatienceMs)
    {
        while (!HttpReplyComplete(m_pending, headOnly) && Fill(timeoutMs)) {
        }
        std::size_t length = m_pending.size();
        const std::size_t headEnd = m_pending.find("\r\n\r\n");
        if (HttpReplyComplete(m_pending, headOnly)) {
            length = headEnd + 4;
            if (!headOnly) {
                std::string head = m_pending.substr(0, headEnd + 2);
                for (char &c : head)
                    c = char(tolower(static_cast<unsigned char>(c)));
                length += std::strtoul(head.c_str() + head.find("\r\ncontent-length:") + 17, nullptr, 10);
            }
        }
        THttpReply reply = ParseHttpReply(m_pending.substr(0, length));
        reply.Reset = m_reset;
        m_pending.erase(0, length);
        return reply;
    }
    // Whether the server closes the connection within timeoutMs with nothing more sent.
    bool ClosedByServer(int timeoutMs)
    {
        const std::size_t before = m_pending.size();
        return !Fill(timeoutMs) && m_closed && m_pending.size() == before;
    }

private:
    bool Fill(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (m_closed || poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_closed = true;
            m_reset = n < 0 && errno == ECONNRESET;
            return false;
        }
        m_pending.append(buffer, std::size_t(n));
        return true;
    }

    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    bool m_reset = false;
    std::string m_pending;
};

inline THttpReply SendRawHttp(int port, const std::string &request, int timeoutMs = kPatienceMs)
{
    THttpSession session(port);
    if (!session.Connected())
        return THttpReply();
    session.Send(request); // a refusal may come before the whole request is taken
    return session.Receive(request.compare(0, 5, "HEAD ") == 0, timeoutMs);
}

// A request with the usual lines; extra holds further header lines, each ending in CRLF.
inline std::string HttpRequestText(const std::string &method, const std::string &target, int port,
                                   const std::string &extra = std::string(), const std::string &body = std::string())
{
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra;
    if (!body.empty() || method == "POST")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

inline THttpReply HttpGet(int port, const std::string &target, const std::string &extra = std::string())
{
    return SendRawHttp(port, HttpRequestText("GET", target, port, extra));
}
