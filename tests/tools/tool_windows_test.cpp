// The output, server log and file explorer windows in the main window on the
// offscreen platform; the syntax check against the real interpreter; the
// console run's command; the help commands and the about box.

#include "common/MainFormFixture.h"

#include "editor/CustomVeEdit.h"
#include "http/ConsoleRun.h"
#include "http/HttpModule.h"
#include "http/HttpTestClient.h"
#include "http/ServerLog.h"
#include "http/ServerStrings.h"
#include "shell/MdiTabControl.h"
#include "tools/CreditsForm.h"
#include "tools/FileExplorerForm.h"
#include "tools/LogForm.h"
#include "tools/OutputForm.h"
#include "common/Patience.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <cerrno>
#include <signal.h>
#include <optional>
#include <set>

namespace tool_windows_test {

namespace {

// Takes the addresses the program hands to the desktop.
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Registers this object with the desktop services for each scheme, naming the slot by the
    // string "Open". From then on, a URL with one of these schemes reaches Open instead of leaving
    // the process. Renaming the slot without changing that string would make the handler fail to
    // fire.
    explicit TUrlRecorder(const QStringList &schemes) : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Removes every handler the constructor set. A recorder declared inside a block therefore
    // stops catching URLs when the block ends, so the desktop services never keep a pointer to a
    // destroyed object.
    ~TUrlRecorder() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // The URLs received, in the order the program opened them. The tests index into it by that
    // order.
    QList<QUrl> Urls;

public slots:
    void Open(const QUrl &url) { Urls.append(url); }

private:
    // Kept so that the destructor unsets exactly the schemes the constructor set.
    QStringList m_schemes;
};

// The shared fixture for the tool window tests. Its helpers drive the syntax check, click on
// messages in the Output window and read the file explorer's list. All of them expect CreateForm
// to have run, so that Form exists.
class ToolWindowsTest : public MainFormFixture
{
protected:
    // The interpreter, or an empty string (the test is then skipped).
    static QString PhpCgi() { return QStandardPaths::findExecutable(QStringLiteral("php-cgi")); }

    // Runs the syntax check on the active document and waits for its messages.
    QStringList RunSyntaxCheck()
    {
        // The wait ends when SyntaxCheckRunning turns false. On a timeout the EXPECT records a
        // failure, but the lines present so far are still returned, so the caller's own checks can
        // show what arrived.
        Form->acSyntaxCheck->trigger();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->SyntaxCheckRunning(); }, kPatienceMs));
        QStringList lines;
        // Copies the message texts in list order, so that callers can take the first line as the
        // interpreter's first message.
        for (int i = 0; i < Form->OutputForm->MessageListBox->count(); ++i)
            lines.append(Form->OutputForm->MessageListBox->item(i)->text());
        return lines;
    }

    // Double-clicks the first message that matches.
    void DoubleClickMessage(const QString &containing)
    {
        // Searches for a substring from the top, so with several matches only the earliest is
        // clicked.
        QListWidget *list = Form->OutputForm->MessageListBox;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains(containing)) {
                const QRect rect = list->visualItemRect(list->item(i));
                // A plain click comes first, as from a user, so the item is current when the
                // double click reaches the viewport.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                return;
            }
        // On no match, a failure is recorded and the test goes on, so its later checks still
        // report.
        ADD_FAILURE() << "no message holds " << containing.toStdString();
    }

    // Reads names from the model rather than the view, using only the rows under the view's
    // current root. The model fills in rows asynchronously, so callers poll this inside qWaitFor.
    // The default case-sensitive sort puts ".hidden.php" before "Makefile" before "a.php", which
    // is the order the expected lists use.
    static QStringList VisibleNames(const TFileExplorerForm &explorer)
    {
        QStringList names;
        const QModelIndex root = explorer.LocalListView->rootIndex();
        for (int row = 0; row < explorer.ListModel->rowCount(root); ++row)
            names.append(explorer.ListModel->fileName(explorer.ListModel->index(row, 0, root)));
        names.sort();
        return names;
    }
};

