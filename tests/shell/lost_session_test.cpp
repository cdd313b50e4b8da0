// The real program on an X server of its own when its terminal or its display
// goes away: the unsaved text is kept aside (private to the user) without a
// question, and the next start offers it back, also after the program was
// told to end while a question of its start showed. And what the command line
// names: a file that looks like a toolkit option is opened as a file, and a
// name that cannot be opened is said.

#include "common/HelperStart.h"
#include "common/Patience.h"
#include "common/TestPaths.h"
#include "common/TestXServer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace lost_session_test {

namespace {

const QByteArray kText = "<?php echo 'kept';\n";
// How long the program may take on a crowded machine to show a window or
// change its caption.
constexpr int kWindowPatienceMs = 2 * kPatienceMs;

mode_t ModeOf(const QString &name)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class LostSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/deps.sh test installs them)";
        ASSERT_TRUE(m_home.isValid());
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        StartServer();
    }

    void TearDown() override
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(10000);
        }
        m_program.reset();
        StopServer();
    }

    void StartServer()
    {
        m_server = std::make_unique<QProcess>();
        m_display = StartTestXServer(*m_server, m_xvfb);
        ASSERT_FALSE(m_display.isEmpty()) << "the X server did not start (the test's output says why)";
    }

    void StopServer()
    {
        if (!m_server)
            return;
        m_server->kill();
        m_server->waitForFinished(10000);
        m_server.reset();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        return environment;
    }

    QString KeptFolder() const { return m_home.filePath(QStringLiteral("cache/Tallowmere/Vantora/unsaved")); }
    QStringList Kept() const { return QDir(KeptFolder()).entryList(QDir::Files | QDir::Hidden); }

    // Starts the program and waits for its first window (tried twice; the
    // test is told why a start showed none). `program` may be a shell that
    // runs it.
    void Start(const QStringList &arguments, const QString &program = ProgramPath())
    {
        const bool started = StartHelper("The program", [&]() -> std::string {
            if (m_program && m_program->state() != QProcess::NotRunning) {
                m_program->kill();
                m_program->waitForFinished(10000);
            }
            m_program = std::make_unique<QProcess>();
            m_program->setProcessEnvironment(Environment());
            m_program->setWorkingDirectory(m_home.path());
            m_program->start(program, arguments);
            if (!m_program->waitForStarted(kPatienceMs))
                return "it could not be run: " + m_program->errorString().toStdString();
            m_main = NewWindow({});
            if (!m_main.isEmpty())
                return {};
            std::string why;
            if (m_program->state() == QProcess::NotRunning) {
                why = m_program->exitStatus() == QProcess::CrashExit
                          ? "it crashed"
                          : "it ended with status " + std::to_string(m_program->exitCode());
            } else {
                why = "it showed no window within " + std::to_string(kWindowPatienceMs / 1000) + " s";
                m_program->kill();
                m_program->waitForFinished(10000);
            }
            return why + "; its error output: " + m_program->readAllStandardError().toStdString();
        });
        ASSERT_TRUE(started) << "no window came up (the test's output says why)";
    }

    QStringList Windows() const
    {
        const QByteArray found = RunTool(m_xdotool,
                                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--pid"), QString::number(m_program->processId())},
                                         Environment());
        return QString::fromLatin1(found).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString NewWindow(const QStringList &known)
    {
        const QDeadlineTimer deadline(kWindowPatienceMs);
        while (!deadline.hasExpired() && m_program->state() == QProcess::Running) {
            for (const QString &window : Windows())
                if (!known.contains(window))
                    return window;
            QThread::msleep(100);
        }
        return {};
    }

    bool WaitForCaption(const QString &ending)
    {
        const QDeadlineTimer deadline(kWindowPatienceMs);
        while (!deadline.hasExpired() && m_program->state() == QProcess::Running) {
            const QByteArray caption = RunTool(m_xdotool, {QStringLiteral("getwindowname"), m_main}, Environment());
            if (QString::fromUtf8(caption).trimmed().endsWith(ending))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    void Key(const QString &window, const QString &key)
    {
        RunTool(m_xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, Environment());
        RunTool(m_xdotool, {QStringLiteral("key"), key}, Environment());
    }

    // A file opened and changed by a typed key, not saved.
    QString StartWithChange()
    {
        const QString file = m_home.filePath(QStringLiteral("page.php"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kText);
        out.close();
        Start({file});
        EXPECT_TRUE(WaitForCaption(QStringLiteral("page.php]")));
        Key(m_main, QStringLiteral("x"));
        EXPECT_TRUE(WaitForCaption(QStringLiteral("page.php*]")))
            << "the key reached no document: " << m_program->readAllStandardError().toStdString();
        return file;
    }

    bool WaitForEnd()
    {
        if (m_program->waitForFinished(120000))
            return true;
        m_program->kill();
        m_program->waitForFinished(10000);
        return false;
    }

    // The program ended: the text is kept, private to the user, the file on
    // disk untouched; the next start offers the text back and Enter opens it
    // in the file's window, changed.
    void ExpectKeptAndOffered(const QString &file)
    {
        ASSERT_EQ(Kept().size(), 1) << Kept().join(u' ').toStdString();
        const QString kept = QDir(KeptFolder()).filePath(Kept()[0]);
        EXPECT_EQ(ModeOf(KeptFolder()), 0700u);
        EXPECT_EQ(ModeOf(kept), 0600u);
        QFile keptFile(kept);
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        const QByteArray keptBytes = keptFile.readAll();
        // The text follows the head as UTF-16, with the document's own breaks.
        const QByteArray body = keptBytes.mid(keptBytes.indexOf("\nend\n") + 5);
        const QString keptText =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(body.constData()), body.size() / 2);
        EXPECT_EQ(keptText, QString::fromUtf8("x" + kText)) << keptBytes.toStdString();
        QFile onDisk(file);
        ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
        EXPECT_EQ(onDisk.readAll(), kText);

        Start({});
        const QString question = NewWindow({m_main});
        ASSERT_FALSE(question.isEmpty()) << "nothing was offered";
        // Enter keeps the text for later; Yes is reached by its own Alt chord.
        Key(question, QStringLiteral("alt+y"));
        EXPECT_TRUE(WaitForCaption(QStringLiteral("page.php*]"))) << "the kept text did not come back";
        const QDeadlineTimer deadline(60000);
        while (!Kept().isEmpty() && !deadline.hasExpired())
            QThread::msleep(100);
        EXPECT_TRUE(Kept().isEmpty()) << "once opened, the kept text goes";

        // Saved as it was: with its own line breaks.
        Key(m_main, QStringLiteral("ctrl+s"));
        EXPECT_TRUE(WaitForCaption(QStringLiteral("page.php]"))) << "the save did not happen";
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), "x" + kText);
    }

    enum TEndWay { Terminate, HangUp, LostDisplay };

    // The program shows a question of its start (a window besides the main
    // one) and is told to end: it ends, and what the question was about stays.
    void EndWhileAsked(TEndWay way, const QString &expectedCaption)
    {
        ASSERT_NO_FATAL_FAILURE(Start({}));
        const QString question = NewWindow({m_main});
        ASSERT_FALSE(question.isEmpty()) << "nothing was offered";
        const QByteArray caption = RunTool(m_xdotool, {QStringLiteral("getwindowname"), question}, Environment());
        EXPECT_TRUE(QString::fromUtf8(caption).trimmed().endsWith(expectedCaption)) << caption.toStdString();
        switch (way) {
        case Terminate:
            ::kill(pid_t(m_program->processId()), SIGTERM);
            break;
        case HangUp:
            ::kill(pid_t(m_program->processId()), SIGHUP);
            break;
        case LostDisplay:
            StopServer();
            break;
        }
        ASSERT_TRUE(WaitForEnd()) << "the program did not end";
        if (way == LostDisplay) {
            ASSERT_NO_FATAL_FAILURE(StartServer());
        }
    }

    QString CrashLog() const { return m_home.filePath(QStringLiteral("config/Tallowmere/Vantora/crash.log")); }

    QTemporaryDir m_home;
    QString m_xvfb, m_xdotool, m_display, m_main;
    std::unique_ptr<QProcess> m_server, m_program;
};

} // namespace

