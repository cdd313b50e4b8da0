// A request body as the connection reads it, whatever the pieces the client's
// bytes arrive in.

#include "http/HttpConnection.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace httpconnection_test {

namespace {

struct TBodyRead {
    bool Complete = false;
    int Status = 0;
    std::string Body;
};

// The connection has already received first (the bytes that came with the
// head); rest waits in the socket, so the first read of the body ends exactly
// where first does.
TBodyRead ReadChunked(const std::string &first, const std::string &rest)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return {};
    if (!rest.empty()) {
        EXPECT_EQ(write(fds[1], rest.data(), rest.size()), ssize_t(rest.size()));
    }
    shutdown(fds[1], SHUT_WR); // a frame that never ends fails at once instead of waiting
    THttpServerLimits limits;
    limits.ReadTimeOut = 600000; // the bytes are all there: no wait is the subject here
    limits.BodyTimeOut = 600000;
    THttpRequestHead head;
    head.Method = "POST";
    head.Target = "/input.php";
    head.Version = "HTTP/1.1";
    head.Headers = {{"Host", "127.0.0.1"}, {"Transfer-Encoding", "chunked"}};
    TBodyRead result;
    {
        THttpConnection connection(fds[0], first, limits);
        EXPECT_EQ(connection.PrepareBody(head), 0);
        result.Complete = connection.ReadBody([&result](const char *data, std::size_t length) {
            result.Body.append(data, length);
            return true;
        });
        result.Status = connection.BodyStatus();
    }
    close(fds[0]);
    close(fds[1]);
    return result;
}

} // namespace

// A read may end anywhere in the frame, between the CR and the LF after a
// chunk's data too: the body is the same.
TEST(HttpConnection, ChunkedBodySplitAtEveryByte)
{
    const std::string frame = "5\r\nxxxxx\r\n0\r\n\r\n";
    for (std::size_t split = 0; split <= frame.size(); ++split) {
        const TBodyRead read = ReadChunked(frame.substr(0, split), frame.substr(split));
        EXPECT_TRUE(read.Complete) << "split after " << split;
        EXPECT_EQ(read.Status, 0) << "split after " << split;
        EXPECT_EQ(read.Body, "xxxxx") << "split after " << split;
    }
}

// What does not close a chunk's data with CR LF stays a bad request, however it is split.
TEST(HttpConnection, MalformedChunkEndIsRefusedAtEverySplit)
{
    for (const std::string frame : {"5\r\nxxxxx\rX0\r\n\r\n", "5\r\nxxxxx\r\r\n0\r\n\r\n", "5\r\nxxxxxy\r\n0\r\n\r\n",
                                    "5\r\nxxxxx\r"}) {
        for (std::size_t split = 0; split <= frame.size(); ++split) {
            const TBodyRead read = ReadChunked(frame.substr(0, split), frame.substr(split));
            EXPECT_FALSE(read.Complete) << frame << " split after " << split;
            EXPECT_EQ(read.Status, 400) << frame << " split after " << split;
        }
    }
}

} // namespace httpconnection_test