TEST_F(ToolWindowsTest, SyntaxErrorOnLine3LeadsToLine3OfItsDocument)
{
    CreateForm();
    // The real interpreter is needed here; its path is set after CreateForm so that it overrides
    // whatever the form loaded.
    Environment.CgiPath = PhpCgi();
    if (Environment.CgiPath.isEmpty())
        GTEST_SKIP() << "php-cgi is not installed";
    // The form is shown so that the Output window's visibility after the check can be tested.
    Form->show();
    const QString bad = WriteFile(QStringLiteral("my site/bad page.php"), "<?php\n$a = 1;\n$b = ;\necho $a;\n");
    const QString other = WriteFile(QStringLiteral("other.php"), "<?php\necho 2;\n");
    TEditorForm *badForm = Form->LoadFile(bad);
    ASSERT_NE(badForm, nullptr);

    const QStringList lines = RunSyntaxCheck();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(Form->OutputForm->isVisible());
    const QString message = QStringLiteral(" in %1 on line 3").arg(bad);
    ASSERT_TRUE(lines.first().contains(message)) << lines.join(u'\n').toStdString();
    // Each list item carries its kind in Qt::UserRole; an interpreter error line must be classed
    // as miError.
    EXPECT_EQ(Form->OutputForm->MessageListBox->item(0)->data(Qt::UserRole).toInt(), miError);

    // From another document, the double click goes back to the one named.
    TEditorForm *otherForm = Form->LoadFile(other);
    // Loading the second file makes it active, so the double click below must switch documents to
    // reach the one named.
    ASSERT_EQ(Form->GetActiveFrame(), otherForm);
    DoubleClickMessage(message);
    EXPECT_EQ(Form->GetActiveFrame(), badForm);
    // The caret goes to column 1 of the named line; the other document's caret is checked to show
    // it stayed where it was.
    EXPECT_EQ(badForm->Editor->CaretY(), 3);
    EXPECT_EQ(badForm->Editor->CaretX(), 1);
    EXPECT_EQ(otherForm->Editor->CaretY(), 1);

    // Unsaved edits are checked in a copy; its messages lead to the document.
    badForm->Editor->SetCaretXY(BufferCoord(1, 1));
    badForm->Editor->SetSelTextExternal(QStringLiteral("// added\n"));
    ASSERT_TRUE(badForm->Editor->Modified());
    const QStringList edited = RunSyntaxCheck();
    ASSERT_FALSE(edited.isEmpty());
    // The copy's name carries "~tmp~". The message's line, 4, follows the edited text rather than
    // the file on disk.
    EXPECT_TRUE(edited.first().contains(QStringLiteral("~tmp~"))) << edited.first().toStdString();
    EXPECT_TRUE(edited.first().endsWith(QStringLiteral(" on line 4"))) << edited.first().toStdString();
    TMdiTabControl::ActivateForm(otherForm);
    // The window count is taken before the double click, so it can show that the copy is never
    // opened as a document of its own.
    const qsizetype windows = Form->DocumentWindows().size();
    DoubleClickMessage(QStringLiteral(" on line 4"));
    EXPECT_EQ(Form->DocumentWindows().size(), windows); // the copy is not opened
    EXPECT_EQ(Form->GetActiveFrame(), badForm);
    EXPECT_EQ(badForm->Editor->CaretY(), 4);
    // The disk file still holds its original four lines: the check wrote the edits only to the
    // copy.
    EXPECT_EQ(ReadFile(bad), QByteArray("<?php\n$a = 1;\n$b = ;\necho $a;\n")); // the file itself is untouched
}

// A clean file yields exactly one line, the success text with the full path, classed as miSuccess.
TEST_F(ToolWindowsTest, CleanFileShowsTheSuccessText)
{
    CreateForm();
    Environment.CgiPath = PhpCgi();
    if (Environment.CgiPath.isEmpty())
        GTEST_SKIP() << "php-cgi is not installed";
    const QString good = WriteFile(QStringLiteral("good.php"), "<?php\necho 'fine';\n");
    ASSERT_NE(Form->LoadFile(good), nullptr);
    const QStringList lines = RunSyntaxCheck();
    EXPECT_EQ(lines, QStringList{QStringLiteral("No syntax errors detected in ") + good});
    EXPECT_EQ(Form->OutputForm->MessageListBox->item(0)->data(Qt::UserRole).toInt(), miSuccess);
    // A message without a line does nothing on a double click.
    DoubleClickMessage(QStringLiteral("No syntax errors"));
    // The success line has no " on line N", so the double click opens nothing and the count stays
    // at the one loaded document.
    EXPECT_EQ(Form->DocumentWindows().size(), 1u);
}

