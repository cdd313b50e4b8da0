/*
 * Runs a program through posix_spawn with its standard streams on non-blocking pipes, driven from
 * one thread. Start spawns it into its own process group and registers it with an optional
 * TChildProcessList. WriteInput and Finish both go through Pump, a poll loop that writes input and
 * hands readable pipes to ReadFrom; Finish then waits for exit and reaps. Most code changes m_end
 * only while it is still ceRunning, so the first cause that ends a run is the one reported. The
 * list only sets m_killedByList and sends SIGKILL under its mutex; the driving thread notices the
 * flag on its next poll slice.
 */
#include "platform/ChildProcess.h"

#include "platform/VeAssert.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// While waiting for output we wake at least this often, to notice a kill from
// another thread even when an escaped descendant keeps a pipe open.
constexpr int kPollSliceMs = 100;
// Size of ReadFrom's stack buffer. A read that fills it is taken as a sign that more may be
// waiting, so ReadFrom reads again instead of going back to poll.
constexpr std::size_t kReadBlock = 64 * 1024;

// Keeps the result within [0, cap] so it fits poll's int timeout. For example, 250 ms left with
// cap 100 gives 100, and a deadline already past gives 0.
int MillisecondsUntil(TChildProcess::TDeadline deadline, int cap)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TChildProcess::TClock::now());
    // Round up so that a poll does not return just before the deadline and spin.
    const long long ms = left.count() + 1;
    return int(std::clamp<long long>(ms, 0, cap));
}

