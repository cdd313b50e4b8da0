// A later start handing a file over to the first instance: connect to its
// socket, send the name, wait for the acknowledgement. The first instance
// runs on a thread of its own, as a separate program would.

#include "platform/SingleInstance.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <future>

namespace {

void EnsureApplication()
{
    // The lock file names the program; without an application object a lock
    // of this process would look like another program's.
    static int argc = 1;
    static char name[] = "platform_single_instance_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

void BM_HandOverOneFile(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    std::atomic<int> received{0};
    std::promise<bool> ready;
    QEventLoop *loop = nullptr;
    QThread *server = QThread::create([&] {
        TSingleInstance first;
        first.OnFilesReceived = [&](const QStringList &files) { received += int(files.size()); };
        const bool serving = first.Start({}, QStringLiteral("/")) == TSingleInstance::srFirstInstance && first.IsServing();
        QEventLoop events;
        loop = &events;
        ready.set_value(serving);
        events.exec();
    });
    server->start();
    if (!ready.get_future().get()) {
        state.SkipWithError("the first instance does not serve");
    } else {
        const QStringList files = {QStringLiteral("/srv/www/index.php")};
        for (auto _ : state) {
            TSingleInstance later;
            if (later.Start(files, QStringLiteral("/")) != TSingleInstance::srHandedOver) {
                state.SkipWithError("hand-over failed");
                break;
            }
        }
        state.SetItemsProcessed(state.iterations());
        state.counters["received"] = received.load();
    }
    QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    server->wait();
    delete server;
}
BENCHMARK(BM_HandOverOneFile)->Unit(benchmark::kMicrosecond);

} // namespace