// Starts a second check while the first is still running, and expects the first interpreter
// process to be ended and collected.
TEST_F(ToolWindowsTest, ANewCheckEndsTheOneStillRunning)
{
    CreateForm();
    // An interpreter whose first check never ends: it leaves its process id
    // and waits; the next one answers at once.
    const QString started = FilesPath() + QStringLiteral("/first.pid");
    // The fake interpreter uses "for last; do :; done" to leave its last argument, the checked
    // file, in $last. On its first run it writes its pid to a ".part" file and renames it, so the
    // test never reads a half-written pid. It then execs sleep, which keeps that same pid. Every
    // later run prints the success line at once.
    const QString interpreter = WriteFile(
        QStringLiteral("bin/php-cgi"),
        QStringLiteral("#!/bin/sh\nfor last; do :; done\n"
                       "if [ ! -e '%1' ]; then echo $$ > '%1.part' && mv '%1.part' '%1'; exec sleep 300; fi\n"
                       "echo \"No syntax errors detected in $last\"\n")
            .arg(started)
            .toUtf8());
    // Without the owner's execute bit, the form could not start the script.
    QFile::setPermissions(interpreter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Environment.CgiPath = interpreter;
    const QString good = WriteFile(QStringLiteral("good.php"), "<?php\necho 'fine';\n");
    ASSERT_NE(Form->LoadFile(good), nullptr);

    Form->acSyntaxCheck->trigger();
    // The pid file's existence shows that the first interpreter is running and blocked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, kPatienceMs));
    // The pid must be positive, so that kill below targets that process and not a process group.
    const pid_t first = pid_t(ReadFile(started).trimmed().toInt());
    ASSERT_GT(first, 0);
    EXPECT_TRUE(Form->SyntaxCheckRunning());

    // RunSyntaxCheck triggers a second check. Its output must be the only output, so nothing from
    // the killed first run may reach the list.
    const QStringList lines = RunSyntaxCheck();
    EXPECT_EQ(lines, QStringList{QStringLiteral("No syntax errors detected in ") + good});
    // The first check is ended and its process collected (a process that has
    // ended but is not collected still answers a signal of 0).
    EXPECT_TRUE(QTest::qWaitFor([&] { return kill(first, 0) != 0 && errno == ESRCH; }, kPatienceMs))
        << "the first check's interpreter " << first << " is still there";
}

// Feeds messages to the Output window directly, without an interpreter, to test how named files
// are opened.
TEST_F(ToolWindowsTest, AMessageNamingAnotherFileOpensThatFile)
{
    CreateForm();
    const QString active = WriteFile(QStringLiteral("active.php"), "<?php\n\n\n\n");
    const QString named = WriteFile(QStringLiteral("lib/named.php"), "<?php\na\nb\nc\nd\n");
    ASSERT_NE(Form->LoadFile(active), nullptr);
    // The empty strings at both ends are dropped. A "Warning:" line is classed miWarning, and the
    // "Deprecated:" line is classed miInformation.
    Form->OutputForm->DisplayMessages({QString(), QStringLiteral("Warning: x in %1 on line 4").arg(named),
                                       QStringLiteral("Deprecated: y in /nowhere/gone.php on line 2"), QString()});
    ASSERT_EQ(Form->OutputForm->MessageListBox->count(), 2); // the empty lines are left out
    EXPECT_EQ(Form->OutputForm->MessageListBox->item(0)->data(Qt::UserRole).toInt(), miWarning);
    EXPECT_EQ(Form->OutputForm->MessageListBox->item(1)->data(Qt::UserRole).toInt(), miInformation);

    DoubleClickMessage(QStringLiteral("named.php"));
    TEditorForm *opened = Form->GetActiveFrame();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->LocalFile(), named);
    EXPECT_EQ(opened->Editor->CaretY(), 4);

    // A file that does not exist opens nothing and leaves the caret alone.
    DoubleClickMessage(QStringLiteral("gone.php"));
    // Two windows, the active file and the named one, remain. A message naming a file that does
    // not exist adds no window and shows no warning box.
    EXPECT_EQ(Form->DocumentWindows().size(), 2u);
    EXPECT_EQ(Form->GetActiveFrame(), opened);
    EXPECT_TRUE(MessagesOf(TMessageKind::mkWarning).isEmpty());
}

// Points CgiPath at a path that does not exist. Both the syntax check and the console run must
// then warn instead of starting anything.
TEST_F(ToolWindowsTest, WithoutAnInterpreterTheUserIsTold)
{
    CreateForm();
    const QString missing = FilesPath() + QStringLiteral("/no/php-cgi");
    Environment.CgiPath = missing;
    int run = 0;
    // Counts every attempt to start a detached program; it must stay at 0.
    Form->OnStartDetached = [&run](const QStringList &, const QString &) { return ++run, true; };
    ASSERT_NE(Form->LoadFile(WriteFile(QStringLiteral("a.php"), "<?php\n")), nullptr);
    // After the warning the environment options open, where the interpreter is named: cancelled here.
    QStringList opened;
    // A zero timer fires from inside the modal loop that the next action opens. It records the
    // active modal widget's object name and closes it. So it is armed anew before each trigger.
    const auto cancelOptions = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                opened << dialog->objectName();
                dialog->close();
            }
        });
    };
    cancelOptions();
    Form->acSyntaxCheck->trigger();
    cancelOptions();
    Form->acRunConsole->trigger();
    // One dialog for each action, so both actions open the environment options.
    EXPECT_EQ(opened.size(), 2) << opened.join(u',').toStdString();
    const QStringList warnings = MessagesOf(TMessageKind::mkWarning);
    ASSERT_EQ(warnings.size(), 2);
    // The first warning names the problem and the path looked for.
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("No PHP interpreter"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(missing));
    // No check may be left marked as running, and the Output window gets no lines.
    EXPECT_FALSE(Form->SyntaxCheckRunning());
    EXPECT_EQ(Form->OutputForm->MessageListBox->count(), 0);
    EXPECT_EQ(run, 0);
}