// With O_NONBLOCK a read or write on a pipe end returns EAGAIN instead of stalling the poll loop.
// If F_GETFL fails, the descriptor is left as it was.
void SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// write() on a pipe whose reader has gone raises SIGPIPE in the writing thread.
// Keep it blocked for the call and swallow the one we caused, so that neither the
// process's disposition nor a signal pending from elsewhere changes.
ssize_t WriteWithoutSigPipe(int fd, const char *data, std::size_t length)
{
    sigset_t pipeSet, oldSet, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // While SIGPIPE is blocked, one raised by the write stays pending on this thread instead of
    // being delivered.
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    sigpending(&pending);
    // Remembering whether SIGPIPE was already pending tells ours apart from one that arrived
    // earlier. Only when none was pending is a pending one consumed afterwards.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = write(fd, data, length);
    // errno is saved at once because sigtimedwait and pthread_sigmask below may change it. It is
    // restored before returning, so callers see the write's error.
    const int error = errno;
    if (written < 0 && error == EPIPE && !wasPending) {
        const timespec zero{0, 0};
        // A zero timeout makes sigtimedwait take the pending SIGPIPE without blocking; it is
        // retried only when interrupted.
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    // The caller's mask comes back only after the generated SIGPIPE has been consumed, so
    // unblocking cannot deliver it.
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = error;
    return written;
}

// Holds the two ends of a pipe, -1 when not open. pipe2 fills read and then write through &read,
// so these two fields must stay adjacent and in this order. Both ends get O_CLOEXEC.
struct TPipe {
    int read = -1;
    int write = -1;
    bool Open() { return pipe2(&read, O_CLOEXEC) == 0; }
    void Close()
    {
        if (read >= 0)
            close(read);
        if (write >= 0)
            close(write);
        read = write = -1;
    }
};

// Builds the null-terminated char* array that posix_spawn takes. The pointers point into strings,
// so strings must stay alive and unchanged while the result is in use.
std::vector<char *> PointerVector(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

TChildProcess::TChildProcess() = default;

// An unfinished run is marked ceKilled unless another end was already recorded. Its group is then
// killed and reaped within KillWait, and Reap also removes it from List before the object goes
// away.
TChildProcess::~TChildProcess()
{
    if (m_pid > 0 && !m_reaped) {
        if (m_end == EChildEnd::ceRunning)
            m_end = EChildEnd::ceKilled;
        KillGroup();
        Reap(true);
    }
    // Closing happens on every path. After Finish the three pipe descriptors are already -1, and
    // CloseFd skips them.
    CloseFd(m_inFd);
    CloseFd(m_outFd);
    CloseFd(m_errFd);
    CloseFd(m_pidFd);
}

// Setting fd to -1 makes a second close harmless, and -1 doubles as "closed" in Pump's checks.
void TChildProcess::CloseFd(int &fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

bool TChildProcess::Start()
{
    // A TChildProcess is single-use: Start may be called once, before any end has been recorded.
    VE_ASSERT(m_pid == -1 && m_end == EChildEnd::ceRunning);
    auto fail = [this](const std::string &why) {
        m_startError = why;
        m_end = EChildEnd::ceStartFailed;
        return false;
    };
    // Checked before any pipe is created. Add below checks again under the list's lock, because
    // accepting may be turned off in between.
    if (List && !List->Accepting())
        return fail(std::strerror(ECANCELED));

    TPipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) {
        // errno is saved before the Close calls, so the reported reason is the one from pipe2.
        const int error = errno;
        in.Close();
        out.Close();
        err.Close();
        return fail(std::strerror(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on 0, 1 and 2; everything above them is closed.
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    // Closing descriptors from 3 upward in the child means that even descriptors opened elsewhere
    // without O_CLOEXEC are not inherited.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!WorkingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, WorkingDirectory.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // SETSIGMASK with an empty set unblocks every signal in the child. SETSIGDEF resets the listed
    // signals to their default action, so a mask or ignored disposition of the parent is not
    // passed on.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0); // a group of its own, led by the child
    sigset_t signalSet;
    sigemptyset(&signalSet);
    // The set is copied while still empty. The same variable is then filled with the signals to
    // reset to default.
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGTSTP,
                       SIGTTIN, SIGTTOU})
        sigaddset(&signalSet, signal);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);

    std::vector<std::string> argumentStrings;
    argumentStrings.reserve(Arguments.size() + 1);
    argumentStrings.push_back(Program);
    argumentStrings.insert(argumentStrings.end(), Arguments.begin(), Arguments.end());
    // The environment is copied because PointerVector needs mutable strings, and Environment
    // itself stays as it was set.
    std::vector<std::string> environmentStrings = Environment;
    std::vector<char *> argv = PointerVector(argumentStrings);
    std::vector<char *> envp = PointerVector(environmentStrings);

    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, which is why rc goes to
    // strerror.
    const int rc = posix_spawn(&pid, Program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends are closed in the parent whatever the outcome. Without this, end-of-file on
    // the output pipes would never come, and a child closing its input would not produce EPIPE
    // here.
    close(in.read);
    close(out.write);
    close(err.write);
    if (rc != 0) {
        close(in.write);
        close(out.read);
        close(err.read);
        return fail(std::strerror(rc));
    }

    m_pid = pid;
    // m_reaped starts out true, so the destructor leaves a never-started object alone. From here
    // on the child must be reaped.
    m_reaped = false;
    m_inFd = in.write;
    m_outFd = out.read;
    m_errFd = err.read;
    SetNonBlocking(m_inFd);
    SetNonBlocking(m_outFd);
    SetNonBlocking(m_errFd);
    // Through syscall(): glibc 2.36 declares pidfd_open without C linkage. -1 on old
    // kernels, where waiting polls instead.
    m_pidFd = int(syscall(SYS_pidfd_open, pid, 0));

    // Registration comes after spawning, so a list that stopped accepting meanwhile gets the fresh
    // child killed and reaped at once. m_end is ceKilled only while Reap runs, so Reap records no
    // end of its own, and is then replaced by ceStartFailed.
    if (List && !List->Add(this)) {
        m_end = EChildEnd::ceKilled;
        KillGroup();
        Reap(true);
        m_end = EChildEnd::ceStartFailed;
        m_startError = std::strerror(ECANCELED);
        return false;
    }
    return true;
}

// Errors from kill are ignored, such as ESRCH when the group is already gone.
void TChildProcess::KillGroup()
{
    // The leader is not reaped yet, so its id still names this group.
    if (m_pid > 0 && !m_reaped) {
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL); // in case it left its group
    }
}

// A cause is recorded only if none is yet, but the group is killed every time, so repeated calls
// are harmless.
void TChildProcess::EndRun(EChildEnd end)
{
    if (m_end == EChildEnd::ceRunning)
        m_end = end;
    KillGroup();
}

// Drains a non-blocking pipe until it would block, hits end-of-file or returns less than a full
// block. End-of-file and any error other than EINTR or EAGAIN close fd, which drops it from Pump's
// poll set. Error output beyond ErrorLimit is dropped and flagged but never ends the run. Standard
// output beyond OutputLimit ends the run as ceOutputLimit after what still fits is passed on.
void TChildProcess::ReadFrom(int &fd, bool isError)
{
    char buffer[kReadBlock];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                CloseFd(fd);
            return;
        }
        if (n == 0) {
            CloseFd(fd);
            return;
        }
        const std::size_t count = std::size_t(n);
        if (isError) {
            // With ErrorLimit 100 and 90 bytes held, room is 10, so a 30-byte read appends 10 and
            // sets m_errorTruncated. The min keeps room at 0 rather than wrapping if m_error
            // already holds more.
            const std::size_t room = ErrorLimit - std::min(ErrorLimit, m_error.size());
            m_error.append(buffer, std::min(room, count));
            if (count > room)
                m_errorTruncated = true;
        } else {
            // m_outputCount counts bytes taken whether they are kept in m_output or handed to
            // OnOutput, so the limit covers both ways.
            const std::size_t room = OutputLimit - std::min(OutputLimit, m_outputCount);
            const std::size_t taken = std::min(room, count);
            m_outputCount += taken;
            if (!OnOutput) {
                m_output.append(buffer, taken);
            } else if (taken > 0) {
                // The time spent in the callback is summed so that Extended can push the deadlines
                // back by it.
                const TClock::time_point begun = TClock::now();
                const bool taking = OnOutput(std::string_view(buffer, taken));
                m_handOverTime += TClock::now() - begun;
                if (!taking) {
                    EndRun(EChildEnd::ceKilled);
                    CloseFd(fd);
                    return;
                }
            }
            // With room 10 and a 30-byte read, the 10 bytes are delivered first and then the run
            // ends.
            if (count > room) {
                EndRun(EChildEnd::ceOutputLimit);
                CloseFd(fd);
                return;
            }
        }
        // A short read means nothing more was there at that moment, so control goes back to Pump's
        // poll.
        if (count < sizeof buffer)
            return;
    }
}