// A closed terminal (SIGHUP) ends the program without a question.
TEST_F(LostSessionTest, AHangUpKeepsTheUnsavedText)
{
    const QString file = StartWithChange();
    ASSERT_FALSE(HasFailure());
    ::kill(pid_t(m_program->processId()), SIGHUP);
    ASSERT_TRUE(WaitForEnd()) << "the program waits for an answer nobody can give";
    EXPECT_EQ(m_program->exitStatus(), QProcess::NormalExit);
    ExpectKeptAndOffered(file);
}

// A lost display connection (the X server went away).
TEST_F(LostSessionTest, ALostDisplayKeepsTheUnsavedText)
{
    const QString file = StartWithChange();
    ASSERT_FALSE(HasFailure());
    StopServer();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ExpectKeptAndOffered(file);
}

// A start while the program keeps its texts after a hang-up waits for it to
// end (saying so), instead of handing its files to a program that is going or
// running beside it; then it is the program, and offers what was kept.
TEST_F(LostSessionTest, AStartWhileAHangUpKeepsTheTextsWaitsAndThenOffersThem)
{
    // The program keeps the text of a changed document after a hang-up and
    // is held (stopped) the moment the kept text's file is made, while it
    // still holds its lock. On a crowded machine that moment may be missed:
    // it is tried again with a document twice as large, which takes longer.
    const QString file = m_home.filePath(QStringLiteral("page.php"));
    bool held = false;
    for (int round = 0; round < 4 && !held; ++round) {
        SCOPED_TRACE(round);
        QDir(KeptFolder()).removeRecursively();
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            const QByteArray line = "<?php echo 'a line of the page, long enough to fill it soon'; ?>\n";
            for (int i = 0; i < (16 << (20 + round)) / int(line.size()); ++i)
                out.write(line);
        }
        ASSERT_NO_FATAL_FAILURE(Start({file}));
        ASSERT_TRUE(WaitForCaption(QStringLiteral("page.php]")));
        const QDeadlineTimer typing(kWindowPatienceMs);
        bool changed = false;
        while (!changed && !typing.hasExpired()) {
            Key(m_main, QStringLiteral("x"));
            changed = WaitForCaption(QStringLiteral("page.php*]"));
        }
        ASSERT_TRUE(changed) << "the key reached no document";

        ASSERT_TRUE(QDir().mkpath(KeptFolder()));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(KeptFolder()).constData(), IN_CREATE), 0);
        const pid_t first = pid_t(m_program->processId());
        ::kill(first, SIGHUP);
        pollfd made{watch, POLLIN, 0};
        const bool caught = ::poll(&made, 1, kWindowPatienceMs) == 1;
        ::kill(first, SIGSTOP);
        ::close(watch);
        ASSERT_TRUE(caught) << "no text was kept";
        // Held while it holds its lock (the program's only one in its runtime folder).
        const QStringList locks = QDir(m_home.filePath(QStringLiteral("run"))).entryList({QStringLiteral("*.lock")});
        ASSERT_EQ(locks.size(), 1) << locks.join(u' ').toStdString();
        const int lock = ::open(QFile::encodeName(m_home.filePath(QStringLiteral("run/") + locks[0])).constData(),
                                O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        held = ::flock(lock, LOCK_SH | LOCK_NB) != 0;
        ::close(lock);
        if (!held) {
            ::kill(first, SIGCONT);
            ASSERT_TRUE(WaitForEnd());
        }
    }
    ASSERT_TRUE(held) << "the program was never caught keeping its text";
    const pid_t first = pid_t(m_program->processId());

    auto second = std::make_unique<QProcess>();
    second->setProcessEnvironment(Environment());
    second->setWorkingDirectory(m_home.path());
    second->start(ProgramPath(), {});
    ASSERT_TRUE(second->waitForStarted(kPatienceMs));
    QByteArray said;
    const QDeadlineTimer deadline(kWindowPatienceMs);
    while (!said.contains("waiting for the running instance to end") && !said.contains("starting another one") &&
           !deadline.hasExpired() && second->state() == QProcess::Running) {
        second->waitForReadyRead(100);
        said += second->readAllStandardError();
    }
    ::kill(first, SIGCONT);
    EXPECT_TRUE(said.contains("waiting for the running instance to end")) << said.toStdString();
    ASSERT_TRUE(WaitForEnd()) << "the program did not end";
    EXPECT_EQ(Kept().size(), 1) << Kept().join(u' ').toStdString();

    // The later start is the program now: it offers the kept text, and Yes
    // brings it back into the file's window.
    m_program = std::move(second);
    m_main = NewWindow({});
    ASSERT_FALSE(m_main.isEmpty()) << "the later start did not come up: " << said.toStdString()
                                   << m_program->readAllStandardError().toStdString();
    const QString question = NewWindow({m_main});
    ASSERT_FALSE(question.isEmpty()) << "nothing was offered";
    Key(question, QStringLiteral("alt+y"));
    EXPECT_TRUE(WaitForCaption(QStringLiteral("page.php*]"))) << "the kept text did not come back";
    EXPECT_FALSE(said.contains("starting another one")) << said.toStdString();
}

