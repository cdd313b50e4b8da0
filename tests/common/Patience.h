#pragma once
// Time in tests that must pass on a machine with every core busy.
//
// What should happen soon is waited for on its condition, up to kPatience: a
// test that passes never waits it out, so the cap costs nothing on a quiet
// machine, and it leaves room for one where starting a program takes seconds:
// three minutes, as two suites beside other work (a load of 100 on 8 cores)
// took a minute for a crash report's symbols and for xdg-mime's answer.
// Where a duration is the point of a test, it is compared with one measured in
// the same run (PhpCgiStartTime) or with the time the fault would take (a
// script that sleeps for minutes), never with a fixed figure.

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr std::chrono::milliseconds kPatience{180000};
inline constexpr int kPatienceMs = int(kPatience.count());

// How long the PHP CGI interpreter takes now to start and run an empty script,
// the longest of `runs` starts: what any request to a script costs at least.
inline std::chrono::milliseconds PhpCgiStartTime(const char *phpCgi = "/usr/bin/php-cgi", int runs = 1)
{
    std::chrono::milliseconds longest{0};
    for (int i = 0; i < runs; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char *const argv[] = {const_cast<char *>(phpCgi), const_cast<char *>("-q"), nullptr};
        char *const envp[] = {nullptr};
        const auto started = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const bool spawned = posix_spawn(&pid, phpCgi, &actions, nullptr, argv, envp) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (spawned) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - started));
    }
    return longest;
}
