// Large files read into a document window in the background: the window is
// there at once, empty and read-only, the status bar shows the progress, the
// text arrives through the event loop; closing cancels; a failed read leaves
// nothing that could be saved over a file.
#include "common/DocumentFixture.h"

#include "text/VeError.h"
#include "common/Patience.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>

#include <set>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace background_load_test {

namespace {

// A PHP file of some megabytes with CR LF breaks and a non-ASCII character
// near its end, so that only a complete read gets its encoding and last lines.
QByteArray BigPhp(int lines)
{
    QByteArray bytes = "<?php\r\n";
    for (int i = 1; i < lines - 2; ++i)
        bytes += "echo 'line " + QByteArray::number(i) + " of a long enough text to fill the file';\r\n";
    bytes += "// \xC3\xA4 the end\r\n?>";
    return bytes;
}

class BackgroundLoad : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        oldSize = TEditorForm::SetBackgroundLoadSize(qint64(1) << 20);
    }
    void TearDown() override
    {
        TEditorForm::SetBackgroundLoadSize(oldSize);
        DocumentFixture::TearDown();
    }

    TEditorForm *Begin(const QString &file, const TBufferCoord &position = BufferCoord(1, 1))
    {
        TEditorForm *form = host->NewForm(file);
        form->BeginLoadFromFile(file, position);
        return form;
    }

    static bool WaitLoaded(TEditorForm *form)
    {
        return QTest::qWaitFor([form] { return !form->Loading(); }, kPatienceMs);
    }

    qint64 oldSize = 0;
};

// The threads of this process now.
int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST_F(BackgroundLoad, TheWindowComesAtOnceAndTheTextArrivesWithItsProgressShown)
{
    const QByteArray bytes = BigPhp(40000);
    ASSERT_GT(bytes.size(), 2 << 20);
    WriteFile(QStringLiteral("big.php"), bytes);
    TEditorForm *form = Begin(Path(QStringLiteral("big.php")), BufferCoord(1, 10));
    ASSERT_TRUE(form->Loading());
    EXPECT_FALSE(form->TextComplete());
    EXPECT_TRUE(form->Editor->ReadOnly());
    EXPECT_EQ(form->Editor->Lines()->Count(), 0);
    // The progress shows at once, before the text is in (how far the reading
    // thread has got by then depends on the machine; the steps are checked
    // below).
    ASSERT_EQ(host->progress.size(), 1);
    EXPECT_TRUE(host->progress[0].startsWith(QStringLiteral("Loading big.php... "))) << qPrintable(host->progress[0]);
    EXPECT_NE(host->progress[0], QStringLiteral("Loading big.php... 100%"));
    // A jump asked for meanwhile is where the caret lands.
    form->GotoLine(BufferCoord(1, 30000));

    ASSERT_TRUE(WaitLoaded(form));
    EXPECT_TRUE(form->TextComplete());
    EXPECT_FALSE(form->Editor->ReadOnly());
    EXPECT_FALSE(form->Editor->Modified());
    EXPECT_EQ(form->Editor->Lines()->Count(), 40000);
    EXPECT_EQ(form->Editor->Lines()->Get(40000 - 2), QStringLiteral("// \u00e4 the end"));
    EXPECT_EQ(form->Editor->CaretY(), 30000);
    // The status bar of a loaded file, the progress gone.
    EXPECT_EQ(host->panels[1], QStringLiteral("Win (CR+LF)"));
    EXPECT_EQ(host->panels[2], QStringLiteral("UTF8"));
    EXPECT_EQ(host->panels[5], QStringLiteral("PHP+HTML+XML+CSS+JS"));
    EXPECT_EQ(host->panels[6], QString());
    // Each progress step names the file and a percentage that only grows.
    static const QRegularExpression step(QStringLiteral("^Loading big\\.php\\.\\.\\. (\\d+)%$"));
    int last = 0;
    for (const QString &text : host->progress) {
        const QRegularExpressionMatch match = step.match(text);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(text);
        EXPECT_GE(match.captured(1).toInt(), last);
        last = match.captured(1).toInt();
    }
    // What was read saves back byte for byte.
    form->Editor->SetModified(true);
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_EQ(ReadFile(QStringLiteral("big.php")), bytes);
    EXPECT_TRUE(host->loadFailures.isEmpty());
}

