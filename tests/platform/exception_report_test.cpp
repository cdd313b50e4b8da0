/*
 * Exercises the exception and crash reporting of the platform layer. It starts with caught
 * exceptions described with the stack recorded at their throw while tracking is on, exceptions of
 * tracked threads passed to a settable handler, and stacks listed for other tracked threads. It
 * then checks the report's text, its section order, the module list parsed from a memory map, the
 * stamped log file and how appending treats symbolic links in sticky shared folders. Mail sending
 * is driven through small shell scripts, with a QCoreApplication supplying the event loop that
 * delivers their end. Crash tests run a helper process that dies by signal or uncaught exception,
 * then read the log it leaves, also after cutting it before the readable stack so the next start
 * must decode it.
 */
#include "platform/CrashLog.h"
#include "platform/ElfSymbols.h"
#include "platform/ExceptionReport.h"
#include "platform/ExceptionTracker.h"
#include "platform/VeError.h"

#include "common/TestPaths.h"
#include "common/QtPrint.h"
#include "common/Patience.h"
#include "common/LinkSwapper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace exception_report_test {

namespace {

// noinline keeps this frame in the recorded stack so tests can find its name; the depth only
// decides whether to throw, so any positive value throws EVeError.
__attribute__((noinline)) void ThrowFromHere(int depth)
{
    if (depth > 0)
        throw EVeError(QStringLiteral("Cannot open the file"));
}

// Throws a non-class value, to check that a plain int is described by its type name with
// IsException false.
__attribute__((noinline)) void ThrowNumberFromHere()
{
    throw 42;
}

// Gives the formatted innermost frame, or an empty string when no stack was recorded or it has no
// frames, so callers can use contains() without guarding.
QString FirstFrame(const TExceptionInfo &info)
{
    return info.Stack && !info.Stack->Frames.empty() ? FormatStackFrame(info.Stack->Frames.front()) : QString();
}

// Joins the formatted frames with newlines so a single contains() searches the whole stack.
QString StackText(const TStackTrace &stack)
{
    return FormatStackTrace(stack).join(u'\n');
}

// Scope guard: tracking runs for the test's lifetime and is stopped on exit, so a later test such
// as NoStackWhileTrackingIsOff finds it off again.
class Tracking
{
public:
    Tracking() { StartExceptionTracking(); }
    ~Tracking() { StopExceptionTracking(); }
};

// An unopenable file reads as an empty array, which callers treat as a failure.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates and rewrites the file, succeeding only when every byte was written.
bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(ExceptionTracker, DescribesCaughtExceptionsWithTheirThrowStack)
{
    // Without this guard DescribeCurrentException records no stack, as NoStackWhileTrackingIsOff
    // shows.
    const Tracking tracking;
    TExceptionInfo info;
    try {
        ThrowFromHere(1);
    } catch (...) {
        info = DescribeCurrentException();
    }
    EXPECT_EQ(info.ClassName, "EVeError");
    EXPECT_EQ(info.Message, "Cannot open the file");
    EXPECT_TRUE(info.IsException);
    // The throw happened on the test's own thread, which must match the recorded main thread id.
    EXPECT_EQ(info.ThreadId, MainThreadId());
    ASSERT_TRUE(info.Stack.has_value());
    EXPECT_TRUE(FirstFrame(info).contains("ThrowFromHere")) << FirstFrame(info).toStdString();
    EXPECT_TRUE(StackText(*info.Stack).contains("DescribesCaughtExceptionsWithTheirThrowStack"));
    // The exception address is the innermost frame of the throw stack, not a separately captured
    // value.
    EXPECT_EQ(info.Address, info.Stack->Frames.front());

    try {
        ThrowNumberFromHere();
    } catch (...) {
        info = DescribeCurrentException();
    }
    // For a value that is not an exception class, both the class name and the message are the
    // type's name.
    EXPECT_EQ(info.ClassName, "int");
    EXPECT_EQ(info.Message, "int");
    EXPECT_FALSE(info.IsException);
    EXPECT_TRUE(FirstFrame(info).contains("ThrowNumberFromHere")) << FirstFrame(info).toStdString();

    // Thrown inside the C++ library.
    try {
        (void)std::string("x").at(5);
    } catch (...) {
        info = DescribeCurrentException();
    }
    EXPECT_EQ(info.ClassName, "std::out_of_range");
    ASSERT_TRUE(info.Stack.has_value());
    // Even when the throw happens inside the standard library, the recorded stack reaches back to
    // this test function.
    EXPECT_TRUE(StackText(*info.Stack).contains("DescribesCaughtExceptionsWithTheirThrowStack"));

    // A rethrown exception keeps the stack of its first throw.
    try {
        try {
            ThrowFromHere(1);
        } catch (...) {
            // The bare throw rethrows the same object, so the stack must stay the one taken in
            // ThrowFromHere, not one taken at this catch.
            throw;
        }
    } catch (...) {
        info = DescribeCurrentException();
    }
    EXPECT_TRUE(FirstFrame(info).contains("ThrowFromHere"));
}

// No Tracking guard here: the message is still read from the exception object, but no stack or
// address is recorded.
TEST(ExceptionTracker, NoStackWhileTrackingIsOff)
{
    TExceptionInfo info;
    try {
        ThrowFromHere(1);
    } catch (...) {
        info = DescribeCurrentException();
    }
    EXPECT_EQ(info.Message, "Cannot open the file");
    EXPECT_FALSE(info.Stack.has_value());
    EXPECT_EQ(info.Address, nullptr);
}

TEST(ExceptionTracker, ThreadExceptionsReachTheHandler)
{
    const Tracking tracking;
    std::vector<TExceptionInfo> received;
    // The previous handler is kept and restored after the worker ends, so the global handler is
    // left as it was for other tests.
    const TThreadExceptionHandler old =
        SetThreadExceptionHandler([&](const TExceptionInfo &info) { received.push_back(info); });
    // RunTrackedThread registers the thread under its description and name while the body runs,
    // and catches the escaping exception to pass it to the handler; join would not be reached if
    // it escaped the std::thread.
    std::thread worker([] { RunTrackedThread("Code explorer parser", "TParserThread", [] { ThrowFromHere(2); }); });
    worker.join();
    SetThreadExceptionHandler(old);

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Message, "Cannot open the file");
    EXPECT_EQ(received[0].ThreadDescription, "Code explorer parser");
    // ThreadId is the worker's own, not the main thread's.
    EXPECT_NE(received[0].ThreadId, MainThreadId());
    EXPECT_TRUE(FirstFrame(received[0]).contains("ThrowFromHere"));
    EXPECT_TRUE(TrackedThreads().empty()) << "the thread left the list when it ended";
}