// The terminal is stored in the settings before CreateForm, so the form reads it when it is
// created.
TEST_F(ToolWindowsTest, ConsoleRunHandsTheFileToTheTerminalAsAnArgument)
{
    const QString terminal = WriteFile(QStringLiteral("bin/my-term"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Setting(QStringLiteral("Environment"), QStringLiteral("Terminal"), terminal);
    CreateForm();
    // The fake interpreter only needs to exist, since no process is really started here.
    Environment.CgiPath = WriteFile(QStringLiteral("bin/php-cgi"), "#!/bin/sh\n");
    QStringList started;
    QString folder;
    Form->OnStartDetached = [&](const QStringList &arguments, const QString &workingFolder) {
        started = arguments;
        folder = workingFolder;
        return true;
    };
    // The name holds a space, a semicolon and "$(x)". These would change the command if it went
    // through a shell, so the arguments must equal ConsoleRunArguments exactly.
    const QString script = WriteFile(QStringLiteral("web/a b; $(x).php"), "<?php echo 1;\n");
    TEditorForm *form = Form->LoadFile(script);
    ASSERT_NE(form, nullptr);
    Form->acRunConsole->trigger();
    EXPECT_EQ(started, ConsoleRunArguments(terminal, Environment.CgiPath, script));
    // The working folder is the script's own folder.
    EXPECT_EQ(folder, QFileInfo(script).absolutePath());

    // Unsaved text runs from its copy; a terminal that fails to start is reported.
    form->Editor->SetSelTextExternal(QStringLiteral("x"));
    Form->OnStartDetached = [&](const QStringList &arguments, const QString &) {
        started = arguments;
        return false;
    };
    Form->acRunConsole->trigger();
    // The copy is passed as the last argument and exists on disk when the terminal starts.
    EXPECT_EQ(started.last(), TEditorForm::TemporaryFileName(script));
    EXPECT_TRUE(QFileInfo::exists(started.last()));
    // A false return from the start is reported as a single error that names the terminal.
    ASSERT_EQ(MessagesOf(TMessageKind::mkError).size(), 1);
    EXPECT_TRUE(MessagesOf(TMessageKind::mkError)[0].contains(terminal));
}

// Each line is 13 bytes of "[error] line ", 3 digits, 8 dots and a newline: 25 bytes. So 120 lines
// make 3000.
TEST_F(ToolWindowsTest, ServerLogsWindow)
{
    QByteArray log;
    for (int i = 0; i < 120; ++i)
        log += "[error] line " + QByteArray::number(i).rightJustified(3, '0') + QByteArray(8, '.') + '\n';
    // The size check confirms the arithmetic. At this size all 120 lines fit in the part of the
    // log that is shown.
    ASSERT_EQ(log.size(), 3000);
    Setting(QStringLiteral("HttpServer"), QStringLiteral("ErrorLog"), WriteFile(QStringLiteral("error.log"), log));
    CreateForm();
    Form->show();
    // The log window stays hidden until acServerLogs is triggered.
    EXPECT_FALSE(Form->LogForm->isVisible());
    Form->acServerLogs->trigger();
    ASSERT_TRUE(Form->LogForm->isVisible());
    QListWidget *list = Form->LogForm->LogListBox;
    ASSERT_EQ(list->count(), 121);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("LAST PART OF ERROR LOG"));
    EXPECT_EQ(list->item(120)->text(), QStringLiteral("[error] line 119........"));

    // No access log is set in the settings, so the list is replaced by a single hint.
    Form->LogForm->AccessLogButton->trigger();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Unable to find Access Log! Please check environment options"));

    // Closing the window empties the list, so stale lines never show.
    Form->LogForm->close();
    EXPECT_FALSE(Form->LogForm->isVisible());
    EXPECT_EQ(list->count(), 0);
    // Reopening starts from the error log again, not from the access log shown last.
    Form->acServerLogs->trigger(); // shows the error log again
    EXPECT_EQ(list->count(), 121);
}

// With the shipped settings (no log files named) the window shows the
// built-in server's own logs and follows them: a script's fatal error, with
// its request, in the error log and the Output window, each request in the
// access log.
TEST_F(ToolWindowsTest, ServerLogsFollowTheBuiltInServer)
{
    // The built-in server runs scripts through the real interpreter, so the test is skipped
    // without it.
    if (PhpCgi().isEmpty())
        GTEST_SKIP() << "php-cgi is not installed";
    const QString fatal = WriteFile(QStringLiteral("site/fatal.php"), "<?php echo 'before';\nnope();\n");
    CreateForm();
    Form->show();
    // The module serves from the program's data folder, with its own settings source and ports.
    THttpModule module(ProgramFolder() + QStringLiteral("data/"));
    // Script and connection time-outs far above what a passing run needs.
    module.CgiRunner().SetTimeOut(kPatienceMs);
    module.Limits.HeadTimeOut = module.Limits.ReadTimeOut = module.Limits.WriteTimeOut = kPatienceMs;
    // The module writes to the built-in log paths, which the log window reads when no log files
    // are named in the settings.
    module.SetLogFiles(BuiltInServerLogPath(true), BuiltInServerLogPath(false));
    // Serves the "site" folder with the default index files and PHP filter, using the real
    // interpreter.
    module.SettingsSource = [this] {
        return TServerSettings{FilesPath() + QStringLiteral("/site"), QString::fromLatin1(kDefaultIndexFiles), PhpCgi(),
                               QString::fromLatin1(kDefaultPhpFilter), QString()};
    };
    // The pid picks a port from 21400 to 21899, so test processes running side by side seldom
    // collide.
    module.SetDefaultPort(21400 + int(QCoreApplication::applicationPid() % 500));
    ASSERT_TRUE(module.ActivateServer(true));
    // Routes the module's messages to the form's Output window.
    Form->TakeServerMessages(module);

    Form->acServerLogs->trigger();
    QListWidget *list = Form->LogForm->LogListBox;
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("LAST PART OF ERROR LOG"));
    // The script calls an undefined function, so the response status is 500.
    EXPECT_EQ(HttpGet(module.DefaultPort(), "/fatal.php?id=7").Status, 500);
    // Returns true when any row contains the text, not only when a row equals it.
    auto listed = [](QListWidget *box, const QString &text) {
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->text().contains(text))
                return true;
        return false;
    };
    const QString error = QStringLiteral("GET /fatal.php?id=7: PHP Fatal error:  Uncaught Error: Call to undefined "
                                         "function nope()");
    // The error arrives asynchronously, prefixed with the request line, both in the log window and
    // in the Output window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(list, error); }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(Form->OutputForm->MessageListBox, error); }, kPatienceMs));
    EXPECT_TRUE(Form->OutputForm->isVisible());
    // The message names the file and its line: a double click goes there.
    EXPECT_TRUE(listed(Form->OutputForm->MessageListBox, fatal + QStringLiteral(" on line 2")));

    // Switching to the access log replaces the heading. The request just made is listed with its
    // 500.
    Form->LogForm->AccessLogButton->trigger();
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("LAST PART OF ACCESS LOG"));
    EXPECT_TRUE(listed(list, QStringLiteral("\"GET /fatal.php?id=7 HTTP/1.1\" 500 ")));
    // A missing static file is logged with status 403. The wait is needed because the window
    // follows the log as it grows.
    HttpGet(module.DefaultPort(), "/missing.html");
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(list, QStringLiteral("\"GET /missing.html HTTP/1.1\" 403 ")); },
                                kPatienceMs));
    // Stops the server before the module goes out of scope.
    module.ActivateServer(false);
}