TEST_F(BackgroundLoad, NothingTypedOrChangedWhileLoadingReachesTheText)
{
    const QByteArray bytes = BigPhp(40000);
    WriteFile(QStringLiteral("big.php"), bytes);
    TEditorForm *form = Begin(Path(QStringLiteral("big.php")));
    ASSERT_TRUE(form->Loading());
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    form->Editor->setFocus();
    QTest::keyClicks(form->Editor, QStringLiteral("typed"));
    QTest::keyClick(form->Editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form->Editor, Qt::Key_Return);
    form->SetEncoding(seUTF16LE);
    form->SetLineEndings(ffLF);
    // Neither a save nor a copy can write the empty text of a loading window.
    host->saveNames = {Path(QStringLiteral("copy.php"))};
    EXPECT_FALSE(form->DoSaveFileAs());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("copy.php"))));
    EXPECT_TRUE(form->SaveToTemporaryFile(dir.path()).isEmpty());
    EXPECT_FALSE(form->Editor->Modified());

    ASSERT_TRUE(WaitLoaded(form));
    EXPECT_FALSE(form->Editor->Modified());
    EXPECT_EQ(form->Encoding(), seUTF8);
    EXPECT_EQ(form->GetLineEndings(), ffCRLF);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("<?php"));
    EXPECT_EQ(ReadFile(QStringLiteral("big.php")), bytes);
    // Now the window edits as any other.
    QTest::keyClicks(form->Editor, QStringLiteral("typed"));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("typed<?php"));
}

TEST_F(BackgroundLoad, ClosingTheWindowWhileItLoadsCancelsTheRead)
{
    WriteFile(QStringLiteral("big.php"), BigPhp(200000));
    for (int round = 0; round < 3; ++round) {
        const int threads = ThreadCount();
        TEditorForm *form = Begin(Path(QStringLiteral("big.php")));
        ASSERT_TRUE(form->Loading());
        auto *window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        ASSERT_TRUE(window);
        // An unmodified loading window closes without a question.
        ASSERT_TRUE(form->FormCloseQuery());
        form->FormClose();
        delete window;
        // Nothing of the read that was running reaches anybody afterwards:
        // once its thread has ended, what it sent has been delivered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ThreadCount() <= threads; }, kPatienceMs));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(host->loadFailures.isEmpty());
    EXPECT_TRUE(saveQuestions.isEmpty());
    EXPECT_EQ(host->documents, 0);
}

TEST_F(BackgroundLoad, AFileRemovedRightAfterItsWindowOpenedStillArrives)
{
    // The FTP window's temporary copy goes as soon as the document window is
    // there; the read runs on a while later. Several rounds, so that a read
    // that opened the file only on its own thread would be caught out.
    const QByteArray bytes = BigPhp(20000);
    ASSERT_GT(bytes.size(), 1 << 20);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const QString folder = QStringLiteral("copy%1").arg(round);
        ASSERT_TRUE(QDir(Path(QString())).mkpath(folder));
        WriteFile(folder + QStringLiteral("/big.php"), bytes);
        TEditorForm *form = Begin(Path(folder + QStringLiteral("/big.php")));
        ASSERT_TRUE(QDir(Path(folder)).removeRecursively());
        ASSERT_TRUE(WaitLoaded(form));
        EXPECT_TRUE(host->loadFailures.isEmpty()) << qPrintable(host->loadFailures.value(0));
        EXPECT_TRUE(form->TextComplete());
        EXPECT_EQ(form->Editor->Lines()->Count(), 20000);
        EXPECT_EQ(form->Editor->Lines()->Get(20000 - 2), QStringLiteral("// \u00e4 the end"));
    }
}

