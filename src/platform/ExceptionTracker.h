#pragma once
// Exception tracking: what the exception report needs to know about an
// exception and about the program's threads.
//
// - While tracking is on, each throw records the throwing thread's stack; the
//   handler that catches the exception on that thread finds it again
//   (DescribeCurrentException).
// - Threads that run through RunTrackedThread (or hold a TTrackedThreadScope)
//   are listed with a description and a name; their current stacks can be
//   taken for the report (TrackedThreadStacks). An exception that escapes such
//   a thread's body goes to the thread-exception handler instead of ending
//   the program.

#include "platform/StackTrace.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

// The system's identifier of the calling thread, and of the main thread.
qint64 CurrentThreadId();
qint64 MainThreadId();

void StartExceptionTracking();
void StopExceptionTracking();
bool IsExceptionTrackingActive();

// The stack recorded when the object was thrown on the calling thread, while
// it is among the last few throws of that thread.
std::optional<TStackTrace> ThrownStack(const void *exceptionObject);

struct TExceptionInfo {
    QString ClassName;                // the type of the thrown object
    QString Message;                  // its message; for no exception object, the class name
    bool IsException = true;          // derived from std::exception
    qint64 ThreadId = 0;              // the thread it was caught on
    QString ThreadDescription;        // empty unless caught at a tracked thread's entry
    const void *Address = nullptr;    // where it was thrown, when known
    std::optional<TStackTrace> Stack; // the stack at the throw, when recorded
    std::exception_ptr Exception;
};

// Describes the exception being handled; call it inside a catch block.
TExceptionInfo DescribeCurrentException();

struct TTrackedThread {
    qint64 Id = 0;
    QString Description;
    QString Name;
};

// Lists the calling thread while it exists, and gives it a stack of its own
// for fatal-signal handling.
class TTrackedThreadScope
{
public:
    TTrackedThreadScope(const QString &description, const QString &name);
    ~TTrackedThreadScope();
    TTrackedThreadScope(const TTrackedThreadScope &) = delete;
    TTrackedThreadScope &operator=(const TTrackedThreadScope &) = delete;

private:
    void *m_alternateStack = nullptr;
};

std::vector<TTrackedThread> TrackedThreads();

// The current stacks of the tracked threads other than the calling one; a
// thread that does not answer within the time is left out.
std::vector<std::pair<TTrackedThread, TStackTrace>> TrackedThreadStacks(int timeoutMilliseconds = 500);

using TThreadExceptionHandler = std::function<void(const TExceptionInfo &info)>;
// Installs the handler for exceptions that escape tracked threads and returns
// the one it replaces. Without one they are written to the error output.
TThreadExceptionHandler SetThreadExceptionHandler(TThreadExceptionHandler handler);

// Runs the body as a tracked thread; an exception that escapes it is handed
// to the thread-exception handler, called on this thread.
void RunTrackedThread(const QString &description, const QString &name, const std::function<void()> &body);

// Gives the calling thread a stack of its own for signal handlers (so that a
// stack overflow can still be reported). Returns the memory to free with
// ReleaseAlternateSignalStack, or null.
void *InstallAlternateSignalStack();
void ReleaseAlternateSignalStack(void *stack);
