#pragma once
// A program run directly from an argument vector (never through a shell) in a
// process group of its own, with its standard input, output and error on pipes
// of ours. One thread drives a run: it feeds the input and collects both outputs
// in a poll loop that ends at a deadline, then reaps the process. At the
// deadline, or when the output passes its cap, the whole process group is killed
// and the wait for it is bounded.
//
// The child gets exactly the given environment and only descriptors 0, 1 and 2;
// every pipe end of ours is close-on-exec, so concurrent runs never inherit each
// other's pipes or the server's sockets.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

class TChildProcessList;

class TChildProcess
{
public:
    using TClock = std::chrono::steady_clock;
    using TDeadline = TClock::time_point;

    enum class EChildEnd {
        ceRunning,     // not finished yet (or never started)
        ceExited,      // ended by itself; ExitCode() holds its status
        ceSignalled,   // ended by a signal that we did not send; TermSignal() holds it
        ceTimedOut,    // the deadline passed: the group was killed
        ceOutputLimit, // standard output passed OutputLimit: the group was killed
        ceKilled,      // killed from outside through its TChildProcessList
        ceStartFailed, // could not be started; StartError() says why
    };

    TChildProcess();
    ~TChildProcess(); // a child still running is killed with its group and reaped
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    // Set before Start.
    std::string Program;                  // path of the executable, not looked up in PATH
    std::vector<std::string> Arguments;   // argv[1..]; argv[0] is Program
    std::vector<std::string> Environment; // "NAME=value" entries: the child's whole environment
    std::string WorkingDirectory;         // empty: ours
    std::size_t OutputLimit = std::numeric_limits<std::size_t>::max();
    std::size_t ErrorLimit = std::numeric_limits<std::size_t>::max(); // further error output is dropped
    std::chrono::milliseconds KillWait{2000}; // how long to wait for a killed child before leaving it to a reaper
    TChildProcessList *List = nullptr;        // registers the run while it lives
    // When set, standard output goes here block by block instead of into
    // Output() (OutputLimit still counts all of it); returning false ends the
    // run as killed. The time OnOutput takes (passing the output on to a slow
    // receiver, say) is not the child's: the deadlines of WriteInput and
    // Finish move on by it.
    std::function<bool(std::string_view)> OnOutput;

    // Starts the program. False when it could not be started (missing or not
    // executable program, no pipes, or the list no longer accepts runs).
    bool Start();
    const std::string &StartError() const { return m_startError; }

    // Writes data to the child's standard input while collecting its output.
    // False when the run has ended (deadline, output cap, killed). When the
    // child has closed its input, the rest is dropped and the result is true.
    bool WriteInput(std::string_view data, TDeadline deadline);
    void CloseInput();

    // Closes the input, collects the output until the child has closed both
    // output pipes and ended, and reaps it. Returns how the run ended.
    EChildEnd Finish(TDeadline deadline);

    EChildEnd End() const { return m_end; }
    int ExitCode() const { return m_exitCode; }
    int TermSignal() const { return m_termSignal; }
    pid_t Pid() const { return m_pid; }
    const std::string &Output() const { return m_output; }
    std::string TakeOutput() { return std::move(m_output); }
    const std::string &ErrorOutput() const { return m_error; }
    bool ErrorTruncated() const { return m_errorTruncated; }

    static TDeadline DeadlineAfter(std::chrono::milliseconds duration) { return TClock::now() + duration; }

private:
    friend class TChildProcessList;

    bool Pump(TDeadline deadline, std::string_view *input);
    // The deadline moved on by the time spent in OnOutput.
    TDeadline Extended(TDeadline deadline) const;
    void ReadFrom(int &fd, bool isError);
    bool WaitForExit(TDeadline deadline);
    void KillGroup();
    void EndRun(EChildEnd end);
    void Reap(bool afterKill);
    void CloseFd(int &fd);

    pid_t m_pid = -1;
    int m_inFd = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_pidFd = -1;
    bool m_inputBroken = false;
    bool m_exited = false; // the child has ended but is not reaped yet
    bool m_reaped = true;
    std::atomic<bool> m_killedByList{false};
    EChildEnd m_end = EChildEnd::ceRunning;
    int m_exitCode = -1;
    int m_termSignal = 0;
    bool m_errorTruncated = false;
    std::string m_output;
    std::size_t m_outputCount = 0;
    TClock::duration m_handOverTime{0}; // spent in OnOutput
    std::string m_error;
    std::string m_startError;
};

// The runs that one owner (a server) has going, so that it can end all of them
// at once when it stops. A process is listed from its start until just before
// it is reaped, so its process group id cannot have been reused while listed.
class TChildProcessList
{
public:
    // While not accepting, Start fails and the process is not run.
    void SetAccepting(bool accepting);
    bool Accepting() const;
    // Kills the process group of every listed run; their Finish reports ceKilled.
    void KillAll();
    std::size_t Count() const;

private:
    friend class TChildProcess;
    bool Add(TChildProcess *process);
    void Remove(TChildProcess *process);

    mutable std::mutex m_lock;
    std::set<TChildProcess *> m_processes;
    bool m_accepting = true;
};
