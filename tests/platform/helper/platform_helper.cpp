// A small program that the platform tests start as a separate process.
//
//   serve [files...]        start; as the first instance print "first" and
//                           print each hand-over ("files: a|b" or "front")
//                           until ended; after a hand-over print "handed-over"
//   once [files...]         start and print "first" or "handed-over", then end
//   hold-mute               take the lock and listen, but never answer
//   crash-segv <log>        install the crash handlers and access bad memory
//   crash-terminate <log>   install them and let an exception escape
//   crash-stuck <log>       as crash-segv, while another thread holds the
//                           loader's list of modules, which the readable
//                           stack needs: the watchdog (1 s) ends the process
//
// The environment's XDG_RUNTIME_DIR says where instances meet;
// VANTORA_HELPER_TIMEOUTS="connect,acknowledge" shortens the waits.
#include "platform/CrashLog.h"
#include "platform/ExceptionTracker.h"
#include "platform/SingleInstance.h"
#include "platform/VeError.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <link.h>

namespace {

void Say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

int Instance(QCoreApplication &app, const QStringList &files, bool stay)
{
    TSingleInstance instance;
    const QStringList timeouts = qEnvironmentVariable("VANTORA_HELPER_TIMEOUTS").split(u',', Qt::SkipEmptyParts);
    if (timeouts.size() == 2)
        instance.SetTimeouts(timeouts[0].toInt(), timeouts[1].toInt());
    instance.OnFilesReceived = [](const QStringList &received) {
        Say(received.isEmpty() ? QStringLiteral("front") : QStringLiteral("files: ") + received.join(u'|'));
    };
    if (instance.Start(files, QDir::currentPath()) == TSingleInstance::srHandedOver) {
        Say(QStringLiteral("handed-over"));
        return 0;
    }
    Say(instance.IsServing() ? QStringLiteral("first") : QStringLiteral("first-alone"));
    return stay ? app.exec() : 0;
}

int HoldMute(QCoreApplication &app)
{
    TSingleInstance names;
    QLockFile lock(names.LockFilePath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 2;
    QLocalServer::removeServer(names.SocketPath());
    QLocalServer server;
    if (!server.listen(names.SocketPath()))
        return 3;
    QList<QLocalSocket *> kept;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *socket = server.nextPendingConnection())
            kept.append(socket);
    });
    Say(QStringLiteral("holding"));
    return app.exec();
}

} // namespace

// Named outside an anonymous namespace, as most of the program's functions
// are: the crash log names them even in a stripped copy of the program.
namespace helper {

__attribute__((noinline)) void CrashHere(std::uintptr_t address)
{
    *reinterpret_cast<volatile int *>(address) = 1;
}

__attribute__((noinline)) void ThrowOutOfHere()
{
    throw EVeError(QStringLiteral("nobody catches this"));
}

void EscapeFrom() noexcept
{
    ThrowOutOfHere();
}

// Holds the loader's module list from another thread, for good.
void BlockTheModuleList()
{
    static std::mutex mutex;
    static std::condition_variable inside;
    static bool holding = false;
    std::thread([] {
        ::dl_iterate_phdr(
            [](dl_phdr_info *, size_t, void *) -> int {
                {
                    std::lock_guard lock(mutex);
                    holding = true;
                }
                inside.notify_all();
                for (;;)
                    ::pause();
            },
            nullptr);
    }).detach();
    std::unique_lock lock(mutex);
    inside.wait(lock, [] { return holding; });
}

} // namespace helper

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 1;
    const QString mode = args.takeFirst();
    if (mode == u"serve")
        return Instance(app, args, true);
    if (mode == u"once")
        return Instance(app, args, false);
    if (mode == u"hold-mute")
        return HoldMute(app);
    if ((mode == u"crash-segv" || mode == u"crash-terminate" || mode == u"crash-stuck") && args.size() == 1) {
        StartExceptionTracking();
        InstallCrashHandlers(args[0], QStringLiteral("Vantora 2010"), mode == u"crash-stuck" ? 1 : kCrashWatchdogSeconds);
        static volatile std::uintptr_t bad = 16;
        if (mode == u"crash-stuck")
            helper::BlockTheModuleList();
        if (mode != u"crash-terminate")
            helper::CrashHere(bad);
        else
            helper::EscapeFrom();
        return 0;
    }
    return 1;
}