// Told to end while it offers a kept text back, the program ends; the text
// stays kept, and the next start offers it again.
TEST_F(LostSessionTest, AnEndWhileAKeptTextIsOfferedKeepsItForTheNextStart)
{
    const QString file = StartWithChange();
    ASSERT_FALSE(HasFailure());
    ::kill(pid_t(m_program->processId()), SIGHUP);
    ASSERT_TRUE(WaitForEnd());
    const QStringList kept = Kept();
    ASSERT_EQ(kept.size(), 1);
    for (const TEndWay way : {Terminate, HangUp, LostDisplay}) {
        SCOPED_TRACE(int(way));
        ASSERT_NO_FATAL_FAILURE(EndWhileAsked(way, QStringLiteral("Vantora")));
        EXPECT_EQ(Kept(), kept);
    }
    ExpectKeptAndOffered(file);
}

// Told to end while the crash report of an earlier run shows, the program
// ends; the next start shows the report again, and then offers the text kept
// before.
TEST_F(LostSessionTest, AnEndWhileTheCrashReportShowsKeepsItForTheNextStart)
{
    const QString file = StartWithChange();
    ASSERT_FALSE(HasFailure());
    ::kill(pid_t(m_program->processId()), SIGHUP);
    ASSERT_TRUE(WaitForEnd());
    const QStringList kept = Kept();
    ASSERT_EQ(kept.size(), 1);
    const QByteArray log = "Signal: 11 (SIGSEGV)\nthe log of an earlier run\n";
    {
        QFile crash(CrashLog());
        ASSERT_TRUE(crash.open(QIODevice::WriteOnly));
        crash.write(log);
    }
    for (const TEndWay way : {Terminate, HangUp, LostDisplay}) {
        SCOPED_TRACE(int(way));
        ASSERT_NO_FATAL_FAILURE(EndWhileAsked(way, QStringLiteral("application error")));
        EXPECT_TRUE(QFile::exists(CrashLog()));
        EXPECT_EQ(Kept(), kept);
    }
    // Seen and closed, the report goes.
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const QString report = NewWindow({m_main});
    ASSERT_FALSE(report.isEmpty()) << "the report did not come again";
    Key(report, QStringLiteral("Return"));
    const QDeadlineTimer deadline(kWindowPatienceMs);
    while (QFile::exists(CrashLog()) && !deadline.hasExpired())
        QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(CrashLog()));
    m_program->kill();
    m_program->waitForFinished(10000);
    ExpectKeptAndOffered(file);
}

