#pragma once
// A TCP port for a server a test starts at a port of its choosing. Tests run
// side by side: a port the kernel hands out for binding to port 0 comes from
// the range it also takes the local ports of outgoing connections from, so
// another test's client can hold it by the time the server binds. This one is
// drawn at random from below that range and below the ports the tests'
// servers start counting up from (18080 and above), where only a server that
// asked for the very same number could take it; it is free when drawn.

#include <cstdint>
#include <random>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline int UnusedPort()
{
    static std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<int> range(10000, 17999);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = range(draw);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}