// With input, returns true once all of it is written or the input pipe is closed. With input null,
// returns true once both output pipes are closed. Returns false when the run has ended, on a kill
// through the list, at the deadline (moved on by OnOutput time) or when poll fails. Each poll
// waits at most kPollSliceMs, so m_killedByList is seen within that time.
bool TChildProcess::Pump(TDeadline deadline, std::string_view *input)
{
    for (;;) {
        if (m_end != EChildEnd::ceRunning)
            return false;
        if (m_killedByList) {
            EndRun(EChildEnd::ceKilled);
            return false;
        }
        if (input && (input->empty() || m_inFd < 0)) {
            *input = {}; // a closed input drops the rest
            return true;
        }
        if (!input && m_outFd < 0 && m_errFd < 0)
            return true;
        // Recomputed on every pass because m_handOverTime grows as output is handed over.
        const TDeadline due = Extended(deadline);
        const int timeout = MillisecondsUntil(due, kPollSliceMs);
        if (timeout == 0 && TClock::now() >= due) {
            EndRun(EChildEnd::ceTimedOut);
            return false;
        }

        // Only open descriptors are polled, packed into fds. The indices say which slot holds
        // which pipe, -1 for none.
        pollfd fds[3];
        int count = 0;
        int inIndex = -1, outIndex = -1, errIndex = -1;
        if (input) {
            inIndex = count;
            fds[count++] = {m_inFd, POLLOUT, 0};
        }
        if (m_outFd >= 0) {
            outIndex = count;
            fds[count++] = {m_outFd, POLLIN, 0};
        }
        if (m_errFd >= 0) {
            errIndex = count;
            fds[count++] = {m_errFd, POLLIN, 0};
        }
        const int ready = poll(fds, nfds_t(count), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            EndRun(EChildEnd::ceKilled);
            return false;
        }
        // A poll that times out just loops, so the kill flag and the deadline are checked again.
        if (ready == 0)
            continue;
        // revents also reports POLLHUP and POLLERR, so a closed pipe leads into ReadFrom too,
        // whose read then sees end-of-file or the error and closes it.
        if (outIndex >= 0 && fds[outIndex].revents)
            ReadFrom(m_outFd, false);
        if (errIndex >= 0 && fds[errIndex].revents)
            ReadFrom(m_errFd, true);
        // Output is read before input is written, and the write is skipped if reading ended the
        // run. A non-blocking write may take only part of the input; the rest stays in *input for
        // the next pass.
        if (inIndex >= 0 && fds[inIndex].revents && m_end == EChildEnd::ceRunning) {
            const ssize_t written = WriteWithoutSigPipe(m_inFd, input->data(), input->size());
            if (written > 0) {
                input->remove_prefix(std::size_t(written));
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                m_inputBroken = true; // EPIPE: the child does not read its input
                CloseFd(m_inFd);
            }
        }
    }
}

