// Records the stack of each throw while exception tracking is on, by standing
// in for the C++ runtime's throw routine and passing on to it.
#include "platform/ExceptionTracker.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <ctime>

#include <dlfcn.h>

namespace {

std::atomic<bool> g_tracking{false};

constexpr int kRecords = 4;
constexpr int kMaxFrames = 96;

struct TThrowRecord {
    const void *Object = nullptr;
    int Count = 0;
    timespec Time{};
    const void *Frames[kMaxFrames];
};

thread_local TThrowRecord t_records[kRecords];
thread_local int t_next = 0;

__attribute__((noinline)) void Record(void *object)
{
    TThrowRecord &record = t_records[t_next];
    t_next = (t_next + 1) % kRecords;
    record.Object = object;
    ::clock_gettime(CLOCK_REALTIME, &record.Time);
    // Leave out this function and the throw routine.
    const std::size_t count = boost::stacktrace::safe_dump_to(2, record.Frames, sizeof(record.Frames));
    record.Count = int(count);
}

using TThrowFunction = void (*)(void *, void *, void (*)(void *));

} // namespace

extern "C" [[noreturn]] void __cxa_throw(void *object, void *type, void (*destructor)(void *))
{
    static const auto next = reinterpret_cast<TThrowFunction>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    if (g_tracking.load(std::memory_order_relaxed)) {
        Record(object);
    } else {
        // An earlier exception at the same address must not lend its stack.
        for (TThrowRecord &record : t_records)
            if (record.Object == object)
                record.Object = nullptr;
    }
    next(object, type, destructor);
    __builtin_unreachable();
}

void StartExceptionTracking()
{
    g_tracking = true;
}

void StopExceptionTracking()
{
    g_tracking = false;
}

bool IsExceptionTrackingActive()
{
    return g_tracking;
}

std::optional<TStackTrace> ThrownStack(const void *exceptionObject)
{
    if (!exceptionObject)
        return std::nullopt;
    // Newest first: an address may have served an earlier exception too.
    for (int back = 1; back <= kRecords; ++back) {
        const TThrowRecord &record = t_records[(t_next - back + kRecords) % kRecords];
        if (record.Object != exceptionObject)
            continue;
        TStackTrace stack;
        stack.Time = QDateTime::fromMSecsSinceEpoch(qint64(record.Time.tv_sec) * 1000 + record.Time.tv_nsec / 1000000);
        for (int i = 0; i < record.Count; ++i)
            stack.Frames.push_back(record.Frames[i]);
        return stack;
    }
    return std::nullopt;
}