// "sub.ph" becomes a folder, because a file is written inside it.
TEST_F(ToolWindowsTest, FileExplorerFiltersByMasksAndOpensFiles)
{
    for (const char *name : {"a.php", "b.PHP", "c.ph", "d.txt", "Makefile", ".hidden.php", "sub.ph/inner.php"})
        WriteFile(QStringLiteral("site/") + QLatin1String(name), "<?php\n");
    const QString site = FilesPath() + QStringLiteral("/site");
    CreateForm();
    TFileExplorerForm &explorer = *Form->FileExplorerForm;
    // The filter text alternates a label and its masks, separated by "|". Index 0 is
    // "*.php;*.inc".
    explorer.SetFilterText(QStringLiteral("PHP Files|*.php;*.inc|Short|*.ph|All Formats|*.*"));
    explorer.SetFolder(site);
    const auto shows = [&](const QStringList &expected) {
        return QTest::qWaitFor([&] { return VisibleNames(explorer) == expected; }, kPatienceMs);
    };
    // The masks ignore case, so b.PHP shows, and hidden files show too. The folder sub.ph stays
    // listed even though no mask covers it.
    EXPECT_TRUE(shows({".hidden.php", "a.php", "b.PHP", "sub.ph"})) << VisibleNames(explorer).join(u' ').toStdString();
    explorer.FilterEdit->setCurrentIndex(1);
    // CurrentMasks returns the masks of the chosen entry, without its label.
    EXPECT_EQ(explorer.CurrentMasks(), QStringLiteral("*.ph"));
    EXPECT_TRUE(shows({"c.ph", "sub.ph"})) << VisibleNames(explorer).join(u' ').toStdString();
    explorer.FilterEdit->setCurrentIndex(2);
    // "*.*" lets through even Makefile, which has no dot.
    EXPECT_TRUE(shows({".hidden.php", "Makefile", "a.php", "b.PHP", "c.ph", "d.txt", "sub.ph"}))
        << VisibleNames(explorer).join(u' ').toStdString();

    // The list's columns: name, size, type, modified, then attributes, accessed, created and path.
    QStringList headers;
    for (int column = 0; column < explorer.ListModel->columnCount(); ++column)
        headers.append(explorer.ListModel->headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"Name", "Size", "Type", "Modified", "Attributes", "Accessed", "Created", "Path"}));
    // Sets the permissions to owner read and write plus group read, which must show as
    // "-rw-r-----" in the attributes column.
    QFile::setPermissions(site + QStringLiteral("/d.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QModelIndex text = explorer.ListModel->index(site + QStringLiteral("/d.txt"));
    const auto cell = [&](const QModelIndex &index, int column) {
        return explorer.ListModel->data(index.siblingAtColumn(column)).toString();
    };
    // The model refreshes asynchronously, so the new permissions are polled for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(text, 4) == QStringLiteral("-rw-r-----"); }, kPatienceMs))
        << cell(text, 4).toStdString();
    // The path column holds the containing folder, not the full file name.
    EXPECT_EQ(cell(text, 7), site);
    EXPECT_FALSE(cell(text, 5).isEmpty()) << "accessed";
    // A folder's attributes start with "d".
    EXPECT_EQ(cell(explorer.ListModel->index(site + QStringLiteral("/sub.ph")), 4).left(1), QStringLiteral("d"));

    // A double click on a file opens it; on a folder enters it.
    const QModelIndex file = explorer.ListModel->index(site + QStringLiteral("/a.php"));
    explorer.LocalListView->setCurrentIndex(file);
    // Double-clicking the current entry opens the file as a document.
    explorer.LocalListViewDblClick();
    ASSERT_NE(Form->GetActiveFrame(), nullptr);
    EXPECT_EQ(Form->GetActiveFrame()->LocalFile(), site + QStringLiteral("/a.php"));
    explorer.LocalListView->setCurrentIndex(explorer.ListModel->index(site + QStringLiteral("/sub.ph")));
    explorer.LocalListViewDblClick();
    // Double-clicking the folder changes the explorer's folder and opens no document.
    EXPECT_EQ(explorer.Folder(), site + QStringLiteral("/sub.ph"));
    EXPECT_EQ(Form->DocumentWindows().size(), 1u);

    // The folder shown comes back with the next start, listed once the window shows.
    DestroyForm();
    CreateForm();
    EXPECT_EQ(Form->FileExplorerForm->Folder(), site + QStringLiteral("/sub.ph"));
    Form->show();
    Form->acFileExplorer->trigger();
    ASSERT_TRUE(Form->FileExplorerForm->isVisible());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return VisibleNames(*Form->FileExplorerForm) == QStringList{"inner.php"}; }, kPatienceMs))
        << VisibleNames(*Form->FileExplorerForm).join(u' ').toStdString();
}

