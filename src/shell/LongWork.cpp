#include "shell/LongWork.h"

#include "controls/UnansweredDialogs.h"
#include "text/VeSavePulse.h"

#include <QCoreApplication>
#include <QPointer>

#include <deque>
#include <utility>

namespace {

struct TArrival {
    QPointer<QObject> Context;
    std::function<void()> Action;
};

int g_depth = 0;
bool g_cancelled = false;
bool g_closingDialogs = false;
bool g_flushPosted = false;
std::deque<TArrival> g_waiting;

void Flush()
{
    // Each arrival in the order it came; one that starts long work of its
    // own (a hand-over that asks, a signal's end that saves) leaves the rest
    // for that work's end.
    while (g_depth == 0 && !g_waiting.empty()) {
        TArrival arrival = std::move(g_waiting.front());
        g_waiting.pop_front();
        if (arrival.Context)
            arrival.Action();
    }
}

// The arrivals run from the event loop, not from the end of the work, whose
// callers may still hold what they act on.
void PostFlush()
{
    if (g_flushPosted || !QCoreApplication::instance())
        return;
    g_flushPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            g_flushPosted = false;
            Flush();
        },
        Qt::QueuedConnection);
}

} // namespace

TLongWork::TLongWork() { ++g_depth; }

TLongWork::~TLongWork()
{
    if (--g_depth > 0)
        return;
    g_cancelled = false;
    if (std::exchange(g_closingDialogs, false))
        StopClosingDialogs();
    if (!g_waiting.empty())
        PostFlush();
}

bool TLongWork::Running() { return g_depth > 0; }

void TLongWork::WhenDone(QObject *context, std::function<void()> action)
{
    if (g_depth == 0 && g_waiting.empty()) {
        action();
        return;
    }
    g_waiting.push_back({context, std::move(action)});
    if (g_depth == 0)
        PostFlush();
}

void TLongWork::Cancel()
{
    if (g_depth == 0)
        return;
    g_cancelled = true;
    if (!g_closingDialogs) {
        g_closingDialogs = true;
        CloseDialogsUnanswered();
    }
}

bool TLongWork::Cancelled() { return g_cancelled; }

TLongWorkPulse::TLongWorkPulse()
    : m_pulse(std::make_unique<TVeSavePulse>(
          [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }))
{
}

TLongWorkPulse::~TLongWorkPulse() = default;
