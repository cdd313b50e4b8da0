#pragma once
// Runs a check in a child process that may hang (an open that waits for good
// on a named pipe) and returns what it reported: empty when all was well,
// else what went wrong. A child still running after the limit is killed and
// reported stuck, so that the fault fails the test instead of holding it.

#include "common/Patience.h"

#include <QString>

#include <chrono>
#include <csignal>
#include <exception>
#include <functional>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

inline QString ChildWithin(const std::function<QString()> &check, std::chrono::milliseconds limit = kPatience)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("no child");
    if (pid == 0) {
        ::close(pipeFds[0]);
        QString report;
        try {
            report = check();
        } catch (const std::exception &error) {
            report = QStringLiteral("raised: ") + QString::fromUtf8(error.what());
        }
        const QByteArray bytes = report.toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], bytes.constData(), size_t(bytes.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QByteArray report;
    bool stuck = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stuck = true;
            break;
        }
        pollfd wait{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            stuck = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the child ended
        report.append(buffer, n);
    }
    ::close(pipeFds[0]);
    if (stuck)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stuck)
        return QStringLiteral("stuck: still running after %1 s, killed").arg(limit.count() / 1000);
    if (WIFSIGNALED(status))
        return QStringLiteral("child ended by signal %1").arg(WTERMSIG(status));
    return QString::fromUtf8(report);
}