// Tests the explorer's own context menu and the actions behind its entries.
TEST_F(ToolWindowsTest, FileExplorerContextMenu)
{
    const QString a = WriteFile(QStringLiteral("site/a.php"), "<?php\n");
    const QString b = WriteFile(QStringLiteral("site/b.php"), "<?php\n");
    const QString site = QFileInfo(a).absolutePath();
    CreateForm();
    Form->show();
    TFileExplorerForm &explorer = *Form->FileExplorerForm;
    Form->acFileExplorer->trigger();
    ASSERT_TRUE(explorer.isVisible());
    explorer.SetFolder(site);
    // Waits until both files are listed, so the row for a has a real rectangle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleNames(explorer).size() == 2; }, kPatienceMs));

    // Our own menu on an entry, and the action that turns it off and on.
    EXPECT_TRUE(explorer.acContextMenu->isChecked());
    // Emitting the signal directly at a row's center stands in for a right click.
    const QRect row = explorer.LocalListView->visualRect(explorer.ListModel->index(a));
    emit explorer.LocalListView->customContextMenuRequested(row.center());
    QStringList items;
    for (QAction *action : explorer.ContextMenu->actions())
        if (!action->isSeparator())
            items.append(action->text());
    // Separators are skipped, so only these five labelled actions are compared, in menu order.
    EXPECT_EQ(items, (QStringList{"&Open", "&Copy Path", "Open Containing &Folder", "&Rename...", "Move to &Trash"}));
    explorer.ContextMenu->close();
    // The first toggle turns the menu off and sets the list view's policy to NoContextMenu. The
    // second turns it back on, which restores CustomContextMenu on the tree view as well.
    explorer.acContextMenu->trigger();
    EXPECT_FALSE(explorer.acContextMenu->isChecked());
    EXPECT_EQ(explorer.LocalListView->contextMenuPolicy(), Qt::NoContextMenu);
    explorer.acContextMenu->trigger();
    EXPECT_EQ(explorer.LocalTreeView->contextMenuPolicy(), Qt::CustomContextMenu);

    explorer.CopyPath(a);
    EXPECT_EQ(QApplication::clipboard()->text(), a);
    {
        // The recorder is scoped to this block, so the "file" handler is removed before later
        // steps.
        TUrlRecorder recorder({QStringLiteral("file")});
        explorer.OpenContainingFolder(a);
        ASSERT_EQ(recorder.Urls.size(), 1);
        // The folder that holds the file is opened, not the file itself.
        EXPECT_EQ(recorder.Urls[0], QUrl::fromLocalFile(site));
    }

    // Renaming an open document's file takes the document along.
    TEditorForm *form = Form->LoadFile(a);
    ASSERT_NE(form, nullptr);
    // A new name with a "/" is refused, and so is a name already taken. Each refusal gives one
    // error, and the file stays where it was.
    EXPECT_FALSE(explorer.RenameEntry(a, QStringLiteral("x/y.php")));
    EXPECT_FALSE(explorer.RenameEntry(a, QStringLiteral("b.php"))); // taken
    EXPECT_EQ(MessagesOf(TMessageKind::mkError).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(a));
    // A successful rename moves the file, and the open document now refers to the new path.
    EXPECT_TRUE(explorer.RenameEntry(a, QStringLiteral("renamed.php")));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(form->LocalFile(), site + QStringLiteral("/renamed.php"));

    // Move to Trash asks first.
    Answers = {mrNo};
    EXPECT_FALSE(explorer.TrashEntry(b));
    EXPECT_TRUE(QFileInfo::exists(b));
    // The trash is the test's own: with the home folder on another mount than
    // the file, the trash would be one at the top of that mount instead.
    const QByteArray home = qgetenv("HOME");
    const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    // HOME is set to the parent of XDG_DATA_HOME and restored right after the call, before any
    // check that could fail.
    qputenv("HOME", QFile::encodeName(QFileInfo(data).absolutePath()));
    Answers = {mrYes};
    const bool trashed = explorer.TrashEntry(b);
    qputenv("HOME", home);
    EXPECT_TRUE(trashed);
    EXPECT_FALSE(QFileInfo::exists(b));
    // The trash keeps the file under files/ and a matching .trashinfo record under info/.
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/b.php")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/info/b.php.trashinfo")));
    // The last question asked names the file to be trashed.
    EXPECT_TRUE(MessagesOf(TMessageKind::mkQuestion).last().contains(b));
}