namespace {

// Handshake state guarded by g_parkMutex: g_parked tells the test the worker has reached ParkHere,
// and g_release lets the worker leave it.
std::mutex g_parkMutex;
std::condition_variable g_parkCondition;
bool g_parked = false;
bool g_release = false;

// noinline so ParkHere shows by name in the parked thread's stack; it signals arrival and then
// blocks until released.
__attribute__((noinline)) void ParkHere()
{
    std::unique_lock lock(g_parkMutex);
    g_parked = true;
    g_parkCondition.notify_all();
    g_parkCondition.wait(lock, [] { return g_release; });
}

} // namespace

TEST(ExceptionTracker, StacksOfOtherTrackedThreads)
{
    std::thread worker([] { RunTrackedThread("Idle worker", "TWorker", [] { ParkHere(); }); });
    {
        std::unique_lock lock(g_parkMutex);
        // Waiting until the worker is parked guarantees its stack is taken while it sits inside
        // ParkHere.
        g_parkCondition.wait(lock, [] { return g_parked; });
    }
    // Registering the calling thread as tracked checks that TrackedThreadStacks leaves its caller
    // out of the result.
    const TTrackedThreadScope self("Test thread", "main");
    const auto stacks = TrackedThreadStacks(kPatienceMs); // a parked thread answers, however busy the machine
    {
        std::lock_guard lock(g_parkMutex);
        // Release only after the stacks are taken; setting the flag under the mutex keeps the
        // worker's wait predicate from missing it.
        g_release = true;
    }
    g_parkCondition.notify_all();
    worker.join();

    ASSERT_EQ(stacks.size(), 1u) << "the calling thread is not listed";
    EXPECT_EQ(stacks[0].first.Description, "Idle worker");
    EXPECT_EQ(stacks[0].first.Name, "TWorker");
    EXPECT_NE(stacks[0].first.Id, CurrentThreadId());
    EXPECT_TRUE(StackText(stacks[0].second).contains("ParkHere")) << StackText(stacks[0].second).toStdString();
}