// A file named like a toolkit option opens as a file; a missing file and a
// name that is no UTF-8 are said, not passed over.
TEST_F(LostSessionTest, TheCommandLineOpensFilesAndSaysWhatItCannot)
{
    QFile option(m_home.filePath(QStringLiteral("-reverse")));
    ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    option.write(kText);
    option.close();
    const QByteArray badName = QFile::encodeName(m_home.path()) + "/caf\xe9.php";
    {
        FILE *bad = ::fopen(badName.constData(), "w");
        ASSERT_NE(bad, nullptr);
        ::fclose(bad);
    }
    // The arguments go to the program as bytes: a name that is no UTF-8
    // cannot pass through a QString, so a shell passes them.
    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("-c"),
                                   QStringLiteral("exec \"$0\" gone.php \"$(printf 'caf\\351.php')\" -reverse"),
                                   ProgramPath()},
                                  QStringLiteral("/bin/sh")));
    EXPECT_TRUE(WaitForCaption(QStringLiteral("-reverse]"))) << "the file named -reverse was not opened";
    // What cannot be opened is said once the window is up and the files are
    // loaded, which may come after the caption names the last one.
    const QString gone = QStringLiteral("Not opened: gone.php: no such file");
    const QString bad = QStringLiteral("Not opened: caf\\xe9.php: its name is not valid UTF-8");
    QByteArray said;
    const QDeadlineTimer deadline(kPatienceMs);
    while (!(QString::fromUtf8(said).contains(gone) && QString::fromUtf8(said).contains(bad)) &&
           m_program->state() == QProcess::Running && !deadline.hasExpired()) {
        m_program->waitForReadyRead(100);
        said += m_program->readAllStandardError();
    }
    m_program->kill();
    m_program->waitForFinished(10000);
    ::unlink(badName.constData()); // no QString can name it for the folder's removal
    const QString errors = QString::fromUtf8(said + m_program->readAllStandardError());
    EXPECT_TRUE(errors.contains(gone)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(bad)) << errors.toStdString();
}

} // namespace lost_session_test