TEST_F(BackgroundLoad, AFailedReadLeavesAnEmptyWindowThatCannotSave)
{
    // Opens but fails at the first read (EIO).
    TEditorForm::SetBackgroundLoadSize(0);
    const QString failing = QStringLiteral("/proc/self/mem");
    TEditorForm *form = Begin(failing);
    ASSERT_TRUE(form->Loading());
    ASSERT_TRUE(WaitLoaded(form));
    ASSERT_EQ(host->loadFailures.size(), 1);
    EXPECT_TRUE(host->loadFailures[0].startsWith(QStringLiteral("Cannot read file \"/proc/self/mem\". ")))
        << qPrintable(host->loadFailures[0]);
    EXPECT_EQ(host->failedDocuments.value(0), form);
    EXPECT_FALSE(form->TextComplete());
    EXPECT_TRUE(form->Editor->ReadOnly());
    EXPECT_EQ(host->panels[6], QString());

    // However it is asked to, it writes nothing.
    form->SetLocalFile(Path(QStringLiteral("kept.php")));
    WriteFile(QStringLiteral("kept.php"), "<?php kept");
    form->Editor->SetModified(true);
    answers = {mrYes, mrYes}; // past the questions about the file on disk
    EXPECT_FALSE(form->DoSaveFile());
    host->saveNames = {Path(QStringLiteral("other.php"))};
    EXPECT_FALSE(form->DoSaveFileAs());
    EXPECT_EQ(ReadFile(QStringLiteral("kept.php")), QByteArray("<?php kept"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("other.php"))));

    // A file that cannot be opened says so in the open error's words.
    TEditorForm *missing = Begin(Path(QStringLiteral("missing.php")));
    ASSERT_TRUE(WaitLoaded(missing));
    ASSERT_EQ(host->loadFailures.size(), 2);
    EXPECT_TRUE(host->loadFailures[1].startsWith(
        QStringLiteral("Cannot open file \"%1\".").arg(Path(QStringLiteral("missing.php")))))
        << qPrintable(host->loadFailures[1]);
}

TEST_F(BackgroundLoad, AFileReadAheadIsTakenAsReadUnlessItChangedMeanwhile)
{
    // Small files named at start are read ahead too, and loaded at once.
    WriteFile(QStringLiteral("same.php"), "<?php echo 'a';\r\n");
    WriteFile(QStringLiteral("changed.php"), "<?php echo 'a';\r\n");
    const QString same = Path(QStringLiteral("same.php"));
    const QString changed = Path(QStringLiteral("changed.php"));
    const QDateTime then = QFileInfo(same).lastModified().addSecs(-60);
    for (const QString &file : {same, changed}) {
        QFile stamp(file);
        ASSERT_TRUE(stamp.open(QIODevice::ReadWrite) && stamp.setFileTime(then, QFileDevice::FileModificationTime));
    }
    // Both reads are over once each file has been closed again.
    const int closes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(closes, 0);
    std::set<int> watches;
    for (const QString &file : {same, changed})
        watches.insert(inotify_add_watch(closes, QFile::encodeName(file).constData(), IN_CLOSE));
    TEditorForm::PreRead(same);
    TEditorForm::PreRead(changed);
    for (QDeadlineTimer deadline(kPatienceMs); !watches.empty() && !deadline.hasExpired();) {
        pollfd ready{closes, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        alignas(inotify_event) char events[4096];
        const ssize_t length = read(closes, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            watches.erase(event->wd);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(closes);
    ASSERT_TRUE(watches.empty()) << "the files were not read ahead";

    // Written to since the read began: read again.
    WriteFile(QStringLiteral("changed.php"), "<?php echo 'b';\n");
    // Of the same size and date as when read (what no check of the disk can
    // tell apart): the read is what the window shows.
    WriteFile(QStringLiteral("same.php"), "<?php echo 'b';\r\n");
    QFile stamp(same);
    ASSERT_TRUE(stamp.open(QIODevice::ReadWrite) && stamp.setFileTime(then, QFileDevice::FileModificationTime));
    stamp.close();

    TEditorForm *changedForm = Begin(changed);
    ASSERT_FALSE(changedForm->Loading());
    EXPECT_EQ(changedForm->Editor->Lines()->Get(0), QStringLiteral("<?php echo 'b';"));
    EXPECT_EQ(host->panels[1], QStringLiteral("Unix (LF)"));
    TEditorForm *sameForm = Begin(same);
    ASSERT_FALSE(sameForm->Loading());
    EXPECT_EQ(sameForm->Editor->Lines()->Get(0), QStringLiteral("<?php echo 'a';"));
    EXPECT_EQ(host->panels[1], QStringLiteral("Win (CR+LF)"));
    EXPECT_TRUE(sameForm->TextComplete());
    EXPECT_TRUE(host->loadFailures.isEmpty());
    TEditorForm::DropPreReads();
}

} // namespace background_load_test