TEST(ExceptionReport, SummaryAndHeader)
{
    TExceptionInfo info;
    info.ClassName = "EVeError";
    // A CRLF message checks that line breaks become plain newlines and that a missing final period
    // is added.
    info.Message = "Line one\r\nline two";
    EXPECT_EQ(ExceptionSummaryText(info), "There was an error during the execution of this program.\n"
                                          "The application might become unstable and even useless.\n"
                                          "It's recommended that you save your work and close this application.\n\n"
                                          "Line one\nline two.");
    // A message that already ends with a period gets no second one.
    info.Message = "Done.";
    EXPECT_TRUE(ExceptionSummaryText(info).endsWith("\n\nDone."));

    const QString rule(78, u'-');
    const QDateTime when(QDate(2010, 3, 4), QTime(5, 6, 7));
    // The address is printed as 16 zero-padded hex digits, as the expected header shows.
    info.Address = reinterpret_cast<const void *>(quintptr(0x401000));
    EXPECT_EQ(ExceptionDetailsHeader(info, "Vantora 2010", "/opt/vantora/bin/vantora", when),
              rule +
                  "\n"
                  "Exception log with detailed tech info. Generated on 2010-03-04 05:06:07.\n"
                  "You may send it to the application vendor, helping him to understand what had happened.\n"
                  " Application title: Vantora 2010\n"
                  " Application file: /opt/vantora/bin/vantora\n" +
                  rule +
                  "\n"
                  "Exception class: EVeError\n"
                  "Exception message: Done.\n"
                  "Exception address: 0000000000401000\n" +
                  rule + "\n");

    // For a non-exception throw the header drops the message line, and a thread description adds a
    // Thread line right after the class.
    info.IsException = false;
    info.ClassName = info.Message = "int";
    info.ThreadDescription = "Code explorer parser";
    const QString header = ExceptionDetailsHeader(info, "Vantora 2010", "vantora", when);
    EXPECT_FALSE(header.contains("Exception message"));
    EXPECT_TRUE(header.contains("\nException class: int\nThread: Code explorer parser\n"));
}

TEST(ExceptionReport, SectionsInTheirOrder)
{
    TExceptionInfo info;
    // Fixed ids, so the header lines can be matched literally.
    info.ThreadId = 4242;
    info.Stack = CaptureStackTrace();
    TReportInputs inputs;
    inputs.MainThreadId = 4000;
    inputs.MainThreadStack = CaptureStackTrace();
    // One other tracked thread, whose section title shows its id, its description and its name in
    // quotes.
    inputs.ThreadStacks.push_back({TTrackedThread{4243, "Code explorer parser", "TParserThread"}, CaptureStackTrace()});
    inputs.Display = TDisplayInfo{1280, 1024, 24};
    inputs.ActiveControls = {"QPlainTextEdit \"Editor\"", "TEditorForm \"EditorForm1\""};
    const QString text = CreateReportText(info, inputs);

    // Fragments that must appear in this order; each must be found after the previous one, and a
    // missing fragment gives -1, which fails the comparison.
    const char *order[] = {
        "Main thread ID = 4000\nException thread ID = 4242\n------",
        "Exception stack\nStack list, generated ",
        "Call stack for main thread\nStack list, generated ",
        "Call stack for thread 4243 Code explorer parser \"TParserThread\"\nStack list, generated ",
        "\nSystem   : ",
        "\nProcessor: ",
        "\nMemory: ",
        "\nDisplay  : 1280x1024 pixels, 24 bpp\n------",
        "\nList of loaded modules:\n[",
        "\nActive Controls hierarchy:\nQPlainTextEdit \"Editor\"\nTEditorForm \"EditorForm1\"\n------",
    };
    // Starting at -1 lets the first fragment match at position 0.
    qsizetype last = -1;
    for (const char *part : order) {
        const qsizetype at = text.indexOf(QString::fromUtf8(part));
        EXPECT_GT(at, last) << part << "\n" << text.left(3000).toStdString();
        last = at;
    }
    EXPECT_TRUE(text.contains("SectionsInTheirOrder")) << "the stacks name this test";
    EXPECT_TRUE(text.endsWith(QString(78, u'-') + "\n"));
    // Every line that begins with a dash must be a full 78-dash rule, so no rule is shorter or
    // longer.
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u'-')) {
            EXPECT_EQ(line, QString(78, u'-'));
        }
    }

    // Without a recorded stack its section is left out.
    info.Stack.reset();
    EXPECT_FALSE(CreateReportText(info, inputs).contains("Exception stack"));
}

