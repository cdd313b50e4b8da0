// A small program that the platform tests start as a separate process.
//
//   serve [files...]        start; as the first instance print "first" and
//                           print each hand-over ("files: a|b" or "front")
//                           until ended; after a hand-over print "handed-over"
//   once [files...]         start and print "first" or "handed-over", then end
//                           as the first instance, a line "end" on its input
//                           ends its serving (it prints "ending" and holds on
//                           to the lock), a line "quit" ends it; a start that
//                           waited for an ending instance that did not end in
//                           time prints "still-ending"
//   hold-mute               take the lock and listen, but never answer
//   crash-segv <log>        install the crash handlers and access bad memory
//   crash-terminate <log>   install them and let an exception escape
//   crash-stuck <log>       as crash-segv, while another thread holds the
//                           loader's list of modules, which the readable
//                           stack needs: the watchdog (1 s) ends the process
//
// The environment's XDG_RUNTIME_DIR says where instances meet;
// VANTORA_HELPER_TIMEOUTS="connect,acknowledge[,end]" shortens the waits.
#include "platform/CrashLog.h"
#include "platform/ExceptionTracker.h"
#include "platform/SingleInstance.h"
#include "platform/VeError.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <link.h>
#include <unistd.h>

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
    if (timeouts.size() >= 2)
        instance.SetTimeouts(timeouts[0].toInt(), timeouts[1].toInt());
    if (timeouts.size() == 3)
        instance.SetEndTimeout(timeouts[2].toInt());
    instance.OnFilesReceived = [](const QStringList &received) {
        Say(received.isEmpty() ? QStringLiteral("front") : QStringLiteral("files: ") + received.join(u'|'));
    };
    const TSingleInstance::TStartResult result = instance.Start(files, QDir::currentPath());
    if (result != TSingleInstance::srFirstInstance) {
        Say(result == TSingleInstance::srHandedOver ? QStringLiteral("handed-over") : QStringLiteral("still-ending"));
        return 0;
    }
    Say(instance.IsServing() ? QStringLiteral("first") : QStringLiteral("first-alone"));
    if (!stay)
        return 0;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t n = ::read(0, line, sizeof line - 1);
        const QByteArray command = n > 0 ? QByteArray(line, n).trimmed() : QByteArray("quit");
        if (command == "end") {
            instance.EndServing();
            Say(QStringLiteral("ending"));
        } else if (command == "quit") {
            input.setEnabled(false);
            app.quit();
        }
    });
    return app.exec();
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
