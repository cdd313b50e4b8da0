#include "text/VeBackgroundRead.h"

#include "text/VeEditStringList.h"
#include "text/VeError.h"

#include <new>

namespace {

// Ends a cancelled read between two pieces.
struct TReadCancelled {
};

} // namespace

TVeBackgroundRead::TVeBackgroundRead(const QString &fileName) : fFileName(fileName)
{
    fThread = std::thread([this] { Run(); });
}

TVeBackgroundRead::~TVeBackgroundRead()
{
    Cancel();
    if (fThread.joinable())
        fThread.join();
}

void TVeBackgroundRead::SetDone(std::function<void()> done)
{
    {
        const std::lock_guard<std::mutex> lock(fDoneLock);
        if (!fFinished.load(std::memory_order_acquire)) {
            fDone = std::move(done);
            return;
        }
    }
    if (done)
        done();
}

void TVeBackgroundRead::Run()
{
    try {
        fResult = ReadTextFile(TVeEditStringList::NewTextLoad, fFileName, [this](qint64 done, qint64 total) {
            if (fCancel.load(std::memory_order_relaxed))
                throw TReadCancelled();
            if (total > 0)
                fPercent.store(int(done * 100 / total), std::memory_order_relaxed);
        });
        fPercent.store(100, std::memory_order_relaxed);
    } catch (const TReadCancelled &) {
        fResult = TVeTextRead();
        fError = std::make_exception_ptr(EReadError(QStringLiteral("The reading was cancelled")));
    } catch (const std::bad_alloc &) {
        fResult = TVeTextRead();
        fError = std::make_exception_ptr(EReadError(QStringLiteral("Not enough memory")));
    } catch (...) {
        fResult = TVeTextRead();
        fError = std::current_exception();
    }
    std::function<void()> done;
    {
        const std::lock_guard<std::mutex> lock(fDoneLock);
        fFinished.store(true, std::memory_order_release);
        done = std::move(fDone);
    }
    if (done)
        done();
}

TVeTextRead TVeBackgroundRead::Take()
{
    if (fThread.joinable())
        fThread.join();
    if (fError)
        std::rethrow_exception(fError);
    return std::move(fResult);
}