TEST(ExceptionReport, ModulesFromTheMemoryMap)
{
    // The fixture map lists the program, libc, a versioned Qt library and a deleted file whose
    // path contains a space.
    const QByteArray maps = ReadAll(FixturePath(QStringLiteral("maps.txt")));
    ASSERT_FALSE(maps.isEmpty());
    // Version lines under each module are indented by 11 spaces.
    const QString indent(11, u' ');
    EXPECT_EQ(ModuleLinesFromMaps(maps), QStringList({
                                             "[55d0c0a00000] /usr/bin/vantora",
                                             indent + "(no module version info)",
                                             "[7f109f000000] /usr/lib/x86_64-linux-gnu/libc.so.6",
                                             indent + "6.0.0.0 - 6",
                                             "[7f10a0000000] /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2",
                                             indent + "6.4.2.0 - 6.4.2",
                                             "[7f10a1000000] /tmp/a folder/plugin (deleted)",
                                             indent + "(no module version info)",
                                         }));
    // Lines without a parsable address range and path produce no entries at all.
    EXPECT_TRUE(ModuleLinesFromMaps("garbage\n-/x\nzz-1 /y\n").isEmpty());
    // The live map of this process must list at least one module.
    EXPECT_FALSE(LoadedModuleLines().isEmpty());
}

TEST(ExceptionReport, LogFileAppendsStampedReports)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vantora-exception-2010-03-04.log");
    // The default name is the program's base name, then -exception-, then the date as yyyy-MM-dd.
    EXPECT_EQ(DefaultLogFileName("/opt/vantora/bin/vantora", QDate(2010, 3, 4)), "vantora-exception-2010-03-04.log");
    // The first report has no trailing newline and the second has one; both read back as single
    // lines, so each report ends with exactly one newline.
    ASSERT_TRUE(AppendToLogFile(path, "first report", QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7))));
    ASSERT_TRUE(AppendToLogFile(path, "second report\n", QDateTime(QDate(2010, 3, 4), QTime(5, 6, 8))));
    const QStringList lines = QString::fromUtf8(ReadAll(path)).split(u'\n');
    // Two stamp lines, two report lines and the empty piece after the final newline.
    ASSERT_EQ(lines.size(), 5);
    // Each stamp line is 78 characters, with the timestamp framed by equals signs.
    EXPECT_EQ(lines[0].size(), 78);
    EXPECT_TRUE(lines[0].contains(" 2010-03-04 05:06:07 "));
    EXPECT_TRUE(lines[0].startsWith("=====") && lines[0].endsWith("====="));
    EXPECT_EQ(lines[1], "first report");
    EXPECT_TRUE(lines[2].contains(" 2010-03-04 05:06:08 "));
    EXPECT_EQ(lines[3], "second report");
    // Appending fails when the log's folder does not exist; the folder is not created.
    EXPECT_FALSE(AppendToLogFile(dir.filePath("missing/x.log"), "text", QDateTime::currentDateTime()));
}

