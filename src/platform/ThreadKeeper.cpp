#include "platform/ThreadKeeper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <vector>

namespace {

// How often what is kept is looked at while the event loop runs.
constexpr int kLookMs = 15;

struct TKept {
    std::shared_ptr<void> Object;
    std::function<bool()> Ended;
};

struct TKeeperState {
    std::mutex Mutex;
    std::vector<TKept> Kept;
    QPointer<QTimer> Timer;
    bool EndRegistered = false;

    // Waits for everything kept and drops it.
    void EndAll()
    {
        for (;;) {
            std::vector<TKept> kept;
            {
                const std::lock_guard<std::mutex> lock(Mutex);
                kept.swap(Kept);
            }
            if (kept.empty())
                return;
            // Each destructor waits for its own threads, which were asked to stop.
            kept.clear();
        }
    }
    ~TKeeperState() { EndAll(); }
};

TKeeperState &KeeperState()
{
    static TKeeperState state;
    return state;
}

void EndAtQuit() { TThreadKeeper::EndAll(); }

// Looks at what is kept from the application's event loop, as long as
// anything is; the last look happens as the application object goes.
void LookFromEventLoop(TKeeperState &state)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    if (!state.EndRegistered) {
        qAddPostRoutine(EndAtQuit);
        state.EndRegistered = true;
    }
    if (!state.Timer) {
        // A child of the application, so it goes with it.
        state.Timer = new QTimer(application);
        state.Timer->setInterval(kLookMs);
        QObject::connect(state.Timer, &QTimer::timeout, state.Timer, [] {
            if (TThreadKeeper::DropEnded() == 0 && KeeperState().Timer)
                KeeperState().Timer->stop();
        });
    }
    if (!state.Timer->isActive())
        state.Timer->start();
}

} // namespace

void TThreadKeeper::KeepErased(std::shared_ptr<void> object, std::function<bool()> ended)
{
    DropEnded();
    TKeeperState &state = KeeperState();
    {
        const std::lock_guard<std::mutex> lock(state.Mutex);
        state.Kept.push_back({std::move(object), std::move(ended)});
    }
    LookFromEventLoop(state);
}

int TThreadKeeper::DropEnded()
{
    TKeeperState &state = KeeperState();
    std::vector<TKept> ended;
    int left = 0;
    {
        const std::lock_guard<std::mutex> lock(state.Mutex);
        for (std::size_t i = 0; i < state.Kept.size();) {
            if (state.Kept[i].Ended()) {
                ended.push_back(std::move(state.Kept[i]));
                state.Kept.erase(state.Kept.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        left = int(state.Kept.size());
    }
    // Destroyed outside the lock: a destructor may hand over another object.
    ended.clear();
    return left;
}

int TThreadKeeper::Kept()
{
    TKeeperState &state = KeeperState();
    const std::lock_guard<std::mutex> lock(state.Mutex);
    return int(state.Kept.size());
}

void TThreadKeeper::EndAll()
{
    KeeperState().EndAll();
}