// Adds m_handOverTime but stops at the clock's maximum, so a far-off deadline such as
// TDeadline::max() does not overflow.
TChildProcess::TDeadline TChildProcess::Extended(TDeadline deadline) const
{
    return deadline > TDeadline::max() - m_handOverTime ? TDeadline::max() : deadline + m_handOverTime;
}

bool TChildProcess::WriteInput(std::string_view data, TDeadline deadline)
{
    // Returns false before a successful Start. data is a local view, so how much was left
    // unwritten is not passed back to the caller.
    if (m_pid < 0)
        return false;
    return Pump(deadline, &data);
}

void TChildProcess::CloseInput()
{
    // Closing the write end gives the child end-of-file on its standard input.
    CloseFd(m_inFd);
}

// WNOWAIT leaves the child a zombie, so its pid cannot be reused and KillGroup stays valid until
// Reap collects the status. Between checks it waits on the pidfd, which becomes readable when the
// child ends, or, without a pidfd, sleeps at most 5 ms. Returns false when the deadline comes
// first.
bool TChildProcess::WaitForExit(TDeadline deadline)
{
    if (m_exited)
        return true;
    for (;;) {
        siginfo_t info{};
        const int rc = waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
        // info is zeroed, and with WNOHANG si_pid stays 0 while the child is still running, hence
        // the comparison.
        if (rc == 0 && info.si_pid == m_pid) {
            m_exited = true;
            return true;
        }
        if (rc < 0 && errno == ECHILD) {
            // Reaped behind our back (SIGCHLD ignored): it has ended all the same.
            m_exited = true;
            return true;
        }
        if (rc < 0 && errno == EINTR)
            continue;
        const int timeout = MillisecondsUntil(deadline, kPollSliceMs);
        if (timeout == 0 && TClock::now() >= deadline)
            return false;
        if (m_pidFd >= 0) {
            pollfd fd{m_pidFd, POLLIN, 0};
            // The result of poll is not needed, because the loop asks waitid again.
            poll(&fd, 1, timeout);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout, 5)));
        }
    }
}