// A log named in a folder all users share is added to as a save writes: a
// link there is followed only where the system's guard of such folders would
// follow it, and the file added to is the one the name was walked to, even
// while another user swaps their link in and out as fast as they can.
TEST(ExceptionReport, ALogFollowsAnotherUsersLinkInASharedFolderNever)
{
    // chown and lchown to another owner need the superuser, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link needs the superuser";
    QTemporaryDir home, shared, theirs, plain;
    ASSERT_TRUE(home.isValid() && shared.isValid() && theirs.isValid() && plain.isValid());
    // 01777 makes the folder writable by everyone and sticky, the kind of shared folder the link
    // rule concerns.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs.path()).constData(), 01777), 0);
    // This sticky folder belongs to kPlanter, so a link made by kPlanter there is the folder
    // owner's own.
    ASSERT_EQ(::chown(QFile::encodeName(theirs.path()).constData(), kPlanter, kPlanter), 0);
    // Writable by everyone but not sticky, so the link rule does not apply there.
    ASSERT_EQ(::chmod(QFile::encodeName(plain.path()).constData(), 0777), 0);
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    const QByteArray secret = "the user's notes\n";
    // Makes a symbolic link at the name pointing to the notes; with another set, lchown gives the
    // link itself to kPlanter.
    const auto link = [&](const QString &at, bool another) {
        const QByteArray name = QFile::encodeName(at);
        return ::symlink(QFile::encodeName(notes).constData(), name.constData()) == 0 &&
               (!another || ::lchown(name.constData(), kPlanter, kPlanter) == 0);
    };
    struct Case {
        const char *What;
        QString Log;
        bool Followed;
    };
    // Only a link in a sticky folder owned by neither the user nor the folder's owner is refused;
    // the other three are followed and the report lands in the notes.
    const Case cases[] = {
        {"another's link in a shared folder", shared.filePath(QStringLiteral("another.log")), false},
        {"the user's own link there", shared.filePath(QStringLiteral("own.log")), true},
        {"a link of the shared folder's owner", theirs.filePath(QStringLiteral("owners.log")), true},
        {"another's link in a folder that is not sticky", plain.filePath(QStringLiteral("plain.log")), true},
    };
    ASSERT_TRUE(link(cases[0].Log, true));
    ASSERT_TRUE(link(cases[1].Log, false));
    ASSERT_TRUE(link(cases[2].Log, true));
    ASSERT_TRUE(link(cases[3].Log, true));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The notes are rewritten before each case, so an append through a followed link is
        // checked against known content.
        ASSERT_TRUE(WriteAll(notes, secret));
        QString reason;
        EXPECT_EQ(AppendToLogFile(c.Log, QStringLiteral("report"), QDateTime::currentDateTime(), &reason), c.Followed);
        const QByteArray now = ReadAll(notes);
        if (c.Followed) {
            EXPECT_TRUE(now.startsWith(secret) && now.endsWith("report\n")) << now.toStdString();
        } else {
            // A refusal leaves the notes untouched and explains itself in reason.
            EXPECT_EQ(now, secret);
            EXPECT_TRUE(reason.contains(QStringLiteral("symbolic link that another user put in a folder all users "
                                                       "share")))
                << reason.toStdString();
        }
    }

    // Their log and their link to the notes swapped at the name meanwhile.
    ASSERT_TRUE(WriteAll(notes, secret));
    const QString log = shared.filePath(QStringLiteral("swapped.log"));
    // Resume and Pause bracket each append, so the swapping only happens during the call and the
    // notes are read while it is paused.
    TLinkSwapper swapper;
    const QString problem = swapper.Start(log, notes, TLinkSwapper::TKind::FileAndLink, "their log\n");
    ASSERT_EQ(problem, QString());
    int added = 0, refused = 0;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(swapper.Running() && swapper.Resume());
        const QString report = QStringLiteral("report %1").arg(i);
        QString reason;
        const bool done = AppendToLogFile(log, report, QDateTime::currentDateTime(), &reason);
        swapper.Pause();
        // Whatever the timing, the notes never change: the append either lands in the regular file
        // the name led to or is refused.
        ASSERT_EQ(ReadAll(notes), secret) << "try " << i;
        if (done) {
            // A success must have written into the regular log the swapper keeps.
            EXPECT_TRUE(swapper.RegularBytes().contains(report.toUtf8())) << "try " << i;
            ++added;
        } else {
            EXPECT_FALSE(reason.isEmpty());
            ++refused;
        }
    }
    // How many appends land and how many are refused depends on timing, so only the counts are
    // printed and neither is asserted.
    std::cout << "[          ] " << added << " added to their log, " << refused << " refused of 300\n";
}

namespace {

// Writes an executable shell script with the given body, returning its path or an empty string
// when it cannot be written.
QString WriteScript(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString program = dir.filePath(name);
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + text) < 0)
        return {};
    script.close();
    // Owner read, write and execute is enough for QProcess to run the script.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

// An application object for the tests that need an event loop.
class TEventLoop
{
public:
    // Creates a QCoreApplication only when none exists, so several tests can each hold one without
    // making a second instance.
    TEventLoop()
    {
        if (!QCoreApplication::instance())
            m_app.emplace(m_argc, m_argv);
    }

private:
    // QCoreApplication keeps references to argc and argv, so they are members declared before
    // m_app and outlive it.
    int m_argc = 1;
    char m_name[16] = "platform_test";
    char *m_argv[2] = {m_name, nullptr};
    std::optional<QCoreApplication> m_app;
};

// What SendReportByMail reported at the mail program's end, as it comes.
struct TMailEnds {
    QStringList Messages;
    // The callback captures this, so the TMailEnds must outlive any send still pending.
    TMailEnded Sink()
    {
        return [this](const QString &message) { Messages.append(message); };
    }
    bool WaitForOne()
    {
        // Processes events in waits of up to 50 ms until a message arrives or kPatienceMs passes,
        // since the mail program ends asynchronously.
        for (QDeadlineTimer deadline(kPatienceMs); Messages.isEmpty() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !Messages.isEmpty();
    }
};

} // namespace

