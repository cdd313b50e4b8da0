#include "text/VeBackgroundRead.h"

#include "text/VeEditStringList.h"
#include "text/VeError.h"

#include <QFile>

#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends a cancelled read between two pieces.
struct TReadCancelled {
};

} // namespace

TVeBackgroundRead::TVeBackgroundRead(const QString &fileName) : fFileName(fileName)
{
    // The file is opened here, before the caller goes on: what it does with
    // the name next (a temporary copy removed, a file renamed) cannot take
    // the file from the read. Anything but a plain file is left to the read,
    // which raises its error.
    fFile = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {
    };
    if (fFile >= 0 && (::fstat(fFile, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fFile);
        fFile = -1;
    }
    fThread = std::thread([this] { Run(); });
}

TVeBackgroundRead::~TVeBackgroundRead()
{
    Cancel();
    if (fThread.joinable())
        fThread.join();
    if (fFile >= 0)
        ::close(fFile);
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
        const TVeReadProgress progress = [this](qint64 done, qint64 total) {
            if (fCancel.load(std::memory_order_relaxed))
                throw TReadCancelled();
            if (total > 0)
                fPercent.store(int(done * 100 / total), std::memory_order_relaxed);
        };
        QFile file;
        if (fFile >= 0 && file.open(std::exchange(fFile, -1), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            fResult = ReadTextStream(TVeEditStringList::NewTextLoad, file, progress);
        else
            fResult = ReadTextFile(TVeEditStringList::NewTextLoad, fFileName, progress);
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
