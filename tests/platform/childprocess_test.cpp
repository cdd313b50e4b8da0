/*
 * Exercises TChildProcess by running sh scripts and small programs. Start launches the child,
 * WriteInput feeds its standard input within a deadline, and Finish waits until exit, deadline,
 * kill or output cap; then End, ExitCode, Output and ErrorOutput report the run. The tests cover
 * an exact environment, literal arguments, descriptor inheritance, heavy two-way traffic, killing
 * the whole group on timeout, output limits, and a TChildProcessList that kills runs from another
 * thread and can refuse new ones. Two helpers read /proc to see whether a process has ended or a
 * thread sleeps.
 */
#include "platform/ChildProcess.h"

#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace childprocess_test {

using namespace std::chrono_literals;
using EChildEnd = TChildProcess::EChildEnd;

namespace {

TChildProcess::TDeadline Soon(std::chrono::milliseconds ms = kPatience)
{
    // Each call measures its deadline from the moment it is made, so a deadline taken before a
    // slow step doesn't shorten the next one.
    return TChildProcess::DeadlineAfter(ms);
}

void Shell(TChildProcess &child, const std::string &script)
{
    // The bare PATH keeps the test's own environment out of the child; a caller may still replace
    // Environment afterwards.
    child.Program = "/bin/sh";
    child.Arguments = {"-c", script};
    child.Environment = {"PATH=/usr/bin:/bin"};
}

// True once the process no longer runs (gone, or a zombie waiting for its reaper).
bool ProcessEnded(pid_t pid)
{
    // Polls for up to kPatience. If kill with signal 0 fails with ESRCH, the pid is gone;
    // otherwise the state letter in /proc/<pid>/stat decides.
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < deadline;) {
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state letter follows the command name's closing parenthesis and one space; searching
        // from the right copes with a ')' inside the name.
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// True while the thread of this process sleeps (waits for something).
bool ThreadSleeps(pid_t thread)
{
    // One sample, no polling; 'S' is an interruptible sleep, which a thread shows while it is
    // blocked waiting.
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

} // namespace

TEST(ChildProcess, PipesExitCodeAndExactEnvironment)
{
    TChildProcess child;
    // HOME prints empty between the bars because the Environment set below replaces the whole
    // environment, not just adds to it.
    Shell(child, "cat; echo oops >&2; printf '%s|' \"$A\" \"$B\" \"$HOME\"; exit 3");
    child.Environment = {"A=1", "B=two words"};
    ASSERT_TRUE(child.Start()) << child.StartError();
    EXPECT_EQ(getpgid(child.Pid()), child.Pid()); // leads a group of its own
    ASSERT_TRUE(child.WriteInput("hello ", Soon()));
    EXPECT_EQ(child.Finish(Soon()), EChildEnd::ceExited);
    EXPECT_EQ(child.ExitCode(), 3);
    EXPECT_EQ(child.Output(), "hello 1|two words||"); // nothing of our environment leaks in
    EXPECT_EQ(child.ErrorOutput(), "oops\n");
}

TEST(ChildProcess, ArgumentsAndPathReachTheProgramLiterally)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A program whose path and arguments would do harm if a shell ever saw them.
    const QString program = dir.filePath("my tool; touch pwned & $(touch pwned2) `touch pwned3`.sh");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TChildProcess child;
    child.Program = program.toStdString();
    // The empty last argument must still arrive as an argument of its own, printed as [].
    child.Arguments = {"a b", "$HOME", "; rm -rf x", "\"q\"", ""};
    child.WorkingDirectory = dir.path().toStdString();
    ASSERT_TRUE(child.Start()) << child.StartError();
    EXPECT_EQ(child.Finish(Soon()), EChildEnd::ceExited);
    EXPECT_EQ(child.Output(), "[a b][$HOME][; rm -rf x][\"q\"][]");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // nothing touched
}

TEST(ChildProcess, MissingProgramFailsToStart)
{
    // Covers a file that does not exist and a directory. Finish after a failed start gives the
    // same ceStartFailed.
    for (const char *program : {"/nonexistent/php-cgi", "/tmp"}) {
        TChildProcess child;
        child.Program = program;
        EXPECT_FALSE(child.Start()) << program;
        EXPECT_FALSE(child.StartError().empty());
        EXPECT_EQ(child.End(), EChildEnd::ceStartFailed);
        EXPECT_EQ(child.Finish(Soon()), EChildEnd::ceStartFailed);
    }
}

TEST(ChildProcess, LargeInputAndOutputFlowTogether)
{
    // More than both pipe buffers in each direction: only a loop that reads
    // while it writes gets through.
    std::string input(4 << 20, '\0');
    // A repeating alphabet, so a lost or reordered chunk changes the content and not just the
    // size.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = char('a' + i % 26);
    TChildProcess child;
    Shell(child, "cat");
    ASSERT_TRUE(child.Start());
    ASSERT_TRUE(child.WriteInput(input, Soon()));
    EXPECT_EQ(child.Finish(Soon()), EChildEnd::ceExited);
    EXPECT_EQ(child.Output().size(), input.size());
    EXPECT_TRUE(child.Output() == input);
}

TEST(ChildProcess, ChildThatIgnoresItsInputDoesNotHurtUs)
{
    TChildProcess child;
    // The shell closes its standard input before reading, so every write fails, yet WriteInput
    // must still return true and the output must arrive.
    Shell(child, "exec 0<&-; echo done");
    ASSERT_TRUE(child.Start());
    EXPECT_TRUE(child.WriteInput(std::string(1 << 20, 'x'), Soon())); // EPIPE, no SIGPIPE death
    EXPECT_EQ(child.Finish(Soon()), EChildEnd::ceExited);
    EXPECT_EQ(child.Output(), "done\n");
}

TEST(ChildProcess, OnlyStandardDescriptorsAreInherited)
{
    const int leaky = open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaky, 3);
    TChildProcess child;
    // $$ is the shell's pid, so the check looks at the child's own descriptor table for the leaky
    // number.
    Shell(child, "if [ -e /proc/$$/fd/" + std::to_string(leaky) + " ]; then echo leaked; else echo closed; fi");
    ASSERT_TRUE(child.Start());
    EXPECT_EQ(child.Finish(Soon()), EChildEnd::ceExited);
    // Closed only after Finish, so the descriptor stays open for as long as the child could
    // inherit it.
    close(leaky);
    EXPECT_EQ(child.Output(), "closed\n");
}