TEST(ExceptionReport, MailGoesAsSeparateArguments)
{
    const TEventLoop loop;
    QTemporaryDir dir;
    const QString out = dir.filePath("argv");
    const QByteArray outName = QFile::encodeName(out);
    // The fake program writes each argument followed by a zero byte to a temporary file and
    // renames it, so the test never reads a half-written file.
    const QString program = WriteScript(
        dir, "fake-mail", "printf '%s\\0' \"$@\" > \"" + outName + ".tmp\"\nmv \"" + outName + ".tmp\" \"" + outName + "\"\n");

    // The body holds quotes, command substitution, backticks and shell operators; it must reach
    // the program as one unchanged argument, and no pwned file may appear.
    const QString body = "Line \"one\"\n$(touch " + dir.filePath("pwned") + "); `id` & ' \\ *";
    TMailEnds failures;
    SendReportByMail("bugs@example.org", body, failures.Sink(), program);
    ASSERT_TRUE(failures.WaitForOne());
    // A single empty message means the program ended without error.
    EXPECT_EQ(failures.Messages, QStringList{QString()});
    failures.Messages.clear();
    const QList<QByteArray> argv = ReadAll(out).split('\0');
    // Six arguments, each ended by a zero byte, split into seven pieces, the last one empty.
    ASSERT_EQ(argv.size(), 7) << "six arguments, each closed by a zero";
    EXPECT_EQ(argv[0], "--utf8");
    EXPECT_EQ(argv[1], "--subject");
    EXPECT_EQ(argv[2], "bug report");
    EXPECT_EQ(argv[3], "--body");
    EXPECT_EQ(QString::fromUtf8(argv[4]), body);
    EXPECT_EQ(argv[5], "bugs@example.org");
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));

    // A recipient starting with dashes would read as an option; it is rejected synchronously, so
    // the message is already there without waiting.
    SendReportByMail("--attach=/etc/passwd", body, failures.Sink(), program);
    ASSERT_EQ(failures.Messages.size(), 1) << "said at once";
    EXPECT_TRUE(failures.Messages[0].contains("Invalid mail recipient")) << failures.Messages[0].toStdString();
}

TEST(ExceptionReport, AFailingMailProgramIsReportedInItsOwnWords)
{
    const TEventLoop loop;
    QTemporaryDir dir;
    // Each script is paired with the single message its end must give: the exit code in
    // parentheses, then the program's words in quotes.
    const struct {
        const char *script;
        QString expected;
    } cases[] = {
        // The opener finds no mail program; its conclusion is the last line,
        // and the message it repeats is cut.
        {"echo 'lynx: not found' >&2\necho \"fake-mail: no method available for opening 'mailto:x'\" >&2\nexit 3\n",
         "MAPI Error: (3) \"fake-mail: no method available for opening 'mailto:x'\""},
        {"echo \"no method for $(printf '%0300d' 0)\"\nexit 3\n",
         "MAPI Error: (3) \"no method for " + QString(186, u'0') + "...\""},
        {"exit 4\n", "MAPI Error: (4) \"" + dir.filePath("fake-mail") + " ended with exit code 4\""},
        {"echo 'killed' >&2\nkill -9 $$\n", "MAPI Error: (-1) \"killed\""},
    };
    // The old script is removed first so WriteScript creates a fresh file under the same name.
    for (const auto &c : cases) {
        QFile::remove(dir.filePath("fake-mail"));
        const QString program = WriteScript(dir, "fake-mail", c.script);
        TMailEnds failures;
        SendReportByMail("bugs@example.org", "body", failures.Sink(), program);
        ASSERT_TRUE(failures.WaitForOne()) << c.script;
        EXPECT_EQ(failures.Messages, QStringList{c.expected});
    }

    TMailEnds missing;
    SendReportByMail("bugs@example.org", "body", missing.Sink(), dir.filePath("no-such-program"));
    ASSERT_TRUE(missing.WaitForOne());
    // A program that cannot be started reports -1 as its code.
    EXPECT_TRUE(missing.Messages[0].startsWith("MAPI Error: (-1) \"")) << missing.Messages[0].toStdString();

    // A mail program that took the message: no error.
    TMailEnds none;
    SendReportByMail("bugs@example.org", "body", none.Sink(), WriteScript(dir, "quiet-mail", "exit 0\n"));
    ASSERT_TRUE(none.WaitForOne());
    EXPECT_EQ(none.Messages, QStringList{QString()});
}

namespace {

// Runs the helper that crashes and returns the crash log it left.
QString CrashChild(const char *mode, const QString &logPath, int expectedSignal,
                   const QString &program = PlatformHelperPath())
{
    // Forwarding the child's output lets the helper's own messages show in the test log.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    child.start(program, {QString::fromLatin1(mode), logPath});
    EXPECT_TRUE(child.waitForFinished(kPatienceMs));
    // The helper must die by a signal, and the test expects exitCode to carry that signal's
    // number.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), expectedSignal);
    // A missing log becomes an empty string, which the later checks then fail on.
    return ReadCrashLog(logPath).value_or(QString());
}

// The log as its writer leaves it when it is ended before the readable
// stack, read back as the next start reads it.
QString ReadWithoutReadableStack(const QString &log, const QString &path)
{
    QFile file(path);
    // The log is cut just after the newline before the Stack heading, as if the writer had stopped
    // before decoding; without that heading it is copied whole.
    const qsizetype stack = log.indexOf("\nStack:\n");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write((stack < 0 ? log : log.first(stack + 1)).toUtf8()) < 0)
        return {};
    file.close();
    return ReadCrashLog(path).value_or(QString());
}

