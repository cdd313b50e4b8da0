#include "text/VeBackgroundRead.h"

#include "text/VeEditStringList.h"
#include "text/VeError.h"
#include "platform/ExistingFile.h"
#include "platform/ThreadKeeper.h"

#include <QFile>

#include <new>
#include <utility>

#include <unistd.h>

namespace {

// Ends a cancelled read between two pieces.
struct TReadCancelled {
};

std::mutex g_holdLock;
std::function<void()> g_hold;

} // namespace

TVeBackgroundRead::TVeBackgroundRead(const QString &fileName)
    : fFileName(fileName), fState(std::make_shared<TState>())
{
    fState->FileName = fileName;
    // The file is opened here, before the caller goes on: what it does with
    // the name next (a temporary copy removed, a file renamed) cannot take
    // the file from the read. Anything but a plain file is left to the read,
    // which raises its error through the same door (neither waits for a
    // named pipe's writer).
    const int file = OpenExistingFile(QFile::encodeName(fileName), O_RDONLY, TFileWhose::Anyone, TFileLinks::Follow).Fd;
    fState->File = file;
    fThread = std::thread([state = fState] { Run(*state); });
}

TVeBackgroundRead::TState::~TState()
{
    if (File >= 0)
        ::close(File);
}

namespace {

// A reading thread left to end after its read was dropped.
struct TEndingRead {
    std::thread Thread;
    std::shared_ptr<const void> State;
    const std::atomic<bool> *Finished = nullptr;
    ~TEndingRead()
    {
        if (Thread.joinable())
            Thread.join();
    }
};

} // namespace

TVeBackgroundRead::~TVeBackgroundRead()
{
    Cancel();
    bool finished = false;
    {
        // The done call goes to whoever dropped the read: it is not made now.
        const std::lock_guard<std::mutex> lock(fState->DoneLock);
        finished = fState->Finished.load(std::memory_order_acquire);
        if (!finished)
            fState->Done = nullptr;
    }
    if (!fThread.joinable())
        return;
    if (finished) {
        fThread.join(); // at most ending its done call
        return;
    }
    // A read held up (a slow disk, a pipe with no writer yet) is not waited for.
    auto ending = std::make_unique<TEndingRead>();
    ending->Finished = &fState->Finished;
    ending->State = fState;
    ending->Thread = std::move(fThread);
    TThreadKeeper::Keep(std::move(ending), [](const TEndingRead &read) {
        return read.Finished->load(std::memory_order_acquire);
    });
}

void TVeBackgroundRead::SetDone(std::function<void()> done)
{
    {
        const std::lock_guard<std::mutex> lock(fState->DoneLock);
        if (!fState->Finished.load(std::memory_order_acquire)) {
            fState->Done = std::move(done);
            return;
        }
    }
    if (done)
        done();
}

void TVeBackgroundRead::SetReadHold(std::function<void()> hold)
{
    const std::lock_guard<std::mutex> lock(g_holdLock);
    g_hold = std::move(hold);
}

void TVeBackgroundRead::Run(TState &state)
{
    std::function<void()> hold;
    {
        const std::lock_guard<std::mutex> lock(g_holdLock);
        hold = g_hold;
    }
    if (hold)
        hold();
    try {
        const TVeReadProgress progress = [&state](qint64 done, qint64 total) {
            if (state.Cancel.load(std::memory_order_relaxed))
                throw TReadCancelled();
            if (total > 0)
                state.Percent.store(int(done * 100 / total), std::memory_order_relaxed);
        };
        QFile file;
        if (state.File >= 0 && file.open(std::exchange(state.File, -1), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            state.Result = ReadTextStream(TVeEditStringList::NewTextLoad, file, progress);
        else
            state.Result = ReadTextFile(TVeEditStringList::NewTextLoad, state.FileName, progress);
        state.Percent.store(100, std::memory_order_relaxed);
    } catch (const TReadCancelled &) {
        state.Result = TVeTextRead();
        state.Error = std::make_exception_ptr(EReadError(QStringLiteral("The reading was cancelled")));
    } catch (const std::bad_alloc &) {
        state.Result = TVeTextRead();
        state.Error = std::make_exception_ptr(EReadError(QStringLiteral("Not enough memory")));
    } catch (...) {
        state.Result = TVeTextRead();
        state.Error = std::current_exception();
    }
    std::function<void()> done;
    {
        const std::lock_guard<std::mutex> lock(state.DoneLock);
        state.Finished.store(true, std::memory_order_release);
        done = std::move(state.Done);
    }
    if (done)
        done();
}

TVeTextRead TVeBackgroundRead::Take()
{
    if (fThread.joinable())
        fThread.join();
    if (fState->Error)
        std::rethrow_exception(fState->Error);
    return std::move(fState->Result);
}