TEST(ChildProcess, TimeOutKillsTheWholeGroup)
{
    // The background sleep keeps the output pipe open, so only the deadline
    // ends the run; both sleep for longer than the test waits. The deadline
    // is set once the grandchild runs: the shell names it in a file after it
    // has written it to its output.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string named = folder.filePath(QStringLiteral("grandchild")).toStdString();
    TChildProcess child;
    // The pid goes to a .part name and is then renamed, so the reader below never sees a partly
    // written number.
    Shell(child, "sleep 600 & echo $!; echo $! >'" + named + ".part'; mv '" + named + ".part' '" + named + "'; sleep 600");
    ASSERT_TRUE(child.Start());
    std::string line;
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         line.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms))
        std::getline(std::ifstream(named), line);
    ASSERT_FALSE(line.empty()) << "the shell did not start its background sleep";
    const auto started = TChildProcess::TClock::now();
    // 300 ms is far shorter than either sleep. ceTimedOut must come well within kPatience. The
    // shell and its background sleep must both have ended, as the child leads a group of its own.
    EXPECT_EQ(child.Finish(Soon(300ms)), EChildEnd::ceTimedOut);
    EXPECT_LT(TChildProcess::TClock::now() - started, kPatience);
    const pid_t grandchild = pid_t(std::stol(line));
    EXPECT_TRUE(ProcessEnded(child.Pid()));
    EXPECT_TRUE(ProcessEnded(grandchild));
}

TEST(ChildProcess, OutputCapEndsTheRunButErrorCapOnlyTrims)
{
    TChildProcess flood;
    Shell(flood, "yes");
    // The output cap ends the run with exactly 100000 bytes kept. The error cap only trims: the
    // child runs to its end and ErrorTruncated reports the loss.
    flood.OutputLimit = 100000;
    ASSERT_TRUE(flood.Start());
    EXPECT_EQ(flood.Finish(Soon()), EChildEnd::ceOutputLimit);
    EXPECT_EQ(flood.Output().size(), 100000u);
    EXPECT_TRUE(ProcessEnded(flood.Pid()));

    TChildProcess noisy;
    Shell(noisy, "head -c 200000 /dev/zero >&2; echo ok");
    noisy.ErrorLimit = 1000;
    ASSERT_TRUE(noisy.Start());
    EXPECT_EQ(noisy.Finish(Soon()), EChildEnd::ceExited);
    EXPECT_EQ(noisy.Output(), "ok\n");
    EXPECT_EQ(noisy.ErrorOutput().size(), 1000u);
    EXPECT_TRUE(noisy.ErrorTruncated());
}

TEST(ChildProcess, ListKillsRunsFromAnotherThreadAndRefusesNewOnes)
{
    TChildProcessList list;
    TChildProcess child;
    Shell(child, "sleep 600");
    child.List = &list;
    ASSERT_TRUE(child.Start());
    EXPECT_EQ(list.Count(), 1u);
    // The kill comes while the run is waited for: once the waiting thread sleeps.
    const pid_t waiter = gettid();
    std::thread killer([&] {
        for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
             !ThreadSleeps(waiter) && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(1ms);
        // While accepting is off, Start with this list fails, as late shows below, until it is
        // turned back on.
        list.SetAccepting(false);
        list.KillAll();
    });
    const auto started = TChildProcess::TClock::now();
    // The deadline is twice kPatience, yet the run must end as ceKilled in under kPatience, so
    // only the kill can have ended it; the list then holds no runs.
    EXPECT_EQ(child.Finish(Soon(2 * kPatience)), EChildEnd::ceKilled);
    killer.join();
    EXPECT_LT(TChildProcess::TClock::now() - started, kPatience);
    EXPECT_EQ(list.Count(), 0u);

    TChildProcess late;
    Shell(late, "echo hi");
    late.List = &list;
    EXPECT_FALSE(late.Start());
    EXPECT_EQ(late.End(), EChildEnd::ceStartFailed);
    list.SetAccepting(true);
    TChildProcess again;
    Shell(again, "echo hi");
    again.List = &list;
    ASSERT_TRUE(again.Start());
    EXPECT_EQ(again.Finish(Soon()), EChildEnd::ceExited);
}

TEST(ChildProcess, DestructorEndsARunningChild)
{
    pid_t pid;
    {
        TChildProcess child;
        Shell(child, "sleep 600");
        ASSERT_TRUE(child.Start());
        pid = child.Pid();
    }
    EXPECT_TRUE(ProcessEnded(pid));
    // waitpid returning -1 shows no child with this pid is left to wait for: the destructor both
    // ended it and reaped it.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1); // already reaped
}

} // namespace childprocess_test