QString StackOf(const QString &log)
{
    // The stack part runs from the Stack heading to the end, or is empty without one.
    const qsizetype at = log.indexOf("\nStack:\n");
    return at < 0 ? QString() : log.mid(at);
}

} // namespace

TEST(CrashLog, AFatalSignalLeavesALogForTheNextStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crash.log");
    // Before any crash, ReadCrashLog gives no value at all rather than an empty text.
    EXPECT_FALSE(ReadCrashLog(path).has_value());

    const QString log = CrashChild("crash-segv", path, SIGSEGV);
    EXPECT_TRUE(log.startsWith("Crash log of Vantora 2010\nApplication file: ")) << log.left(500).toStdString();
    EXPECT_TRUE(log.contains("Cause: SIGSEGV (invalid memory access)\nFault address: 0000000000000010\n"));
    EXPECT_TRUE(log.contains(QRegularExpression("\nTime: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\n")));
    EXPECT_TRUE(log.contains("\nRaw stack:\n["));
    EXPECT_TRUE(log.contains("\nMemory map:\n"));
    const qsizetype stack = log.indexOf("\nStack:\n");
    ASSERT_GT(stack, 0);
    EXPECT_TRUE(log.mid(stack).contains("CrashHere")) << log.mid(stack).toStdString();

    // Without time for the readable stack the next start decodes the raw one.
    const QString decoded = StackOf(ReadWithoutReadableStack(log, dir.filePath("cut.log")));
    // A decoded frame names the module, the offset in it and the demangled function, separated by
    // two spaces from the offset.
    EXPECT_TRUE(decoded.contains(QRegularExpression("\\] platform_helper \\+ 0x[0-9a-f]+  helper::CrashHere\\(unsigned long\\)\n")))
        << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("  main\n")) << decoded.toStdString();

    // The log may be read by its owner only: no group or other read bits.
    QFile::Permissions mode = QFile::permissions(path);
    EXPECT_EQ(mode & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Offered once: discarding moves it aside.
    ASSERT_TRUE(DiscardCrashLog(path));
    EXPECT_FALSE(ReadCrashLog(path).has_value());
    EXPECT_EQ(ReadCrashLog(path + ".old").value_or(QString()), log);
}

TEST(CrashLog, TheWatchdogEndsADecodingThatCannotFinishAsTheCrashWould)
{
    // The readable stack needs the loader's module list, which another
    // thread holds for good: only the watchdog ends the dying process.
    QTemporaryDir dir;
    const QString path = dir.filePath("crash.log");
    // The stuck mode still ends with SIGSEGV, as a plain crash does.
    const QString log = CrashChild("crash-stuck", path, SIGSEGV);
    EXPECT_FALSE(QString::fromUtf8(ReadAll(path)).contains("\nStack:\n")) << "the decoding never finished";
    EXPECT_TRUE(log.contains("Cause: SIGSEGV (invalid memory access)\n"));
    const QString stack = StackOf(log);
    EXPECT_TRUE(stack.contains("helper::CrashHere(unsigned long)\n")) << log.toStdString();
    // The interrupted instruction is looked up as it is, not as a return
    // address: its frame is the function that crashed.
    const QRegularExpressionMatch interrupted = QRegularExpression("\nInterrupted at: ([0-9a-f]{16})\n").match(log);
    ASSERT_TRUE(interrupted.hasMatch());
    EXPECT_TRUE(stack.contains(QRegularExpression("\\[" + interrupted.captured(1) + "\\] [^\n]*  helper::CrashHere")))
        << stack.toStdString();
}

