// The real program started a second time: it hands its files to the running
// first instance (here the test process with its main window) and ends, also
// while that instance is busy with a question. The real program as a first
// instance in a fresh settings folder: it serves the active project through
// the interpreter until it ends, and its open files reach the recent files.

#include "shell/MainForm.h"

#include "editor/CustomVeEdit.h"
#include "platform/SingleInstance.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"
#include "shell/Startup.h"
#include "tools/OutputForm.h"

#include "common/HelperStart.h"
#include "common/ListeningSockets.h"
#include "common/QtPrint.h"
#include "common/TestPaths.h"
#include "common/UnusedPort.h"
#include "http/HttpTestClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <regex>
#include <set>

#include <signal.h>

namespace startup_test {

namespace {

class SecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid() && m_config.isValid() && m_files.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // A lock whose holder runs under another name looks stale to a later
        // start; the lock names this program as the system does.
        QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        m_previousPresenter = SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrOk); });
        m_form = std::make_unique<TMainForm>(ProgramFolder());
        m_form->show();
        // The instance finds its runtime folder when it is created.
        m_instance = std::make_unique<TSingleInstance>();
        ASSERT_EQ(m_instance->Start({}, QDir::currentPath()), TSingleInstance::srFirstInstance);
        ASSERT_TRUE(m_instance->IsServing());
        m_instance->OnFilesReceived = [this](const QStringList &files) { m_form->HandOverFiles(files); };
    }

    void TearDown() override
    {
        for (auto &program : m_programs) {
            program->kill();
            program->waitForFinished(5000);
        }
        m_instance.reset();
        if (m_form)
            for (TEditorForm *form : m_form->DocumentWindows())
                delete form->parentWidget();
        m_form.reset();
        SetMessagePresenter(m_previousPresenter);
    }

    // Starts the program in the files' folder.
    QProcess &StartSecond(const QStringList &arguments)
    {
        auto &program = *m_programs.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(m_files.path());
        program.start(ProgramPath(), arguments);
        EXPECT_TRUE(program.waitForStarted(kPatienceMs));
        return program;
    }

    // Keeps this instance's events going until the program ends (at most
    // kPatience, longer than a later start waits for its acknowledgement).
    // Returns its exit code, -1 when it did not end.
    static int WaitForEnd(QProcess &program)
    {
        const QDeadlineTimer deadline(kPatienceMs);
        while (program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            program.waitForFinished(10);
        }
        if (program.state() != QProcess::NotRunning)
            return -1;
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // Runs the program and keeps this instance's events going until it ends.
    int RunSecondStart(const QStringList &arguments)
    {
        QProcess &program = StartSecond(arguments);
        const int result = WaitForEnd(program);
        if (result == -1)
            ADD_FAILURE() << "the second start did not end: " << program.readAllStandardError().toStdString();
        return result;
    }

    QStringList Shown() const
    {
        QStringList shown;
        for (TEditorForm *form : m_form->DocumentWindows())
            shown.append(form->LocalFile());
        return shown;
    }

    QStringList OutputRows() const
    {
        QStringList rows;
        for (int i = 0; i < m_form->OutputForm->MessageListBox->count(); ++i)
            rows.append(m_form->OutputForm->MessageListBox->item(i)->text());
        return rows;
    }

    QString WriteFile(const QString &name)
    {
        const QString path = m_files.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?php echo 'x';\n");
        return QFileInfo(path).canonicalFilePath();
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    QTemporaryDir m_files;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    std::unique_ptr<TSingleInstance> m_instance;
    std::unique_ptr<TMainForm> m_form;
    TMessagePresenter m_previousPresenter;
};

TEST_F(SecondStartTest, HandsOverTwoFilesAndAnEmptyStartBringsTheFirstToTheFront)
{
    const QString a = WriteFile(QStringLiteral("a.php"));
    const QString b = WriteFile(QStringLiteral("sub/b.php"));

    // Relative names are resolved by the second start in its own folder;
    // what it cannot open is said in this window's Output too.
    EXPECT_EQ(RunSecondStart({QStringLiteral("a.php"), QStringLiteral("sub/b.php"), QStringLiteral("none.php")}), 0);
    EXPECT_EQ(Shown(), QStringList({a, b}));
    const QString notOpened = QStringLiteral("Not opened: none.php: no such file");
    EXPECT_TRUE(QTest::qWaitFor([&] { return OutputRows().contains(notOpened); }, kPatienceMs))
        << OutputRows().join(u'\n').toStdString();
    EXPECT_TRUE(m_form->OutputForm->isVisible());

    // A file already open is activated, not opened twice.
    EXPECT_EQ(RunSecondStart({a}), 0);
    EXPECT_EQ(m_form->DocumentWindows().size(), 2);
    EXPECT_EQ(m_form->GetActiveFrame()->LocalFile(), a);

    m_form->showMinimized();
    ASSERT_TRUE(m_form->isMinimized());
    EXPECT_EQ(RunSecondStart({}), 0);
    EXPECT_FALSE(m_form->isMinimized());
    EXPECT_EQ(m_form->DocumentWindows().size(), 2);
}

// Without a session folder the program meets its later starts in the
// temporary folder, whose name may leave no room for the socket's in an
// address: the later start still hands its file over.
TEST_F(SecondStartTest, HandsOverWithALongTemporaryFolderAndNoSessionFolder)
{
    const QString a = WriteFile(QStringLiteral("a.php"));
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    QString longFolder = shared.path();
    while (longFolder.size() < 150)
        longFolder += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        if (temp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temp);
    });
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(longFolder));
    m_instance.reset();
    m_instance = std::make_unique<TSingleInstance>();
    ASSERT_EQ(m_instance->Start({}, QDir::currentPath()), TSingleInstance::srFirstInstance);
    ASSERT_TRUE(m_instance->IsServing());
    m_instance->OnFilesReceived = [this](const QStringList &files) { m_form->HandOverFiles(files); };

    EXPECT_EQ(RunSecondStart({a}), 0);
    EXPECT_EQ(Shown(), QStringList{a}) << m_programs.back()->readAllStandardError().toStdString();
    m_instance.reset();
}

