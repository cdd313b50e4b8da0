#pragma once
// A raw HTTP/1.1 client for the server tests: sends exactly the bytes given
// (so that malformed and hostile targets reach the server unchanged) and reads
// the reply until the server closes the connection, or until a reply of
// announced length is complete on a connection the server keeps open.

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

inline THttpReply SendRawHttp(int port, const std::string &request, int timeoutMs = 15000)
{
    THttpReply reply;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return reply;
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += std::size_t(n);
    }
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.Raw.append(buffer, std::size_t(n));
        if (HttpReplyComplete(reply.Raw, request.compare(0, 5, "HEAD ") == 0))
            break;
    }
    close(fd);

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
