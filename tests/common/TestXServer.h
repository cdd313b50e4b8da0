#pragma once
// What the tests that run the real program share: an X server of their own
// and a tool run to its end.

#include "HelperStart.h"
#include "Patience.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs a tool to its end and returns what it printed (empty when it failed).
inline QByteArray RunTool(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Starts `xvfb` in `server` on a free display and returns its name (":N"),
// empty when the server did not start (tried twice; the test is told why).
// The server picks the display itself and writes its number when it is ready
// for clients. It stays as it is when its last client leaves (as a desktop's
// does): a reset while the next start connects would leave that start without
// a window.
inline QString StartTestXServer(QProcess &server, const QString &xvfb)
{
    QString display;
    StartHelper("The X server (" + xvfb.toStdString() + ")", [&]() -> std::string {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(10000);
        }
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset"),
                            // No auto-repeat: on a loaded machine xdotool may be
                            // paused between a key's press and its release, and
                            // the server would type the key again meanwhile.
                            QStringLiteral("-r")});
        const QDeadlineTimer deadline(kPatience);
        while (!server.canReadLine() && server.state() != QProcess::NotRunning && !deadline.hasExpired())
            server.waitForReadyRead(100);
        const QByteArray number = server.readLine().trimmed();
        if (!number.isEmpty()) {
            display = QStringLiteral(":") + QString::fromLatin1(number);
            return {};
        }
        std::string why;
        if (server.error() == QProcess::FailedToStart) {
            why = "it could not be run: " + server.errorString().toStdString();
        } else if (server.state() == QProcess::NotRunning) {
            why = server.exitStatus() == QProcess::CrashExit
                      ? "it crashed"
                      : "it exited with status " + std::to_string(server.exitCode());
        } else {
            why = "it named no display within " + std::to_string(kPatienceMs / 1000) + " s";
            server.kill();
            server.waitForFinished(10000);
        }
        const QByteArray errors = server.readAllStandardError();
        return why + "; its error output: " + (errors.isEmpty() ? std::string("(none)") : errors.toStdString());
    });
    return display;
}