TEST_F(ToolWindowsTest, HelpCommands)
{
    CreateForm();
    // An empty answer means no desktop program is missing, so each command goes straight to the
    // URL handlers.
    Form->OnCheckDesktopProgram = [](const QUrl &) { return QString(); };
    TUrlRecorder recorder({QStringLiteral("file"), QStringLiteral("https"), QStringLiteral("mailto")});
    Form->acHelpTopics->trigger();
    Form->acHomePage->trigger();
    Form->acCustomerSupport->trigger();
    // Three URLs arrive, in trigger order: help index, home page, support mail.
    ASSERT_EQ(recorder.Urls.size(), 3);
    const QString index = recorder.Urls[0].toLocalFile();
    EXPECT_TRUE(index.endsWith(QStringLiteral("/help/index.html"))) << index.toStdString();
    EXPECT_TRUE(QFileInfo(index).isFile());
    EXPECT_EQ(recorder.Urls[1].toString(), QStringLiteral("https://www.tallowmere.example/vantora/?referer=Vantora"));
    EXPECT_EQ(recorder.Urls[2].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(recorder.Urls[2].path(), QStringLiteral("support@tallowmere.example"));
    // FullyDecoded turns the encoded space in the subject back into a space.
    EXPECT_EQ(recorder.Urls[2].query(QUrl::FullyDecoded), QStringLiteral("subject=Vantora 2010"));

    // Every page the help links to is there.
    const QDir help = QFileInfo(index).dir();
    // Group 1 takes the link target up to any "#" or closing quote, and group 2 takes the optional
    // fragment. So "a.html#x" is checked as "a.html".
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)(#[^\"]*)?\""));
    int pages = 0;
    for (const QString &page : help.entryList({QStringLiteral("*.html")})) {
        ++pages;
        const QString html = QString::fromUtf8(ReadFile(help.filePath(page)));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Each target is resolved against the help folder. A broken link fails with its page
            // and target named.
            EXPECT_TRUE(QFileInfo(help.filePath(target)).isFile())
                << page.toStdString() << " -> " << target.toStdString();
        }
    }
    // At least five pages, so an empty or near-empty help folder also fails.
    EXPECT_GE(pages, 5);

    // A page that is missing is reported instead of handed to the browser.
    Form->ShowHelpTopic(QStringLiteral("no-such-page.html"));
    EXPECT_EQ(recorder.Urls.size(), 3);
    ASSERT_EQ(MessagesOf(TMessageKind::mkWarning).size(), 1);
}

TEST_F(ToolWindowsTest, HelpCommandsSayWhatIsMissing)
{
    CreateForm();
    // PATH and BROWSER are saved here and restored before the F1 part below.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qunsetenv("BROWSER");
    QTemporaryDir bin;
    // PATH now holds only an empty temporary folder, so xdg-open cannot be found.
    qputenv("PATH", QFile::encodeName(bin.path()));
    const QUrl mail(QStringLiteral("mailto:support@tallowmere.example"));
    const QUrl web(QStringLiteral("https://www.tallowmere.example/"));

    // Without the desktop's opener each command says so.
    Form->acHelpTopics->trigger();
    Form->acCustomerSupport->trigger();
    Form->acHomePage->trigger();
    // Warnings come in trigger order: help, support, home page. Each one names xdg-open as what is
    // missing.
    QStringList warnings = MessagesOf(TMessageKind::mkWarning);
    ASSERT_EQ(warnings.size(), 3);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("The help page "))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("index.html")));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("Write to support@tallowmere.example from your mail program")))
        << warnings[1].toStdString();
    EXPECT_TRUE(warnings[2].contains(QStringLiteral("www.tallowmere.example")));
    for (const QString &warning : warnings)
        EXPECT_TRUE(warning.contains(QStringLiteral("xdg-open"))) << warning.toStdString();

    // With an opener but no program set up for the address: that is said.
    auto script = [&](const QString &name, const QByteArray &body) {
        QFile file(bin.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    };
    // What keeps an address from opening, as the desktop says it through the event loop.
    const auto missing = [&](const QUrl &url) {
        // The answer comes through a callback, so it is waited for. A missing answer is turned
        // into a text that no expectation here accepts.
        std::optional<QString> answer;
        Form->FindMissingDesktopProgram(url, [&answer](const QString &said) { answer = said; });
        // No answer in time reads "<no answer>", which the checks below name.
        (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, kPatienceMs);
        return answer.value_or(QStringLiteral("<no answer>"));
    };
    // Both tools exist but print nothing, so no default program is known for mail or web
    // addresses.
    script(QStringLiteral("xdg-open"), "exit 0\n");
    script(QStringLiteral("xdg-mime"), "exit 0\n");
    EXPECT_EQ(missing(mail),
              QStringLiteral("no mail program is set up for \"mailto:\" addresses"));
    EXPECT_EQ(missing(web), QStringLiteral("no web browser is set up"));
    Form->acCustomerSupport->trigger();
    // The warning for the support command arrives asynchronously, so the count is polled before
    // the text is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return MessagesOf(TMessageKind::mkWarning).size() >= 4; }, kPatienceMs));
    warnings = MessagesOf(TMessageKind::mkWarning);
    ASSERT_EQ(warnings.size(), 4);
    EXPECT_TRUE(warnings[3].contains(QStringLiteral("no mail program is set up"))) << warnings[3].toStdString();

    // A default program, or a browser named in BROWSER, will do.
    script(QStringLiteral("xdg-mime"), "echo mail.desktop\n");
    EXPECT_EQ(missing(mail), QString());
    script(QStringLiteral("xdg-mime"), "exit 0\n");
    // With xdg-mime silent again, BROWSER makes web addresses open. A local file needs neither,
    // while mail is again missing.
    qputenv("BROWSER", "true");
    EXPECT_EQ(missing(web), QString());
    EXPECT_EQ(missing(QUrl::fromLocalFile(QStringLiteral("/tmp/a.html"))), QString());
    EXPECT_NE(missing(mail), QString());

    // The saved BROWSER is restored, or unset again if it was empty before.
    qputenv("PATH", path);
    if (browser.isEmpty())
        qunsetenv("BROWSER");
    else
        qputenv("BROWSER", browser);

    // F1 without a manual says why the environment options open.
    const QString stored = Environment.DocumentationPath;
    // With no manual set, F1 explains itself in a note and opens the environment options. The
    // timer records their title and closes them.
    Environment.DocumentationPath.clear();
    QString dialog;
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            dialog = modal->windowTitle();
            modal->close();
        }
    });
    Form->acPhpHelp->trigger();
    // The stored path is put back before the checks, so a failure cannot leave it cleared.
    Environment.DocumentationPath = stored;
    const QStringList notes = MessagesOf(TMessageKind::mkInformation);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("No PHP manual is set up."))) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("\"PHP Help File\"")));
    EXPECT_EQ(dialog, QStringLiteral("Environment Options"));
}