// Removal from List comes before waitpid, so KillAll, which signals by pid, never reaches a pid
// that has been freed for reuse.
void TChildProcess::Reap(bool afterKill)
{
    if (m_reaped)
        return;
    // Only after a kill is the child given KillWait to disappear. Otherwise the caller has already
    // seen it exit.
    if (afterKill)
        WaitForExit(TClock::now() + KillWait);
    if (List)
        List->Remove(this);
    if (m_exited) {
        int status = 0;
        pid_t rc;
        do {
            rc = waitpid(m_pid, &status, 0);
        } while (rc < 0 && errno == EINTR);
        // The exit code or signal is stored, but an end already recorded (timeout, output cap,
        // kill) is kept. A signal after KillAll counts as ceKilled, not ceSignalled.
        if (rc == m_pid && WIFEXITED(status)) {
            m_exitCode = WEXITSTATUS(status);
            if (m_end == EChildEnd::ceRunning)
                m_end = EChildEnd::ceExited;
        } else if (rc == m_pid && WIFSIGNALED(status)) {
            m_termSignal = WTERMSIG(status);
            if (m_end == EChildEnd::ceRunning)
                m_end = m_killedByList ? EChildEnd::ceKilled : EChildEnd::ceSignalled;
        } else if (m_end == EChildEnd::ceRunning) {
            m_end = EChildEnd::ceExited; // status lost to someone else's wait
        }
    } else {
        // Killed but not gone within KillWait (stuck in the kernel): a detached
        // thread reaps it whenever it ends, so no zombie stays behind.
        const pid_t pid = m_pid;
        // pid is captured by value because the thread can outlive this object.
        std::thread([pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    // m_reaped is set on both paths, so KillGroup never signals this pid again.
    m_reaped = true;
    CloseFd(m_pidFd);
}

TChildProcess::EChildEnd TChildProcess::Finish(TDeadline deadline)
{
    // Input is closed first, so a child that reads to end-of-file can finish. Calls after reaping
    // just return the recorded end.
    CloseInput();
    if (m_pid < 0 || m_reaped)
        return m_end;
    if (m_end == EChildEnd::ceRunning)
        Pump(deadline, nullptr);
    // Pump can return true with both pipes closed while the child still runs, so exit is awaited
    // separately with the remaining extended deadline. A child still alive then is killed as timed
    // out, or as killed if the list flagged it.
    if (m_end == EChildEnd::ceRunning && !WaitForExit(Extended(deadline)))
        EndRun(m_killedByList ? EChildEnd::ceKilled : EChildEnd::ceTimedOut);
    // The list may have killed the child after the last poll; the flag makes such a run ceKilled
    // even if it ended before the kill.
    if (m_end == EChildEnd::ceRunning && m_killedByList)
        m_end = EChildEnd::ceKilled;
    // afterKill is true only when an end was recorded. Otherwise WaitForExit has already returned
    // true, and Reap fills m_end from the status.
    Reap(m_end != EChildEnd::ceRunning);
    CloseFd(m_outFd);
    CloseFd(m_errFd);
    return m_end;
}

void TChildProcessList::SetAccepting(bool accepting)
{
    std::lock_guard lock(m_lock);
    m_accepting = accepting;
}

bool TChildProcessList::Accepting() const
{
    std::lock_guard lock(m_lock);
    return m_accepting;
}

// Holding the lock means none of the listed runs can be removed and reaped while it signals them.
// The flag is atomic because each driving thread reads it without the lock.
void TChildProcessList::KillAll()
{
    std::lock_guard lock(m_lock);
    for (TChildProcess *process : m_processes) {
        process->m_killedByList = true;
        kill(-process->m_pid, SIGKILL);
        kill(process->m_pid, SIGKILL);
    }
}

std::size_t TChildProcessList::Count() const
{
    std::lock_guard lock(m_lock);
    return m_processes.size();
}

// Checking m_accepting and inserting under one lock means SetAccepting(false) followed by KillAll
// misses no run: a Start is either refused or listed before KillAll runs.
bool TChildProcessList::Add(TChildProcess *process)
{
    std::lock_guard lock(m_lock);
    if (!m_accepting)
        return false;
    m_processes.insert(process);
    return true;
}

// Erasing a pointer that is not listed does nothing.
void TChildProcessList::Remove(TChildProcess *process)
{
    std::lock_guard lock(m_lock);
    m_processes.erase(process);
}
