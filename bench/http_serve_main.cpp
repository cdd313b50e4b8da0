// Runs the built-in HTTP server on a folder until SIGINT or SIGTERM, for load
// tests from outside (bench/http_server_bench.sh).
//   http_serve ROOT [PORT [PHP-CGI]]
// Prints "port N" once it listens.

#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [PORT [PHP-CGI]]\n", argv[0]);
        return 2;
    }
    // Blocked here, so every server thread inherits the mask and sigwait gets them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int port = argc > 2 ? std::atoi(argv[2]) : kDefaultServerPort;
    const QString cgi = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("/usr/bin/php-cgi");

    THttpModule module(QDir(root).filePath(QStringLiteral(".no-data")));
    module.OnLog = [](const std::string &message) { std::fprintf(stderr, "%s\n", message.c_str()); };
    module.SettingsSource = [&] {
        return TServerSettings{root, QString::fromLatin1(kDefaultIndexFiles), cgi,
                               QString::fromLatin1(kDefaultPhpFilter), QString()};
    };
    module.SetDefaultPort(port);
    if (!module.ActivateServer(true))
        return 1;
    std::printf("port %d\n", module.DefaultPort());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stop, &signal);
    module.ActivateServer(false);
    return 0;
}