TEST_F(ToolWindowsTest, PhpManualOpensThePageOfTheWordAtTheCaret)
{
    CreateForm();
    // The manual folder has an index and one function page. For "str_replace" the expected page is
    // "function.str-replace.html".
    const QString index = WriteFile(QStringLiteral("manual/index.html"), "<html></html>\n");
    const QString page = WriteFile(QStringLiteral("manual/function.str-replace.html"), "<html></html>\n");
    TEditorForm *form = Form->LoadFile(WriteFile(QStringLiteral("a.php"), "<?php str_replace('a', 'b', $c);\n\n"));
    ASSERT_TRUE(form);
    const QString stored = Environment.DocumentationPath;
    Environment.DocumentationPath = QFileInfo(index).path();
    // Nothing is reported missing, so each manual page reaches the recorder.
    Form->OnCheckDesktopProgram = [](const QUrl &) { return QString(); };
    TUrlRecorder recorder({QStringLiteral("file")});

    form->Editor->SetCaretXY(BufferCoord(10, 1)); // inside "str_replace"
    // acPhpHelp and TopicSearchItem are triggered on different carets: the first opens the
    // function page, the second the index.
    Form->acPhpHelp->trigger();
    form->Editor->SetCaretXY(BufferCoord(1, 2)); // no word: the manual's first page
    Form->TopicSearchItem->trigger();
    // A manual folder that does not exist gives an empty page name.
    Environment.DocumentationPath = QFileInfo(index).path() + QStringLiteral("/gone");
    EXPECT_TRUE(TMainForm::PhpManualPage(Environment.DocumentationPath, QStringLiteral("strlen")).isEmpty());
    Environment.DocumentationPath = stored;

    ASSERT_EQ(recorder.Urls.size(), 2);
    EXPECT_EQ(recorder.Urls[0].toLocalFile(), page);
    EXPECT_EQ(recorder.Urls[1].toLocalFile(), index);
    // When the documentation path is a file, that file is returned for any word.
    EXPECT_EQ(TMainForm::PhpManualPage(index, QStringLiteral("strlen")), index) << "a file is the manual itself";
}

TEST_F(ToolWindowsTest, AboutBox)
{
    CreateForm();
    Form->OnCheckDesktopProgram = [](const QUrl &) { return QString(); };
    TUrlRecorder recorder({QStringLiteral("https")});
    bool seen = false;
    // Should the box not be found, it still goes.
    QTimer::singleShot(5000, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    QTimer::singleShot(0, [&] {
        // The ASSERT returns only from this lambda. seen then stays false, and the check after the
        // trigger fails.
        auto *box = dynamic_cast<TCreditsForm *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        // The box is 400 by 300 and has no frame. Its version text is longer than the "version "
        // prefix alone.
        EXPECT_EQ(box->size(), QSize(400, 300));
        EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(box->VersionLabel->text().startsWith(QStringLiteral("version ")));
        EXPECT_GT(box->VersionLabel->text().size(), 8);
        EXPECT_TRUE(box->CreditsLabel->text().contains(QStringLiteral("Qt ")));
        EXPECT_TRUE(box->CreditsLabel->text().contains(QStringLiteral("Tallowmere Software")));
        EXPECT_EQ(box->ContinueButton->text(), QStringLiteral("&Continue"));
        EXPECT_TRUE(box->ContinueButton->isDefault());
        // The link at the top right opens the home page.
        QTest::mouseClick(box->Label5, Qt::LeftButton);
        EXPECT_EQ(recorder.Urls.size(), 1);
        // When the environment variable names a file, a picture of the box is saved there.
        const QString shot = qEnvironmentVariable("VANTORA_ABOUT_SHOT");
        if (!shot.isEmpty())
            box->grab().save(shot);
        // Continue is the default button and closes the box.
        QTest::mouseClick(box->ContinueButton, Qt::LeftButton);
    });
    Form->acCredits->trigger();
    EXPECT_TRUE(seen);
    // No TCreditsForm is left among the form's children, so the box is deleted once closed.
    for (QDialog *dialog : Form->findChildren<QDialog *>()) // gone once closed
        EXPECT_EQ(dynamic_cast<TCreditsForm *>(dialog), nullptr);
}

} // namespace

} // namespace tool_windows_test

#include "tool_windows_test.moc"
