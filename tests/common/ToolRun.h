#pragma once
// A tool a test runs to its end for what it prints (php-cli's tokenizer, its
// lint, a stand-in terminal). A run that could not start, was ended by a
// signal or outlived the patience is a fault of the moment on a crowded
// machine, not the tool's answer: it is tried once more, and when that fails
// too the test's output says why (HelperStart.h). An exit with any status is
// the tool's answer and is returned as it is.

#include "HelperStart.h"
#include "Patience.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TToolRun {
    bool Ended = false; // ran to its end (any exit status)
    int ExitCode = -1;
    QByteArray Output; // with the error output when the channels are merged
    QByteArray Errors;
};

inline TToolRun RunToolToEnd(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                             QProcess::ProcessChannelMode channels = QProcess::SeparateChannels,
                             const QString &workingFolder = {})
{
    TToolRun run;
    StartHelper(program.toStdString(), [&]() -> std::string {
        QProcess process;
        process.setProcessChannelMode(channels);
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        process.start(program, arguments);
        if (!process.waitForStarted(kPatienceMs))
            return "it could not be run: " + process.errorString().toStdString();
        process.write(input);
        process.closeWriteChannel();
        const bool finished = process.waitForFinished(kPatienceMs);
        if (!finished) {
            process.kill();
            process.waitForFinished(kPatienceMs);
        }
        run.Output = process.readAllStandardOutput();
        run.Errors = process.readAllStandardError();
        if (finished && process.exitStatus() == QProcess::NormalExit) {
            run.Ended = true;
            run.ExitCode = process.exitCode();
            return {};
        }
        return std::string(finished ? "it crashed" : "it did not end within " + std::to_string(kPatienceMs / 1000) + " s") +
               "; its error output: " + (run.Errors.isEmpty() ? std::string("(none)") : run.Errors.toStdString());
    });
    return run;
}
