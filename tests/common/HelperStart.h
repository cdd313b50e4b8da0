#pragma once
// Starting a program a test needs beside it (an X server, an FTP server, the
// PHP interpreter, the program itself). On a crowded machine a first start
// can fail for reasons of the moment, so a failed start is tried once more;
// when the second try fails too, the output of the test (or benchmark) says
// why, in the words of the helper itself: what it wrote to its error output
// and how it ended. The caller's own check then fails.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <sys/wait.h>

// `attempt` starts the helper and returns an empty string, or why it did not
// start (and leaves nothing of it running). True once the helper runs.
inline bool StartHelper(const std::string &what, const std::function<std::string()> &attempt)
{
    const std::string first = attempt();
    if (first.empty())
        return true;
    const std::string second = attempt();
    if (second.empty())
        return true;
    std::fprintf(stderr, "%s did not start, twice.\n-- first try: %s\n-- second try: %s\n", what.c_str(), first.c_str(),
                 second.c_str());
    return false;
}

// How a child process ended, from its wait status.
inline std::string DescribeWaitStatus(int status)
{
    if (WIFEXITED(status))
        return "it exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "it was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "wait status " + std::to_string(status);
}