TEST_F(SecondStartTest, AHandOverIsAcknowledgedAtOnceAndWaitsWhileAQuestionIsOpen)
{
    const QString a = WriteFile(QStringLiteral("a.php"));
    const QString b = WriteFile(QStringLiteral("b.php"));
    TEditorForm *changed = m_form->LoadFile(a);
    ASSERT_TRUE(changed);
    changed->Editor->SetText(QStringLiteral("<?php echo 'changed';\n"));
    changed->Editor->SetModified(true);

    // Handing over the changed file asks whether to reload it. While that
    // question is open, the start that handed it over ends, and a further
    // start hands over its file and ends too; that file waits.
    QStringList questions;
    int firstResult = -2, secondResult = -2;
    bool waitingWhileAsked = false, shownWhileAsked = true;
    QProcess *first = nullptr;
    SetMessagePresenter([&](TMessageKind kind, const QString &text, const QString &) {
        if (!IsQuestion(kind))
            return int(mrOk);
        questions.append(text);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Vantora"), text, QMessageBox::Yes | QMessageBox::No);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        firstResult = WaitForEnd(*first);
        secondResult = RunSecondStart({b});
        QCoreApplication::processEvents();
        waitingWhileAsked = m_form->HandOverPending();
        shownWhileAsked = Shown().contains(b);
        box.close();
        return int(mrNo);
    });
    first = &StartSecond({a});
    const QDeadlineTimer deadline(kPatienceMs);
    while ((questions.isEmpty() || m_form->HandOverPending()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // The question names the document: it may come over another window.
    EXPECT_EQ(questions, QStringList{a + QStringLiteral("\nReload File and Lose Changes ?")});
    EXPECT_EQ(firstResult, 0) << "the start that handed over the changed file did not end while asked";
    EXPECT_EQ(secondResult, 0);
    EXPECT_TRUE(waitingWhileAsked);
    EXPECT_FALSE(shownWhileAsked) << "a file was opened while the question was open";
    EXPECT_FALSE(m_form->HandOverPending());
    EXPECT_EQ(Shown(), QStringList({a, b}));
    EXPECT_TRUE(changed->Editor->Modified()) << "answered No: the changes stay";
}

// A second start on a link keeps the link's name for the window: where the
// link leads is decided at each read and save, not once for the window's
// life. The file's other name finds the same window.
TEST_F(SecondStartTest, AHandedOverLinkKeepsItsName)
{
    const QString target = WriteFile(QStringLiteral("real/target.php"));
    const QString link = QDir(m_files.path()).filePath(QStringLiteral("link.php"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(RunSecondStart({QStringLiteral("./real/../link.php")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Shown().isEmpty(); }, kPatienceMs));
    EXPECT_EQ(Shown(), QStringList{link});
    EXPECT_EQ(m_form->GetActiveFrame()->windowTitle(), link);

    // Handed over by its target's name, the file's window comes forward.
    const QString other = WriteFile(QStringLiteral("other.php"));
    ASSERT_TRUE(m_form->LoadFile(other));
    EXPECT_EQ(RunSecondStart({QStringLiteral("real/target.php")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_form->GetActiveFrame()->LocalFile() == link; }, kPatienceMs));
    EXPECT_EQ(Shown(), QStringList({link, other}));
}

// The real program as the first instance, in a settings folder of its own.
class FirstStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid() && m_config.isValid() && m_site.isValid());
        m_user = m_config.path() + QStringLiteral("/Tallowmere/Vantora/");
        ASSERT_TRUE(QDir().mkpath(m_user));
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    static void Write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    void Start(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        // Texts another run kept for the user would be offered at the start.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_config.filePath(QStringLiteral("cache")));
        m_program.setProcessEnvironment(environment);
        m_program.start(ProgramPath(), arguments);
        ASSERT_TRUE(m_program.waitForStarted(kPatienceMs));
    }

    // Starts the program with its server set by `settings` to a port nobody
    // listens on, and returns that port once the program listens there (0
    // when it does not, twice; the test is told why). Another program may take
    // the port between the draw and the program's start; the program then
    // serves on the next port, and the start is made again with another one.
    int StartServing(const std::function<void(int port)> &settings, const QStringList &arguments)
    {
        int serving = 0;
        StartHelper("The program's server", [&]() -> std::string {
            if (m_program.state() != QProcess::NotRunning) {
                m_program.kill();
                m_program.waitForFinished(kPatienceMs);
            }
            const int port = UnusedPort();
            if (port == 0)
                return "no port was free";
            settings(port);
            Start(arguments);
            std::set<int> ports;
            const QDeadlineTimer deadline(kPatienceMs);
            while (m_program.state() == QProcess::Running && !deadline.hasExpired()) {
                ports = PortsListenedOnBy(pid_t(m_program.processId()));
                if (!ports.empty())
                    break;
                m_program.waitForFinished(50);
            }
            if (ports.count(port)) {
                serving = port;
                return {};
            }
            std::string why;
            if (m_program.state() == QProcess::NotRunning)
                why = m_program.exitStatus() == QProcess::CrashExit
                          ? "the program crashed"
                          : "the program ended with status " + std::to_string(m_program.exitCode());
            else if (ports.empty())
                why = "the program listened on no port within " + std::to_string(kPatienceMs / 1000) + " s";
            else {
                bool held = false;
                for (const auto &entry : ListeningSocketsNow())
                    held = held || entry.second == port;
                why = "the program listens on port " + std::to_string(*ports.begin()) + ", not on " +
                      std::to_string(port) + (held ? ", which another program holds" : ", which nobody holds");
            }
            return why + "; its error output: " + m_program.readAllStandardError().toStdString();
        });
        return serving;
    }

    // Asks until the server answers or the program ends.
    THttpReply GetWhenServing(int port, const std::string &path)
    {
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
        const QDeadlineTimer deadline(kPatienceMs);
        THttpReply reply;
        while (reply.Status == 0 && m_program.state() == QProcess::Running && !deadline.hasExpired()) {
            reply = SendRawHttp(port, request);
            if (reply.Status == 0)
                m_program.waitForFinished(100);
        }
        return reply;
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    QTemporaryDir m_site;
    QString m_user;
    QProcess m_program;
};

TEST_F(FirstStartTest, TheActiveProjectIsServedUntilTheEndAndOpenFilesReachTheRecentFiles)
{
    // Only the project and the port are set; the interpreter is the system's.
    const QString project = QStringLiteral("{6B0D3C0A-5F1E-4C77-9A55-2E8A1D7C4B10}");
    Write(m_user + QStringLiteral("projects.dat"),
          QStringLiteral("[%1]\nProjectName=Site\nHttpServer=0\nLocalPath=%2\n").arg(project, m_site.path()).toUtf8());
    const QString page = m_site.filePath(QStringLiteral("index.php"));
    Write(page, "<?php echo 'served by ', php_sapi_name(), ' from ', basename(__FILE__);\n");

    const int port = StartServing(
        [&](int port) {
            Write(m_user + QStringLiteral("settings.dat"),
                  QStringLiteral("[Application]\nProject=%1\n[HttpServer]\nPort=%2\n").arg(project).arg(port).toUtf8());
        },
        {page});
    ASSERT_GT(port, 0);
    // Whether the server is gone is asked of its own socket: another test's
    // server may take the port as soon as the program leaves it.
    const std::set<unsigned long> sockets = ListeningSocketsOf(pid_t(m_program.processId()), port);
    ASSERT_FALSE(sockets.empty());
    const THttpReply reply = GetWhenServing(port, "/");
    EXPECT_EQ(reply.Status, 200) << reply.Raw << m_program.readAllStandardError().toStdString();
    EXPECT_EQ(reply.Body, "served by cgi-fcgi from index.php");

    // The end asked for as the desktop asks: the program closes its window.
    ::kill(pid_t(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(kPatienceMs));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.readAllStandardError().toStdString();
    EXPECT_FALSE(AnyStillListens(sockets)) << "the server still listens";

    QFile settings(m_user + QStringLiteral("settings.dat"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(settings.readAll());
    const qsizetype recent = stored.indexOf(QStringLiteral("[RecentFiles]"));
    ASSERT_GE(recent, 0) << stored.toStdString();
    EXPECT_TRUE(stored.mid(recent).contains(QFileInfo(page).canonicalFilePath())) << stored.toStdString();
}

TEST_F(FirstStartTest, WithNoProjectTheDefaultProjectsWelcomePageIsServed)
{
    // A first start: no project has been made, only the port is set.
    const int port = StartServing(
        [&](int port) {
            Write(m_user + QStringLiteral("settings.dat"), QStringLiteral("[HttpServer]\nPort=%1\n").arg(port).toUtf8());
        },
        {});
    ASSERT_GT(port, 0);
    const THttpReply reply = GetWhenServing(port, "/");
    EXPECT_EQ(reply.Status, 200) << reply.Raw << m_program.readAllStandardError().toStdString();
    EXPECT_NE(reply.Body.find("The built-in server is running"), std::string::npos) << reply.Body;
    EXPECT_TRUE(std::regex_search(reply.Body, std::regex("run by PHP [0-9]+\\.[0-9]+")))
        << "the page is run by PHP, not sent as source: " << reply.Body;
}

} // namespace

} // namespace startup_test
