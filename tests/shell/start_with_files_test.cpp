// The real program started with files on the command line, on an X server of
// its own, while every core of the machine is busy: the toolkit never warns
// that the application object was made outside the main thread, and the
// question that closing with a changed document asks answers a key (Return
// saves the change and the program ends).

#include "common/TestPaths.h"
#include "common/TestXServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

#include <signal.h>

namespace start_with_files_test {

namespace {

constexpr int kStarts = 20;
const QByteArray kText = "<?php echo 'start';\n";

class StartWithFilesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        s_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (s_xvfb.isEmpty() || s_xdotool.isEmpty())
            return;
        s_server = new QProcess;
        s_display = StartTestXServer(*s_server, s_xvfb);
        // Every core busy, as on a loaded machine.
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            auto *burner = new QProcess;
            burner->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            s_burners.push_back(burner);
        }
    }

    static void TearDownTestSuite()
    {
        for (QProcess *burner : s_burners) {
            burner->kill();
            burner->waitForFinished(5000);
            delete burner;
        }
        s_burners.clear();
        if (s_server) {
            s_server->terminate();
            if (!s_server->waitForFinished(5000))
                s_server->kill();
            delete s_server;
            s_server = nullptr;
        }
    }

    void SetUp() override
    {
        if (s_xvfb.isEmpty() || s_xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/deps.sh test installs them)";
        ASSERT_FALSE(s_display.isEmpty()) << "the X server did not start (the test's output says why)";
    }

    QProcessEnvironment Environment(const QString &home) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("DISPLAY"), s_display);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        return environment;
    }

    // The program's windows that are on the screen.
    QStringList Windows(qint64 pid, const QProcessEnvironment &environment) const
    {
        const QByteArray found =
            RunTool(s_xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(pid)},
                environment);
        return QString::fromLatin1(found).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits for a window of the program that is not among the known ones.
    QString WaitForNewWindow(QProcess &program, const QStringList &known, const QProcessEnvironment &environment)
    {
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            for (const QString &window : Windows(program.processId(), environment))
                if (!known.contains(window))
                    return window;
            QThread::msleep(100);
        }
        return {};
    }

    // Waits until the window's caption ends with the given text.
    bool WaitForCaption(QProcess &program, const QString &window, const QString &ending,
                        const QProcessEnvironment &environment)
    {
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            const QByteArray caption = RunTool(s_xdotool, {QStringLiteral("getwindowname"), window}, environment);
            if (QString::fromUtf8(caption).trimmed().endsWith(ending))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    void Key(const QString &window, const QString &key, const QProcessEnvironment &environment)
    {
        RunTool(s_xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, environment);
        RunTool(s_xdotool, {QStringLiteral("key"), key}, environment);
    }

    // One start with the given number of files: a key typed into the active
    // document, then an end asked for; the question about the change is
    // answered Yes with Alt+Y (its Return is Cancel, and a letter alone
    // answers nothing).
    void StartAndAnswer(int fileCount, int round)
    {
        SCOPED_TRACE(QStringLiteral("%1 files, start %2").arg(fileCount).arg(round + 1).toStdString());
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList files;
        for (int i = 0; i < fileCount; ++i) {
            files.append(home.filePath(QStringLiteral("file%1.php").arg(i)));
            QFile file(files.last());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kText);
        }
        const QProcessEnvironment environment = Environment(home.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(ProgramPath(), files);
        ASSERT_TRUE(program.waitForStarted(60000));

        const QString mainWindow = WaitForNewWindow(program, {}, environment);
        ASSERT_FALSE(mainWindow.isEmpty()) << "no window came up: " << program.readAllStandardError().toStdString();
        // The caption names the last file once every file is in its window;
        // the key goes to it, and the caption marks it changed.
        const QString last = QFileInfo(files.last()).fileName();
        ASSERT_TRUE(WaitForCaption(program, mainWindow, last + u']', environment))
            << "the last file never became the active document";
        Key(mainWindow, QStringLiteral("x"), environment);
        ASSERT_TRUE(WaitForCaption(program, mainWindow, last + QStringLiteral("*]"), environment))
            << "the typed key reached no document: " << program.readAllStandardError().toStdString();

        // Asked to end, the program asks about the change.
        ::kill(pid_t(program.processId()), SIGTERM);
        const QString question = WaitForNewWindow(program, {mainWindow}, environment);
        ASSERT_FALSE(question.isEmpty()) << "no question came: " << program.readAllStandardError().toStdString();
        Key(question, QStringLiteral("alt+y"), environment);

        const bool ended = program.waitForFinished(120000);
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
        }
        const QByteArray errors = program.readAllStandardError();
        EXPECT_TRUE(ended) << "the question did not answer the key";
        EXPECT_FALSE(errors.contains("not created in the main() thread")) << errors.toStdString();
        EXPECT_FALSE(errors.contains("moveToThread")) << errors.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        // The change reached the last file, and only that one.
        for (const QString &name : files) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), name == files.last() ? "x" + kText : kText) << name.toStdString();
        }
    }

    static inline QString s_xvfb;
    static inline QString s_xdotool;
    static inline QString s_display;
    static inline QProcess *s_server = nullptr;
    static inline std::vector<QProcess *> s_burners;
};

TEST_F(StartWithFilesTest, OneFileEveryStartAnswersTheQuestion)
{
    for (int round = 0; round < kStarts && !HasFailure(); ++round)
        StartAndAnswer(1, round);
}

TEST_F(StartWithFilesTest, EightFilesEveryStartAnswersTheQuestion)
{
    for (int round = 0; round < kStarts && !HasFailure(); ++round)
        StartAndAnswer(8, round);
}

} // namespace

} // namespace start_with_files_test