TEST(CrashLog, AStrippedProgramStillNamesItsFunctions)
{
    // Installed programs come without symbol table and debug information.
    QTemporaryDir dir;
    const QString program = dir.filePath("platform_helper");
    // A copy is stripped so the original helper keeps its symbols for the other tests.
    ASSERT_TRUE(QFile::copy(PlatformHelperPath(), program));
    QProcess strip;
    strip.start(QStringLiteral("strip"), {QStringLiteral("--strip-all"), program});
    ASSERT_TRUE(strip.waitForFinished(kPatienceMs));
    ASSERT_EQ(strip.exitCode(), 0) << strip.readAllStandardError().toStdString();

    const QString crash = CrashChild("crash-segv", dir.filePath("segv.log"), SIGSEGV, program);
    const qsizetype stack = crash.indexOf("\nStack:\n");
    ASSERT_GT(stack, 0) << crash.left(800).toStdString();
    EXPECT_TRUE(crash.mid(stack).contains("helper::CrashHere(unsigned long)")) << crash.mid(stack).toStdString();
    // Decoded at the next start too, from the program's dynamic symbols.
    EXPECT_TRUE(StackOf(ReadWithoutReadableStack(crash, dir.filePath("cut.log")))
                    .contains("platform_helper + 0x"));
    EXPECT_TRUE(StackOf(ReadWithoutReadableStack(crash, dir.filePath("cut.log")))
                    .contains("  helper::CrashHere(unsigned long)\n"));
    // A program put in its place since is not asked for names.
    ASSERT_TRUE(QFile::copy(PlatformHelperPath(), program + ".new"));
    // rename puts a different file at the same path, so the file there is no longer the one that
    // crashed, while module name and offset still show.
    ASSERT_EQ(::rename(QFile::encodeName(program + ".new").constData(), QFile::encodeName(program).constData()), 0);
    const QString replaced = StackOf(ReadWithoutReadableStack(crash, dir.filePath("cut.log")));
    EXPECT_TRUE(replaced.contains("platform_helper + 0x")) << replaced.toStdString();
    EXPECT_FALSE(replaced.contains("CrashHere")) << replaced.toStdString();

    const QString thrown = CrashChild("crash-terminate", dir.filePath("terminate.log"), SIGABRT, program);
    const qsizetype at = thrown.indexOf("\nException stack:\n");
    ASSERT_GT(at, 0) << thrown.left(800).toStdString();
    // The exception stack section ends at the first blank line, and only that part is searched for
    // the throwing function.
    EXPECT_TRUE(thrown.mid(at).section("\n\n", 0, 0).contains("helper::ThrowOutOfHere()"))
        << thrown.mid(at).toStdString();
}

TEST(CrashLog, ALogThatCannotBeDecodedIsKeptAsItIs)
{
    // Malformed logs: one without a raw stack, one with bad addresses and map lines lacking paths,
    // and one whose only module path is the root directory.
    const QString cases[] = {
        "Crash log of Vantora 2010\nCause: SIGSEGV\n",
        "Crash log\n\nRaw stack:\n[zz]\n[]\n\nMemory map:\n1-2 r-xp 0 0:0 1\n-/x\nzz-1 r 0 0 0 /y\n",
        "Crash log\n\nRaw stack:\n[0000000000001000]\n\nMemory map:\n1000-2000 r-xp 0 0:0 1 /\n",
    };
    for (const QString &log : cases) {
        const QString read = CompleteCrashLog(log);
        EXPECT_TRUE(read.startsWith(log));
        // Decoded names are set off by two spaces, so any double space in the added text would
        // mean a function was named.
        EXPECT_FALSE(read.mid(log.size()).contains("  ")) << "no function named: " << read.toStdString();
    }
    // No ELF object, or one cut short: no names, no reading past its end.
    const QByteArray program = ReadAll(PlatformHelperPath());
    // Garbage, a 64-byte prefix and a 4096-byte prefix of the program must all give no names,
    // without reading past the given bytes.
    for (const QByteArray &bytes : {QByteArray("garbage"), program.first(64), program.first(4096)}) {
        const TElfSymbols symbols = TElfSymbols::FromBytes(bytes);
        EXPECT_TRUE(symbols.FunctionAt(0x1000).isEmpty());
        EXPECT_TRUE(symbols.FunctionAt(0).isEmpty());
    }
    EXPECT_FALSE(TElfSymbols::FromBytes("garbage").IsValid());
    EXPECT_TRUE(TElfSymbols::FromBytes(program).IsValid());
}

TEST(CrashLog, AnUncaughtExceptionIsLoggedWithItsStack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crash.log");
    const QString log = CrashChild("crash-terminate", path, SIGABRT);
    EXPECT_TRUE(log.contains("Cause: uncaught exception EVeError: nobody catches this\n"))
        << log.left(800).toStdString();
    const qsizetype thrown = log.indexOf("\nException stack:\n");
    ASSERT_GT(thrown, 0);
    // Only the block up to the first blank line after the heading is searched for the throwing
    // function.
    EXPECT_TRUE(log.mid(thrown).section("\n\n", 0, 0).contains("ThrowOutOfHere"));
    EXPECT_FALSE(log.contains("Cause: SIGABRT")) << "the abort that follows does not overwrite it";
}

} // namespace exception_report_test
