// How long stopping the built-in server takes with 8 slow clients connected:
// four trickling a request head one line at a time, four in the middle of a
// script that takes 30 s. Reported as the time of the stop itself.

#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens a blocking TCP connection to the server on the loopback address; the caller owns the
// returned descriptor and closes it after the stop.
int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    return fd;
}

void SendText(int fd, const std::string &text)
{
    // MSG_NOSIGNAL makes a send to a peer that already closed return an error instead of raising
    // SIGPIPE, which would end the process; the byte count is ignored.
    [[maybe_unused]] const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

void BM_StopWithSlowClients(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile script(dir.filePath("sleep.php"));
    script.open(QIODevice::WriteOnly);
    // The script sends 70000 spaces and flushes before its 30 s sleep, so a client sees output
    // while php-cgi is still running.
    script.write("<?php echo str_repeat(' ', 70000); flush(); sleep(30);\n");
    script.close();
    THttpModule module(dir.path());
    module.OnLog = [](const std::string &) {};
    module.SettingsSource = [&] {
        return TServerSettings{dir.path(), QString::fromLatin1(kDefaultIndexFiles), QStringLiteral("/usr/bin/php-cgi"),
                               QString::fromLatin1(kDefaultPhpFilter), QString()};
    };
    module.SetDefaultPort(19900);
    for (auto _ : state) {
        // Setup runs with timing paused, so only the stop below is measured.
        state.PauseTiming();
        if (!module.ActivateServer(true)) {
            state.SkipWithError("no port");
            return;
        }
        const int port = module.DefaultPort();
        std::vector<int> clients;
        // Clients 0 to 3 send a complete request head, ending in the blank line, so sleep.php
        // starts for each.
        for (int i = 0; i < 4; ++i) {
            clients.push_back(Connect(port));
            SendText(clients.back(), "GET /sleep.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
        }
        // Clients 4 to 7 send only the request line, leaving the server waiting for the rest of
        // the head.
        for (int i = 0; i < 4; ++i) {
            clients.push_back(Connect(port));
            SendText(clients.back(), "GET /sleep.php HTTP/1.1\r\n");
        }
        // The scripts are running once their first output has arrived.
        for (int i = 0; i < 4; ++i) {
            pollfd p{clients[std::size_t(i)], POLLIN, 0};
            // Waits up to 10 s per script client; the result is not checked.
            poll(&p, 1, 10000);
        }
        // One more header line each keeps these heads unfinished.
        for (int i = 4; i < 8; ++i)
            SendText(clients[std::size_t(i)], "X-Slow: 1\r\n");
        state.ResumeTiming();

        // The only timed step.
        module.ActivateServer(false);

        state.PauseTiming();
        // Closed untimed, so the next iteration starts with no clients.
        for (int fd : clients)
            close(fd);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Real time, since the stop waits on other threads and processes.
BENCHMARK(BM_StopWithSlowClients)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
