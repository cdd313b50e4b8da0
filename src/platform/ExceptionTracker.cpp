/*
 * Keeps a list of tracked threads, keyed by the system's thread id and holding each one's pthread
 * handle, guarded by a mutex. It describes a caught exception by rethrowing it to read its message
 * and by looking up the stack recorded at the throw. Another thread's stack is taken by signalling
 * it: the requester sets the target id and sends a real-time signal, and the target's handler
 * dumps its frames into a shared buffer and posts a semaphore. Only one request runs at a time.
 * TTrackedThreadScope adds a thread to the list and gives it an alternate signal stack, and
 * RunTrackedThread wraps a body in such a scope and passes an escaping exception to the installed
 * handler.
 */
#include "platform/ExceptionTracker.h"

#include "platform/VeError.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <QHash>

#include <cxxabi.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

// When demangling fails (non-zero status, null result), the raw name is kept; std::free accepts
// the null it then gets.
QString Demangle(const char *name)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && demangled ? demangled : name);
    std::free(demangled);
    return result;
}

// The thrown object behind an exception pointer: the one pointer that the
// C++ runtime keeps in it.
const void *ObjectOf(const std::exception_ptr &exception)
{
    // The copy reads the exception_ptr's bytes as one pointer; the assertion stops the build where
    // the type is wider than that.
    static_assert(sizeof(std::exception_ptr) == sizeof(void *));
    const void *object = nullptr;
    std::memcpy(&object, &exception, sizeof(object));
    return object;
}

struct TThreadEntry {
    TTrackedThread Info;
    pthread_t Handle;
};

std::mutex g_threadsMutex;
QHash<qint64, TThreadEntry> g_threads;

std::mutex g_handlerMutex;
TThreadExceptionHandler g_threadHandler;

// One stack request at a time: the tracked thread answers in a signal handler.
const int kStackSignal = SIGRTMIN + 7;
std::mutex g_requestMutex;
// 0 means no request, a positive id means that thread was asked, and the negated id means that
// thread has claimed it. Compare-exchanges here and in the requester decide whether an answer or a
// timeout wins.
std::atomic<qint64> g_requestTarget{0};
// Written only by the claiming handler and read by the requester only after the semaphore is
// posted.
const void *g_requestFrames[128];
std::atomic<int> g_requestCount{0};
sem_t g_requestDone;

// Runs in the target thread's signal handler; errno is saved and restored so the interrupted code
// sees its own value.
void AnswerStackRequest(int)
{
    const int savedErrno = errno;
    const qint64 self = qint64(::gettid());
    qint64 expected = self;
    // Claims the request, so that the requester waits for this answer.
    if (g_requestTarget.compare_exchange_strong(expected, -self)) {
        // The size is given in bytes and the return is a frame count, so at most 128 frames are
        // kept.
        g_requestCount = int(boost::stacktrace::safe_dump_to(2, g_requestFrames, sizeof(g_requestFrames)));
        ::sem_post(&g_requestDone);
    }
    errno = savedErrno;
}

// The semaphore is initialized before the handler is installed, so no handler can post an
// uninitialized semaphore.
void InstallStackSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::sem_init(&g_requestDone, 0, 0);
        struct sigaction action {
        };
        action.sa_handler = AnswerStackRequest;
        // SA_ONSTACK puts the handler on the thread's alternate stack where one is installed;
        // SA_RESTART resumes the target's interrupted system calls.
        action.sa_flags = SA_RESTART | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kStackSignal, &action, nullptr);
    });
}

constexpr std::size_t kAlternateStackSize = 256 * 1024;

} // namespace

qint64 CurrentThreadId()
{
    return qint64(::gettid());
}

qint64 MainThreadId()
{
    // On Linux the main thread's id equals the process id.
    return qint64(::getpid());
}

TExceptionInfo DescribeCurrentException()
{
    TExceptionInfo info;
    info.Exception = std::current_exception();
    info.ThreadId = CurrentThreadId();
    // Outside a catch block, only the thread id is filled.
    if (!info.Exception)
        return info;
    const std::type_info *type = abi::__cxa_current_exception_type();
    info.ClassName = type ? Demangle(type->name()) : QStringLiteral("unknown");
    try {
        std::rethrow_exception(info.Exception);
    } catch (const EVeError &e) {
        info.Message = e.Message();
    } catch (const std::exception &e) {
        info.Message = QString::fromUtf8(e.what());
    } catch (...) {
        // A thrown object not derived from std::exception or EVeError has no message, so its class
        // name stands in.
        info.IsException = false;
        info.Message = info.ClassName;
    }
    // The stack is found by the thrown object's address among the recent throws of this thread.
    info.Stack = ThrownStack(ObjectOf(info.Exception));
    if (info.Stack && !info.Stack->Frames.empty())
        info.Address = info.Stack->Frames.front();
    return info;
}

