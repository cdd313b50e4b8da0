// The real program started a second time: it hands its files to the running
// first instance (here the test process with its main window) and ends.

#include "shell/MainForm.h"

#include "settings/MessageBoxes.h"
#include "platform/SingleInstance.h"
#include "shell/EditorForm.h"
#include "shell/Startup.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
        m_instance.reset();
        if (m_form)
            for (TEditorForm *form : m_form->DocumentWindows())
                delete form->parentWidget();
        m_form.reset();
        SetMessagePresenter(m_previousPresenter);
    }

    // Runs the program in the files' folder and keeps this instance's events
    // going until it ends. Returns its exit code (-1 when it did not end).
    int RunSecondStart(const QStringList &arguments)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(m_files.path());
        program.start(QStringLiteral(VANTORA_PROGRAM), arguments);
        if (!program.waitForStarted(5000))
            return -1;
        const QDeadlineTimer deadline(15000);
        while (program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            program.waitForFinished(10);
        }
        if (program.state() != QProcess::NotRunning) {
            ADD_FAILURE() << "the second start did not end: " << program.readAllStandardError().toStdString();
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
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
    std::unique_ptr<TSingleInstance> m_instance;
    std::unique_ptr<TMainForm> m_form;
    TMessagePresenter m_previousPresenter;
};

TEST_F(SecondStartTest, HandsOverTwoFilesAndAnEmptyStartBringsTheFirstToTheFront)
{
    const QString a = WriteFile(QStringLiteral("a.php"));
    const QString b = WriteFile(QStringLiteral("sub/b.php"));

    // Relative names are resolved by the second start in its own folder.
    EXPECT_EQ(RunSecondStart({QStringLiteral("a.php"), QStringLiteral("sub/b.php"), QStringLiteral("none.php")}), 0);
    QStringList shown;
    for (TEditorForm *form : m_form->DocumentWindows())
        shown.append(form->LocalFile());
    EXPECT_EQ(shown, QStringList({a, b}));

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

} // namespace