void *InstallAlternateSignalStack()
{
    void *memory = std::malloc(kAlternateStackSize);
    if (!memory)
        return nullptr;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        std::free(memory);
        return nullptr;
    }
    return memory;
}

void ReleaseAlternateSignalStack(void *memory)
{
    if (!memory)
        return;
    stack_t stack{};
    // The alternate stack is disabled before its memory is freed, so a later signal does not run
    // on freed memory.
    stack.ss_flags = SS_DISABLE;
    ::sigaltstack(&stack, nullptr);
    std::free(memory);
}

TTrackedThreadScope::TTrackedThreadScope(const QString &description, const QString &name)
{
    InstallStackSignal();
    m_alternateStack = InstallAlternateSignalStack();
    std::lock_guard lock(g_threadsMutex);
    g_threads.insert(CurrentThreadId(),
                     TThreadEntry{TTrackedThread{CurrentThreadId(), description, name}, ::pthread_self()});
}

TTrackedThreadScope::~TTrackedThreadScope()
{
    {
        std::lock_guard lock(g_threadsMutex);
        g_threads.remove(CurrentThreadId());
    }
    ReleaseAlternateSignalStack(m_alternateStack);
}

std::vector<TTrackedThread> TrackedThreads()
{
    std::lock_guard lock(g_threadsMutex);
    std::vector<TTrackedThread> threads;
    for (const TThreadEntry &entry : std::as_const(g_threads))
        threads.push_back(entry.Info);
    return threads;
}

std::vector<std::pair<TTrackedThread, TStackTrace>> TrackedThreadStacks(int timeoutMilliseconds)
{
    InstallStackSignal();
    std::vector<std::pair<TTrackedThread, TStackTrace>> result;
    std::lock_guard requestLock(g_requestMutex);
    // Threads cannot leave the list while it is held, so their handles stay valid.
    std::lock_guard lock(g_threadsMutex);
    const qint64 self = CurrentThreadId();
    for (const TThreadEntry &entry : std::as_const(g_threads)) {
        if (entry.Info.Id == self)
            continue;
        // Drains posts from earlier late answers, so that the wait below counts only this
        // request's answer.
        while (::sem_trywait(&g_requestDone) == 0) {
        }
        g_requestCount = 0;
        // Set before the signal, so the handler finds its own id.
        g_requestTarget = entry.Info.Id;
        if (::pthread_kill(entry.Handle, kStackSignal) != 0) {
            g_requestTarget = 0;
            continue;
        }
        timespec deadline{};
        ::clock_gettime(CLOCK_REALTIME, &deadline);
        // sem_timedwait takes an absolute CLOCK_REALTIME time; for example, 500 ms added to
        // tv_nsec 700000000 gives 1200000000, which is carried to one more second and 200000000.
        deadline.tv_sec += timeoutMilliseconds / 1000;
        deadline.tv_nsec += long(timeoutMilliseconds % 1000) * 1000000;
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000;
        }
        int waited;
        while ((waited = ::sem_timedwait(&g_requestDone, &deadline)) != 0 && errno == EINTR) {
        }
        if (waited != 0) {
            qint64 expected = entry.Info.Id;
            // This succeeds only if the thread never claimed the request.
            if (g_requestTarget.compare_exchange_strong(expected, 0))
                continue; // no answer: a late signal finds no request
            // The thread is answering right now: its answer comes at once.
            while (::sem_wait(&g_requestDone) != 0 && errno == EINTR) {
            }
        }
        // Cleared so that a late signal to this thread finds no request.
        g_requestTarget = 0;
        TStackTrace stack;
        stack.Time = QDateTime::currentDateTime();
        for (int i = 0; i < g_requestCount; ++i)
            stack.Frames.push_back(g_requestFrames[i]);
        result.emplace_back(entry.Info, std::move(stack));
    }
    return result;
}

TThreadExceptionHandler SetThreadExceptionHandler(TThreadExceptionHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    std::swap(g_threadHandler, handler);
    return handler;
}

void RunTrackedThread(const QString &description, const QString &name, const std::function<void()> &body)
{
    const TTrackedThreadScope scope(description, name);
    try {
        body();
    } catch (...) {
        TExceptionInfo info = DescribeCurrentException();
        info.ThreadDescription = description.isEmpty() ? name : description;
        TThreadExceptionHandler handler;
        {
            std::lock_guard lock(g_handlerMutex);
            // The handler is copied under the lock and called outside it, so it may itself call
            // SetThreadExceptionHandler without deadlocking on the mutex.
            handler = g_threadHandler;
        }
        if (handler)
            handler(info);
        else
            std::fprintf(stderr, "Exception in thread %s: %s: %s\n", qPrintable(info.ThreadDescription),
                         qPrintable(info.ClassName), qPrintable(info.Message));
    }
}
