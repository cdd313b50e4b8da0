// Document windows over real files: loading with the settings' overrides,
// saving, backups, copies, preview copies, remote documents through the
// scripted host, closing and the tab strip.
#include "common/DocumentFixture.h"
#include "common/Patience.h"

#include "highlight/VeCssSyn.h"
#include "shell/FileReplace.h"
#include "controls/MessageDialogs.h"
#include "highlight/VeMultiSyn.h"
#include "text/VeAnsiCodec.h"
#include "text/VeError.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QTest>

#include <cstdio>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace document_test {

namespace {

// Builds UTF-16 little-endian bytes: the FF FE mark, then each QChar as low byte and then high
// byte. For example "a\r\n" becomes FF FE 61 00 0D 00 0A 00. Characters beyond the basic plane
// arrive as two QChars and so come out as two code units.
QByteArray Utf16LE(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Replaces the whole text as the user does.
void Replace(TEditorForm *form, const QString &text)
{
    // Selecting everything and then inserting goes through the editor's own selection path, so the
    // change counts as a user edit. The tests rely on this to set the Modified flag, which a plain
    // text assignment might leave alone.
    form->Editor->SelectAll();
    form->Editor->SetSelTextExternal(text);
}

} // namespace

using Document = DocumentFixture;

TEST_F(Document, SettingsOverrideTheDetectedLineBreaksButNotTheEncoding)
{
    // One row per settings combination. encoding and lineEnding are the raw values written to the
    // General section before opening. file is what is on disk and saved is what SaveToFile must
    // write. The two panel strings are what the host's status panels must show after loading.
    struct Case {
        int encoding;
        int lineEnding;
        QByteArray file;
        QByteArray saved;
        const char *encodingPanel;
        const char *breakPanel;
    };
    const Case cases[] = {
        // Detected values kept.
        {0, 0, Utf16LE("a\r\nb"), Utf16LE("a\r\nb"), "UTF16 - LE", "Win (CR+LF)"},
        // The default encoding is for new documents: a loaded file keeps its own.
        {1, 0, Utf16LE(QStringLiteral("\u00e4\r\nb")), Utf16LE(QStringLiteral("\u00e4\r\nb")), "UTF16 - LE",
         "Win (CR+LF)"},
        {4, 0, Utf16LE(QStringLiteral("\u00e4\r\nb")), Utf16LE(QStringLiteral("\u00e4\r\nb")), "UTF16 - LE",
         "Win (CR+LF)"},
        // LF breaks shown and written as CR LF (plain ASCII is UTF-8).
        {0, 1, "a\nb\n", "a\r\nb\r\n", "UTF8", "Win (CR+LF)"},
        {0, 3, "\xC3\xA4\r\nb", "\xC3\xA4\rb", "UTF8", "Mac (CR)"},
        // Values outside the lists keep what was detected.
        {7, 9, "a\nb", "a\nb", "UTF8", "Unix (LF)"},
    };
    // Each case overwrites in.php, opens a fresh window and writes the result to out.php, so
    // in.php is never rewritten by the save. For the CR case, the UTF-8 "ä" with CR LF is
    // detected, and setting 3 turns the break into a lone CR: the bytes C3 A4 0D 62 are expected.
    for (const Case &c : cases) {
        // Labels any failure with the expected bytes, since the loop otherwise gives no hint of
        // which row failed.
        SCOPED_TRACE(c.saved.toStdString());
        config->Write(QStringLiteral("General"), QStringLiteral("Encoding"), c.encoding);
        config->Write(QStringLiteral("General"), QStringLiteral("LineEnding"), c.lineEnding);
        WriteFile(QStringLiteral("in.php"), c.file);
        TEditorForm *form = Open(QStringLiteral("in.php"));
        // Applying the line-break override while loading must not mark the document modified, even
        // though the next save writes different bytes.
        EXPECT_FALSE(form->Editor->Modified());
        // Panel 2 holds the encoding, panel 1 the line breaks, and panel 4 the modified mark,
        // which is empty while the document is unchanged.
        EXPECT_EQ(host->panels[2], QString::fromLatin1(c.encodingPanel));
        EXPECT_EQ(host->panels[1], QString::fromLatin1(c.breakPanel));
        EXPECT_EQ(host->panels[4], QString());
        form->SaveToFile(Path(QStringLiteral("out.php")));
        EXPECT_EQ(ReadFile(QStringLiteral("out.php")), c.saved);
        // Deleting the sub-window takes the form with it, so the next row's Open builds a new
        // window instead of finding this one already open.
        delete form->parentWidget();
    }
}

TEST_F(Document, EncodingSwitchesSetTheMarkAndTheModifiedFlag)
{
    // E4 begins a three-byte UTF-8 sequence, but 'x' cannot continue it. Detection therefore falls
    // back to the 8-bit code page.
    WriteFile(QStringLiteral("a.txt"), "\xE4x"); // not UTF-8: ANSI
    TEditorForm *form = Open(QStringLiteral("a.txt"));
    ASSERT_EQ(form->Encoding(), seAnsi);
    // Panel 5 names the highlighter; a .txt file gets none and shows "--".
    EXPECT_EQ(host->panels[5], QStringLiteral("--"));
    // An encoding switch is an edit in its own right: it sets Modified and the panel, so the
    // document can be saved without any text change.
    form->SetEncoding(seUTF8);
    EXPECT_FALSE(form->WithBOM()) << "PHP would send a mark before any header";
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(host->panels[4], QStringLiteral("Modified"));
    ASSERT_TRUE(form->DoSaveFile());
    // In the code page E4 is "ä", which UTF-8 writes as C3 A4; the 'x' passes through unchanged.
    EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("\xC3\xA4x"));

    // With BOM alone is a change that can be saved, and so is dropping it.
    form->SetWithBOM(true);
    // Toggling the mark alone marks the document modified. Without that, the save below would have
    // nothing to write and the mark would never reach the file.
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(host->panels[4], QStringLiteral("Modified"));
    ASSERT_TRUE(form->DoSaveFile());
    // EF BB BF is the UTF-8 mark, placed before the unchanged C3 A4 78.
    EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("\xEF\xBB\xBF\xC3\xA4x"));
    form->SetWithBOM(false);
    EXPECT_TRUE(form->Editor->Modified());
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("\xC3\xA4x"));

    // From UTF-16, too, UTF-8 comes without a mark.
    form->SetEncoding(seUTF16LE);
    // Switching to UTF-16 turns the mark on, but the later switch to UTF-8 turns it off again
    // instead of carrying it over.
    form->SetEncoding(seUTF8);
    EXPECT_FALSE(form->WithBOM());

    // The mark flag survives a switch to ANSI; the save simply has no mark to write for that
    // encoding.
    form->SetWithBOM(true);
    form->SetEncoding(seAnsi);
    EXPECT_TRUE(form->WithBOM()) << "the flag stays";
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("\xE4x")) << "no mark in ANSI";

    // A file without a line break breaks lines as this platform does, until switched.
    EXPECT_EQ(host->panels[1], QStringLiteral("Unix (LF)"));
    // A file without any break takes the platform's LF until switched. Switching to CR LF is a
    // change like an encoding switch: it sets Modified and updates panel 1.
    form->SetLineEndings(ffCRLF);
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(host->panels[1], QStringLiteral("Win (CR+LF)"));
}

// A document switched to UTF-16 is written so that it reads back as UTF-16,
// whatever mark it had before and even when the mark is switched off.
TEST_F(Document, SwitchingToUtf16SavesAFileThatReadsBackAsUtf16)
{
    // Each row gives the starting bytes, the UTF-16 byte order to switch to and whether the mark
    // is switched off before saving. All rows hold "café" followed by a newline.
    const struct {
        const char *what;
        QByteArray bytes;
        TVeEncoding to;
        bool clearMark;
    } cases[] = {
        {"UTF-8 without mark to LE", "caf\xC3\xA9\n", seUTF16LE, false},
        {"UTF-8 with mark to BE", "\xEF\xBB\xBF" "caf\xC3\xA9\n", seUTF16BE, false},
        {"ANSI to LE, mark switched off", "caf\xE9\n", seUTF16LE, true},
    };
    // Every row rewrites u.txt and opens it again, so the earlier row's form and encoding do not
    // carry over.
    for (const auto &c : cases) {
        WriteFile(QStringLiteral("u.txt"), c.bytes);
        TEditorForm *form = Open(QStringLiteral("u.txt"));
        form->SetEncoding(c.to);
        // Switching to either UTF-16 order turns the mark on, whatever the source had.
        EXPECT_TRUE(form->WithBOM()) << c.what;
        // In the ANSI row the mark is cleared, and the saved file must still begin with one;
        // without it, the reopened file would not be recognised as UTF-16.
        if (c.clearMark)
            form->SetWithBOM(false);
        ASSERT_TRUE(form->DoSaveFile()) << c.what;
        const QByteArray saved = ReadFile(QStringLiteral("u.txt"));
        // FF FE marks little-endian and FE FF big-endian. The hex dump shows the actual bytes when
        // the prefix is wrong.
        EXPECT_TRUE(saved.startsWith(c.to == seUTF16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")))
            << c.what << " " << saved.toHex().constData();
        // A separate Open reads the saved bytes from scratch, so the encoding seen comes from
        // detection and not from the first form's state.
        TEditorForm *again = Open(QStringLiteral("u.txt"));
        EXPECT_EQ(again->Encoding(), c.to) << c.what;
        EXPECT_EQ(again->Editor->Lines()->Get(0), QString::fromUtf8("caf\xC3\xA9")) << c.what;
    }
}

TEST_F(Document, FailedLoadLeavesTheTextAndHighlighter)
{
    // The upper-case extension still selects the combined PHP highlighter, so the extension match
    // ignores case.
    WriteFile(QStringLiteral("index.PHP"), "<?php echo 1; ?>\n");
    TEditorForm *form = Open(QStringLiteral("index.PHP"));
    EXPECT_EQ(host->panels[5], QStringLiteral("PHP+HTML+XML+CSS+JS"));
    // Panel 0 shows the caret as line and column, right-aligned; at the start of the text both are
    // 1.
    EXPECT_EQ(host->panels[0], QStringLiteral("     1:  1"));
    // BufferCoord takes the column first and the line second. The "X" lands after "<?", which
    // makes the text modified before the failing load.
    form->Editor->SetCaretXY(BufferCoord(3, 1));
    form->Editor->SetSelTextExternal(QStringLiteral("X"));
    const QString text = form->Editor->Text();
    // Loading a missing file throws EFOpenError before anything is replaced. The edited text, the
    // Modified flag and the highlighter must all be exactly as before the call.
    EXPECT_THROW(form->LoadFromFile(Path(QStringLiteral("missing.php")), BufferCoord(1, 1)), EFOpenError);
    EXPECT_EQ(form->Editor->Text(), text);
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(form->Editor->Highlighter(), module->PHP_HTML_XML_CSS_JS);
}

TEST_F(Document, ReloadAsksAndOutsideChangesAreSeen)
{
    WriteFile(QStringLiteral("a.php"), "one\ntwo\n");
    TEditorForm *form = Open(QStringLiteral("a.php"));
    EXPECT_FALSE(form->IsModifiedExternally());
    // "one\ntwo\n" and "changed\n" are both 8 bytes long, so the size cannot reveal the change.
    WriteFile(QStringLiteral("a.php"), "changed\n");
    QFile file(Path(QStringLiteral("a.php")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file's time is moved an hour before the time the form remembers. An earlier time also
    // counts as an outside change, since only the time differs here.
    ASSERT_TRUE(file.setFileTime(form->LastWriteDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(form->IsModifiedExternally());

    // No answer is queued, and the question is answered No: the reload is skipped and the text
    // stays "one".
    form->DoReloadFile(); // answered No
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("one"));
    // Answers are used in order, one per question. A Yes makes the reload replace the text.
    answers = {mrYes};
    form->DoReloadFile();
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("changed"));
    // After the reload the form remembers the file's current state, so it no longer reports an
    // outside change.
    EXPECT_FALSE(form->IsModifiedExternally());
    // Both calls asked, even though the document was never edited: DoReloadFile puts the question
    // to a file-backed document whether or not it is modified.
    EXPECT_EQ(messages, QStringList({QStringLiteral("Reload File and Lose Changes ?"),
                                     QStringLiteral("Reload File and Lose Changes ?")}));
}

// Saving looks at the file first: another program's change (a new time, size
// or file) and a read-only file are overwritten only after a Yes.
TEST_F(Document, SavingAsksBeforeOverwritingAnotherProgramsChange)
{
    // theirs is the other program's content. replaceFile writes it to b.tmp and renames that over
    // a.php, giving a new file at the same name. link replaces a.php with a symbolic link to
    // elsewhere.php. The default lets the first two rows omit link.
    const struct {
        const char *what;
        QByteArray theirs;
        bool replaceFile; // written as a new file renamed over the name
        bool link = false; // the name swapped for a link to another file: Yes writes there
    } cases[] = {
        {"longer, time kept", "theirs, longer\n", false},
        {"same size, new file, time kept", "THEIR\n", true},
        {"swapped for a symbolic link", "elsewhere\n", false, true},
    };
    // Row one differs only in size. Row two keeps size and time: "THEIR\n" and "mine0\n" are both
    // 6 bytes, so only the file's identity changed. Row three changes what the name points to.
    for (const auto &c : cases) {
        WriteFile(QStringLiteral("a.php"), "mine0\n");
        TEditorForm *form = Open(QStringLiteral("a.php"));
        Replace(form, QStringLiteral("edited"));
        // The time is taken right after opening and given to their write below, so the time alone
        // cannot show the change.
        const QDateTime loaded = QFileInfo(Path(QStringLiteral("a.php"))).lastModified();
        const QString target = Path(QStringLiteral("a.php"));
        const QString elsewhere = Path(QStringLiteral("elsewhere.php"));
        // Picks where their bytes are written: the temporary file to rename, the link's target, or
        // a.php itself.
        const QString written = c.replaceFile ? Path(QStringLiteral("b.tmp")) : c.link ? elsewhere : target;
        {
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.theirs);
            ASSERT_TRUE(file.setFileTime(loaded, QFileDevice::FileModificationTime));
        }
        if (c.replaceFile) {
            // std::rename swaps the name over to the newly written file in one step, the way an
            // editor that saves through a temporary file would.
            ASSERT_EQ(std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()), 0);
        }
        if (c.link) {
            ASSERT_TRUE(QFile::remove(target));
            // QFile::link takes the target first and the link's name second. a.php now reads
            // through to elsewhere.php.
            ASSERT_TRUE(QFile::link(elsewhere, target));
        }
        messages.clear();
        kinds.clear();
        answers = {mrNo};
        // With No the save is refused and reported as false, and their content must remain.
        EXPECT_FALSE(form->DoSaveFile()) << c.what;
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages[0].contains(QStringLiteral("changed by another program"))) << c.what;
        // Only the link row mentions the link, and it names the canonical path of the file that a
        // Yes would write into.
        EXPECT_EQ(messages[0].contains(QStringLiteral("is a symbolic link: Yes writes into the file it points to, ") +
                                       QFileInfo(elsewhere).canonicalFilePath()),
                  c.link)
            << c.what << ": " << messages[0].toStdString();
        // The question defaults to No, so pressing Enter keeps the other program's change.
        EXPECT_EQ(kinds[0], TMessageKind::mkQuestionDefaultNo) << c.what;
        EXPECT_EQ(ReadFile(QStringLiteral("a.php")), c.theirs) << c.what;
        EXPECT_TRUE(form->Editor->Modified()) << c.what;
        answers = {mrYes};
        // Yes writes the edited text over their change.
        EXPECT_TRUE(form->DoSaveFile()) << c.what;
        EXPECT_EQ(ReadFile(QStringLiteral("a.php")), "edited") << c.what;
        // The text went through the link into elsewhere.php, and a.php is still a link, not a
        // plain file put in its place.
        if (c.link) {
            EXPECT_EQ(ReadFile(QStringLiteral("elsewhere.php")), "edited") << c.what;
            EXPECT_TRUE(QFileInfo(target).isSymLink()) << c.what;
        }
        // Saved: the next save has nothing to ask.
        messages.clear();
        Replace(form, QStringLiteral("again"));
        EXPECT_TRUE(form->DoSaveFile()) << c.what;
        EXPECT_TRUE(messages.isEmpty()) << c.what;
        // Removes the link so that a.php is not left pointing at elsewhere.php.
        if (c.link)
            QFile::remove(target);
    }
}

TEST_F(Document, AReadOnlyFileIsOverwrittenOnlyAfterAYes)
{
    WriteFile(QStringLiteral("ro.php"), "old");
    const QByteArray path = QFile::encodeName(Path(QStringLiteral("ro.php")));
    // 0444 grants read to everyone and write to no one.
    ASSERT_EQ(::chmod(path.constData(), 0444), 0);
    TEditorForm *form = Open(QStringLiteral("ro.php"));
    Replace(form, QStringLiteral("new"));
    answers = {mrNo};
    EXPECT_FALSE(form->DoSaveFile());
    ASSERT_EQ(messages.size(), 1);
    // The read-only question is exact: the full path, then "is read-only." and the overwrite
    // question on the next line.
    EXPECT_EQ(messages[0], Path(QStringLiteral("ro.php")) + QStringLiteral(" is read-only.\nDo you want to overwrite it ?"));
    EXPECT_EQ(kinds[0], TMessageKind::mkQuestionDefaultNo);
    EXPECT_EQ(ReadFile(QStringLiteral("ro.php")), "old");
    answers = {mrYes};
    EXPECT_TRUE(form->DoSaveFile());
    EXPECT_EQ(ReadFile(QStringLiteral("ro.php")), "new");
    // After the Yes the file is written but keeps 0444, so the save does not leave write
    // permission behind.
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << "still read-only";
}

// A save that the system refuses says so plainly, with the file and the
// system's reason; nothing escapes to the error report, the old file is
// whole and the document stays modified.
TEST_F(Document, FailedSavesSayWhyAndKeepTheOldFile)
{
    // Path gone: Save As and Save A Copy into a folder that is no more.
    WriteFile(QStringLiteral("a.php"), "old");
    TEditorForm *form = Open(QStringLiteral("a.php"));
    Replace(form, QStringLiteral("new"));
    const QString gone = Path(QStringLiteral("gone/a.php"));
    // The host hands out one name per save dialog, in order. Save As and Save A Copy both get the
    // path inside a folder that does not exist.
    host->saveNames = {gone, gone};
    bool saved = true, copied = true;
    // Failures must come back as false, not as exceptions that reach the error report.
    EXPECT_NO_THROW(saved = form->DoSaveFileAs());
    EXPECT_NO_THROW(copied = form->SaveACopy());
    EXPECT_FALSE(saved);
    EXPECT_FALSE(copied);
    // Said from the event loop, once keys typed during the save have come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() >= 2; }, kPatienceMs));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(kinds[0], TMessageKind::mkError);
    // The message gives the quoted path, then the system's reason in the system's own words.
    EXPECT_EQ(messages[0], QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(gone));
    EXPECT_TRUE(form->Editor->Modified());
    // A failed Save As does not rename the document: it still belongs to a.php and stays modified.
    EXPECT_EQ(form->LocalFile(), Path(QStringLiteral("a.php")));

    // A full disk: a small memory file system in a mount namespace of this
    // process's own.
    const QString disk = Path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    // unshare gives the process its own mount table. Making "/" recursively private keeps the next
    // mount from spreading to the rest of the system. The tmpfs is limited to 65536 bytes. If any
    // step fails, for example without privilege, the rest is skipped.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=65536") != 0)
        GTEST_SKIP() << "no file system of our own can be mounted here";
    WriteFile(QStringLiteral("disk/page.php"), "the old page\n");
    TEditorForm *page = Open(QStringLiteral("disk/page.php"));
    // 200000 one-byte characters cannot fit in a 65536-byte file system, so the write must fail
    // part-way.
    Replace(page, QString(200000, u'x'));
    messages.clear();
    kinds.clear();
    EXPECT_NO_THROW(saved = page->DoSaveFile());
    EXPECT_FALSE(saved);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, kPatienceMs));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(kinds[0], TMessageKind::mkError);
    EXPECT_EQ(messages[0], QStringLiteral("Cannot create file \"%1\". No space left on device").arg(Path(QStringLiteral("disk/page.php"))));
    // The old content is whole after the failed write, so the save does not truncate the original
    // before the new bytes are safely down.
    EXPECT_EQ(ReadFile(QStringLiteral("disk/page.php")), "the old page\n");
    // Hidden files are listed too, so a leftover temporary file would show here next to page.php.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.php")});
    EXPECT_TRUE(page->Editor->Modified());
    ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
}

TEST_F(Document, TheStatusBarSaysASaveIsUnderWayBeforeTheWriteAndHowItEnded)
{
    WriteFile(QStringLiteral("a.php"), "old");
    TEditorForm *form = Open(QStringLiteral("a.php"));
    Replace(form, QStringLiteral("new"));
    QStringList shown;
    QByteArray onDisk;
    // Called each time the host shows a status text at once. It records the text and what is on
    // disk at that moment.
    host->whenShownNow = [&](const QString &text) {
        shown.append(text);
        onDisk = ReadFile(QStringLiteral("a.php"));
    };
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Saving a.php...")});
    // The file still held "old" when the text appeared, which shows the status was put up before
    // the write began.
    EXPECT_EQ(onDisk, "old") << "on the screen before the file is written";
    EXPECT_EQ(ReadFile(QStringLiteral("a.php")), "new");
    // Panel 6 ends with the outcome, naming the file by its short name.
    EXPECT_EQ(host->panels[6], QStringLiteral("Saved a.php"));

    // A save that fails never says it saved.
    host->whenShownNow = nullptr;
    // Save As to a folder that does not exist, so the write fails.
    host->saveNames = {Path(QStringLiteral("gone/b.php"))};
    Replace(form, QStringLiteral("newer"));
    EXPECT_FALSE(form->DoSaveFileAs());
    // The failure text uses the name asked for in Save As, b.php, not the document's current name.
    EXPECT_EQ(host->panels[6], QStringLiteral("b.php was not saved"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, kPatienceMs));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(kinds[0], TMessageKind::mkError);
}

// A long save lets the window's timers run (and the window repaint) while it
// writes; meanwhile nothing reaches the document: its text refuses changes,
// its window does not close and asks nothing, the timed save leaves it, and
// the file gets the text as it was when the save began.
TEST_F(Document, ALongSaveLetsTheWindowRepaintAndHoldsTheDocument)
{
    QByteArray bytes;
    // Repeats a PHP line until the buffer passes 64 << 20 = 67108864 bytes, large enough that
    // writing takes noticeable time.
    for (int i = 0; bytes.size() < (64 << 20); ++i)
        bytes += "    echo $row" + QByteArray::number(i) + "; // a line of PHP\n";
    WriteFile(QStringLiteral("big.php"), bytes);
    TEditorForm *form = Open(QStringLiteral("big.php"));
    // A file this big becomes complete only after a while, so editing and saving wait for
    // TextComplete.
    ASSERT_TRUE(QTest::qWaitFor([form] { return form->TextComplete(); }, kPatienceMs));
    form->Editor->SetCaretXY(BufferCoord(1, 1));
    // The "x" at the start makes the document modified. The file must then hold "x" followed by
    // the original bytes.
    form->Editor->SetSelTextExternal(QStringLiteral("x"));

    int ticks = 0, changed = 0;
    QStringList unasked;
    bool closable = false;
    QTimer tick;
    // Runs on each timer tick. During a save it records what a timed save reports, whether the
    // window would agree to close, and whether a line can be changed. A change is expected to
    // throw EVeTextFrozen.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (!form->SaveRunning())
            return;
        unasked.append(form->SaveUnasked());
        // Latches: one true answer at any tick is enough to fail.
        closable = closable || form->FormCloseQuery();
        try {
            form->Editor->Lines()->Put(1, QStringLiteral("changed"));
            ++changed;
        } catch (const EVeTextFrozen &) {
        }
    });
    // A zero interval fires on every pass of the event loop, so the tick count shows whether the
    // save lets the loop run.
    tick.start(0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(form->DoSaveFile());
    const qint64 took = clock.elapsed();
    tick.stop();

    EXPECT_FALSE(form->Editor->Modified());
    // Compared with == inside EXPECT_TRUE, so a failure does not print 64 MiB of text.
    EXPECT_TRUE(ReadFile(QStringLiteral("big.php")) == "x" + bytes) << "the text as it was when the save began";
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(closable);
    // FormCloseQuery put no save question during the save, so the close check neither asked nor
    // closed.
    EXPECT_TRUE(saveQuestions.isEmpty()) << saveQuestions.join(u'\n').toStdString();
    for (const QString &note : unasked)
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    EXPECT_EQ(host->panels[6], QStringLiteral("Saved big.php"));
    // Under 120 ms the loop may not have run twice even if the save lets it, so the tick check
    // would prove nothing.
    if (took < 120)
        GTEST_SKIP() << "the save took " << took << " ms: too short to tell";
    EXPECT_GE(ticks, 2) << "the timers did not run in " << took << " ms of saving";
}

TEST_F(Document, BackupNames)
{
    const struct {
        const char *file;
        const char *backup;
    } cases[] = {
        {"/w/index.php", "/b/index.~php"},
        {"/w/site.min.js", "/b/site.~min.js"},
        {"/w/Makefile", "/b/.~Makefile"},
        {"/w/.htaccess", "/b/.~htaccess"},
    };
    // The backup name keeps the folder given and puts a tilde after the first dot of the file
    // name, so "site.min.js" becomes "site.~min.js". A name with no dot gets ".~" in front, and
    // ".htaccess" already starts with its dot.
    for (const auto &c : cases)
        EXPECT_EQ(TEditorForm::BackupFileName(QStringLiteral("/b"), QString::fromLatin1(c.file)),
                  QString::fromLatin1(c.backup));
}

TEST_F(Document, BackupFolderRules)
{
    WriteFile(QStringLiteral("index.php"), "old");
    // With only this setting on, the backup goes next to the file.
    config->Write(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), true);
    TEditorForm *form = Open(QStringLiteral("index.php"));
    Replace(form, QStringLiteral("new"));
    ASSERT_TRUE(form->DoSaveFile());
    // The backup keeps what was on disk before the save.
    EXPECT_EQ(ReadFile(QStringLiteral("index.~php")), QByteArray("old")) << "beside the file";
    EXPECT_EQ(ReadFile(QStringLiteral("index.php")), QByteArray("new"));

    // A backup folder that is missing is made with its parents.
    config->Write(QStringLiteral("Backup"), QStringLiteral("UseBackupPath"), true);
    // b/c does not exist yet; the save must create both levels.
    config->Write(QStringLiteral("Backup"), QStringLiteral("LocalBackupPath"), Path(QStringLiteral("b/c")));
    Replace(form, QStringLiteral("newer"));
    ASSERT_TRUE(form->DoSaveFile());
    // The shared folder uses SharedBackupFileName. It holds "new", the content on disk before this
    // save wrote "newer".
    EXPECT_EQ(ReadFile(TEditorForm::SharedBackupFileName(Path(QStringLiteral("b/c")), Path(QStringLiteral("index.php")))),
              QByteArray("new"));

    // No folder given: the system's temporary folder.
    config->Write(QStringLiteral("Backup"), QStringLiteral("LocalBackupPath"), QString());
    QDir().mkpath(Path(QStringLiteral("tmp")));
    // With the backup folder empty the backup goes to the system's temporary folder, which honours
    // TMPDIR here. The old value is restored before any assertion, so a failing ASSERT cannot
    // leave it changed.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", Path(QStringLiteral("tmp")).toLocal8Bit());
    Replace(form, QStringLiteral("newest"));
    const bool saved = form->DoSaveFile();
    qputenv("TMPDIR", oldTmp);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ReadFile(TEditorForm::SharedBackupFileName(Path(QStringLiteral("tmp")), Path(QStringLiteral("index.php")))),
              QByteArray("newer"));
    // No warning was raised for any of these backups.
    EXPECT_TRUE(messages.isEmpty());

    // Without the setting, only a forced backup is made.
    config->Write(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), false);
    config->Write(QStringLiteral("Backup"), QStringLiteral("UseBackupPath"), false);
    Replace(form, QStringLiteral("5"));
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_EQ(ReadFile(QStringLiteral("index.~php")), QByteArray("old"));
    Replace(form, QStringLiteral("6"));
    // DoSaveFile(true) forces a backup beside the file even with the settings off. It holds "5",
    // the content before this save wrote "6".
    ASSERT_TRUE(form->DoSaveFile(true));
    EXPECT_EQ(ReadFile(QStringLiteral("index.~php")), QByteArray("5"));
}

// A backup is no more readable than its file; in the shared folder, files of
// one name from different folders keep a backup each.
TEST_F(Document, BackupsKeepTheirFilesLookAndNamesApart)
{
    QDir().mkpath(Path(QStringLiteral("one")));
    QDir().mkpath(Path(QStringLiteral("two")));
    WriteFile(QStringLiteral("one/config.php"), "<?php $password = 'one';");
    WriteFile(QStringLiteral("two/config.php"), "<?php $password = 'two';");
    const QByteArray secret = QFile::encodeName(Path(QStringLiteral("one/config.php")));
    // 0600 makes the file readable only by its owner. A backup with looser bits would expose the
    // password.
    ASSERT_EQ(::chmod(secret.constData(), 0600), 0);
    // Only root can give a file to another owner, so ownership is checked only then.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(secret.constData(), 12345, 54321), 0);
    }
    config->Write(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), true);
    TEditorForm *one = Open(QStringLiteral("one/config.php"));
    Replace(one, QStringLiteral("<?php $password = 'new';"));
    ASSERT_TRUE(one->DoSaveFile());
    struct stat st {
    };
    // The backup beside the file has the same permission bits and, under root, the same owner and
    // group.
    ASSERT_EQ(::stat(QFile::encodeName(Path(QStringLiteral("one/config.~php"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 54321u);
    }

    // From here on backups go to one shared folder. Both documents are named config.php but live
    // in different folders.
    config->Write(QStringLiteral("Backup"), QStringLiteral("UseBackupPath"), true);
    config->Write(QStringLiteral("Backup"), QStringLiteral("LocalBackupPath"), Path(QStringLiteral("backups")));
    // The two forms are open at once, and both are edited and saved.
    TEditorForm *two = Open(QStringLiteral("two/config.php"));
    Replace(one, QStringLiteral("<?php $password = 'newer';"));
    Replace(two, QStringLiteral("<?php $password = 'also new';"));
    ASSERT_TRUE(one->DoSaveFile());
    ASSERT_TRUE(two->DoSaveFile());
    const QStringList backups = QDir(Path(QStringLiteral("backups"))).entryList(QDir::Files | QDir::Hidden);
    // Two distinct backups: the shared names keep the two folders apart instead of one overwriting
    // the other.
    ASSERT_EQ(backups.size(), 2) << backups.join(u' ').toStdString();
    const QString oneBackup = TEditorForm::SharedBackupFileName(Path(QStringLiteral("backups")),
                                                                Path(QStringLiteral("one/config.php")));
    EXPECT_TRUE(oneBackup.endsWith(QStringLiteral(".~php")));
    // one's backup holds 'new', what was on disk before 'newer'. two's holds its original 'two'.
    EXPECT_EQ(ReadFile(oneBackup), "<?php $password = 'new';");
    EXPECT_EQ(ReadFile(TEditorForm::SharedBackupFileName(Path(QStringLiteral("backups")),
                                                         Path(QStringLiteral("two/config.php")))),
              "<?php $password = 'two';");
    ASSERT_EQ(::stat(QFile::encodeName(oneBackup).constData(), &st), 0);
    // The permission bits are copied into the shared folder too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u' ').toStdString();
}

TEST_F(Document, BackupCopiesWholeFilesWithinAndAcrossFileSystems)
{
    // Larger than one buffer of the copy, with every byte value.
    QByteArray content;
    // 300000 bytes. Since 7 shares no factor with 256, i * 7 % 256 runs through all 256 byte
    // values in every 256 steps.
    for (int i = 0; i < 300000; ++i)
        content += char(i * 7 % 256);
    WriteFile(QStringLiteral("big.php"), content);
    WriteFile(QStringLiteral("empty.php"), QByteArray());
    // ReplaceFileWithCopy takes the source first and the destination second.
    ReplaceFileWithCopy(Path(QStringLiteral("big.php")), Path(QStringLiteral("big.~php")));
    ReplaceFileWithCopy(Path(QStringLiteral("empty.php")), Path(QStringLiteral("empty.~php")));
    EXPECT_EQ(ReadFile(QStringLiteral("big.~php")), content);
    // An empty source still produces a destination file, with no bytes.
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("empty.~php"))));
    EXPECT_EQ(ReadFile(QStringLiteral("empty.~php")), QByteArray());
    // Memory-backed file systems are another file system than the test folder's
    // here, where the kernel does not copy between the two.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        QTemporaryDir other(QStringLiteral("/dev/shm/vantora-XXXXXX"));
        ASSERT_TRUE(other.isValid());
        ReplaceFileWithCopy(Path(QStringLiteral("big.php")), other.filePath(QStringLiteral("big.~php")));
        QFile copy(other.filePath(QStringLiteral("big.~php")));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), content);
    }
    // A source that is missing is an error that names it.
    EXPECT_THROW(ReplaceFileWithCopy(Path(QStringLiteral("missing.php")), Path(QStringLiteral("missing.~php"))),
                 EFOpenError);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing.~php"))));
}

TEST_F(Document, PlantedLinksAreReplacedNotWrittenThrough)
{
    WriteFile(QStringLiteral("index.php"), "old");
    WriteFile(QStringLiteral("victim"), "keep");
    // QFile::link takes the target and then the link's name. Both the backup name and the first
    // preview name now point to victim.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("victim")), Path(QStringLiteral("index.~php"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("victim")), Path(QStringLiteral("index~tmp~.php"))));
    config->Write(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), true);
    TEditorForm *form = Open(QStringLiteral("index.php"));
    Replace(form, QStringLiteral("new"));
    // The preview copy does not take a name someone else holds, a link neither.
    EXPECT_EQ(form->SaveToTemporaryFile(Path(QString())), Path(QStringLiteral("index~tmp1~.php")));
    ASSERT_TRUE(form->DoSaveFile());
    // victim still reads "keep": neither the backup nor the copy wrote through a link.
    EXPECT_EQ(ReadFile(QStringLiteral("victim")), QByteArray("keep"));
    // The backup link was replaced by a real file holding the old content.
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("index.~php"))).isSymLink());
    EXPECT_EQ(ReadFile(QStringLiteral("index.~php")), QByteArray("old"));
    // The link at the preview name is left as it was, since the copy never took that name.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("index~tmp~.php"))).isSymLink());
    EXPECT_EQ(ReadFile(QStringLiteral("index~tmp1~.php")), QByteArray("new"));
}

// The copy a preview runs is made at a name nobody held, as private as the
// document, and removing it removes nothing but that copy.
TEST_F(Document, PreviewCopiesTakeAFreeNameTheDocumentsModeAndRemoveOnlyThemselves)
{
    WriteFile(QStringLiteral("secret.php"), "<?php 1;");
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QStringLiteral("secret.php"))).constData(), 0600), 0);
    // The first preview name already belongs to a file of the user's, so the copy must take
    // "~tmp1~".
    WriteFile(QStringLiteral("secret~tmp~.php"), "the user's own file");
    TEditorForm *form = Open(QStringLiteral("secret.php"));
    Replace(form, QStringLiteral("<?php 2;"));
    // The folder argument is not used for a file-backed document; the copy goes beside the file.
    const QString copy = form->SaveToTemporaryFile(QStringLiteral("/unused"));
    EXPECT_EQ(copy, Path(QStringLiteral("secret~tmp1~.php")));
    EXPECT_EQ(ReadFile(copy), QByteArray("<?php 2;"));
    EXPECT_EQ(ReadFile(QStringLiteral("secret~tmp~.php")), QByteArray("the user's own file"));
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &made), 0);
    // The copy gets the document's 0600, so the unsaved text is no more readable than the file.
    EXPECT_EQ(made.st_mode & 0777, 0600u);

    // The next copy replaces the form's own one, at the same name.
    Replace(form, QStringLiteral("<?php 3;"));
    // A later copy reuses the name this form already holds instead of taking a new number.
    EXPECT_EQ(form->SaveToTemporaryFile(QStringLiteral("/unused")), copy);
    EXPECT_EQ(ReadFile(copy), QByteArray("<?php 3;"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("secret~tmp2~.php"))));

    // A file put at the copy's name since then is someone else's: the copy's
    // removal (at the preview's end or the program's) leaves it.
    ASSERT_TRUE(QFile::remove(copy));
    WriteFile(QStringLiteral("secret~tmp1~.php"), "put there since");
    // Both the removal at the preview's end and the one run when the configuration is destroyed
    // must leave that newer file alone. The global is cleared so nothing reaches the destroyed
    // object.
    config->RemoveTemporaryFile(copy);
    config.reset();
    ::Configuration = nullptr;
    EXPECT_EQ(ReadFile(copy), QByteArray("put there since"));
    EXPECT_EQ(ReadFile(QStringLiteral("secret~tmp~.php")), QByteArray("the user's own file"));

    // Every name taken: said, and nothing is touched or left.
    QDir().mkpath(Path(QStringLiteral("full")));
    WriteFile(QStringLiteral("full/page.php"), "x");
    // TemporaryFileName with an attempt number gives the numbered names: attempt 0 is "~tmp~" and
    // attempt 1 "~tmp1~". All 100 names from attempt 0 to 99 are taken here.
    for (int attempt = 0; attempt < 100; ++attempt)
        WriteFile(TEditorForm::TemporaryFileName(QStringLiteral("full/page.php"), attempt), "taken");
    TEditorForm *full = Open(QStringLiteral("full/page.php"));
    Replace(full, QStringLiteral("y"));
    // With every name taken the copy throws EFCreateError.
    EXPECT_THROW(full->SaveToTemporaryFile(QStringLiteral("/unused")), EFCreateError);
    // 101 files are the page itself plus the 100 taken names: nothing was added or removed.
    EXPECT_EQ(QDir(Path(QStringLiteral("full"))).entryList(QDir::Files).size(), 101);
    EXPECT_EQ(ReadFile(QStringLiteral("full/page~tmp~.php")), QByteArray("taken"));
}

TEST_F(Document, FailedBackupIsShownAndTheSaveGoesOn)
{
    WriteFile(QStringLiteral("index.php"), "old");
    // plain is a file, so plain/sub can never be created and the backup must fail.
    WriteFile(QStringLiteral("plain"), "a file, not a folder");
    config->Write(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), true);
    config->Write(QStringLiteral("Backup"), QStringLiteral("UseBackupPath"), true);
    config->Write(QStringLiteral("Backup"), QStringLiteral("LocalBackupPath"), Path(QStringLiteral("plain/sub")));
    TEditorForm *form = Open(QStringLiteral("index.php"));
    Replace(form, QStringLiteral("new"));
    // The failed backup does not stop the save. It yields exactly one warning, naming the backup
    // path, and the document is saved and unmodified.
    ASSERT_TRUE(form->DoSaveFile());
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], TMessageKind::mkWarning);
    EXPECT_TRUE(messages[0].contains(
        TEditorForm::SharedBackupFileName(Path(QStringLiteral("plain/sub")), Path(QStringLiteral("index.php")))))
        << messages[0].toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("index.php")), QByteArray("new"));
    EXPECT_FALSE(form->Editor->Modified());
}

TEST_F(Document, SaveACopyKeepsTheDocument)
{
    // CopyFileName inserts a dash and a stamp before the last extension, so "site.min.js" keeps
    // "site.min" in front of the stamp and ".js" after it. A name without an extension gets the
    // stamp at the end. The stamp is the date's eight digits, a dash and the time's six,
    // zero-padded, so 3:04:05 becomes 030405.
    EXPECT_EQ(TEditorForm::CopyFileName(QStringLiteral("/w/index.php"), QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5))),
              QStringLiteral("index-20240102-130405.php"));
    EXPECT_EQ(TEditorForm::CopyFileName(QStringLiteral("/w/site.min.js"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("site.min-20240102-030405.js"));
    EXPECT_EQ(TEditorForm::CopyFileName(QStringLiteral("/w/README"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("README-20240102-030405"));

    WriteFile(QStringLiteral("index.php"), "old");
    TEditorForm *form = Open(QStringLiteral("index.php"));
    Replace(form, QStringLiteral("new"));
    // The name the host returns from the copy dialog.
    host->saveNames = {Path(QStringLiteral("copy.php"))};
    ASSERT_TRUE(form->SaveACopy());
    // Each prompt is recorded as the suggested name, "@" and the folder. The suggestion is the
    // stamped copy name in the document's own folder.
    EXPECT_TRUE(host->prompts.at(0).startsWith(QStringLiteral("index-"))) << host->prompts.at(0).toStdString();
    EXPECT_TRUE(host->prompts.at(0).endsWith(QStringLiteral(".php@") + dir.path()));
    EXPECT_EQ(ReadFile(QStringLiteral("copy.php")), QByteArray("new"));
    // Only the copy holds the new text. The document keeps its file, its name and its Modified
    // flag.
    EXPECT_EQ(ReadFile(QStringLiteral("index.php")), QByteArray("old"));
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(form->LocalFile(), Path(QStringLiteral("index.php")));
}

TEST_F(Document, PreviewCopies)
{
    const struct {
        const char *name;
        const char *temporary;
    } names[] = {
        {"/w/index.php", "/w/index~tmp~.php"},
        {"/w/site.min.js", "/w/site.min~tmp~.js"},
        {"/w.d/README", "/w.d/README~tmp~"},
    };
    // TemporaryFileName puts "~tmp~" before the last extension of the file name, or at its end
    // when there is none. The dot in the folder "w.d" is not taken for one.
    for (const auto &c : names)
        EXPECT_EQ(TEditorForm::TemporaryFileName(QString::fromLatin1(c.name)), QString::fromLatin1(c.temporary));

    WriteFile(QStringLiteral("index.php"), "<?php 1;");
    TEditorForm *form = Open(QStringLiteral("index.php"));
    // An unmodified document needs no copy: the preview runs the file itself, and nothing is
    // recorded for removal.
    EXPECT_EQ(form->SaveToTemporaryFile(QStringLiteral("/unused")), Path(QStringLiteral("index.php")));
    EXPECT_TRUE(config->TemporaryFiles().isEmpty());
    Replace(form, QStringLiteral("<?php 2;"));
    // Once modified, the copy is written beside the file, and the file itself keeps the saved
    // text.
    EXPECT_EQ(form->SaveToTemporaryFile(QStringLiteral("/unused")), Path(QStringLiteral("index~tmp~.php")));
    EXPECT_EQ(ReadFile(QStringLiteral("index~tmp~.php")), QByteArray("<?php 2;"));
    EXPECT_EQ(ReadFile(QStringLiteral("index.php")), QByteArray("<?php 1;"));

    QDir().mkpath(Path(QStringLiteral("root")));
    // A new document has no folder of its own, so its copy goes into the folder passed in.
    TEditorForm *untitled = host->NewForm(QStringLiteral("Untitled0.php"));
    Replace(untitled, QStringLiteral("x"));
    EXPECT_EQ(untitled->SaveToTemporaryFile(Path(QStringLiteral("root"))),
              Path(QStringLiteral("root/Untitled0~tmp~.php")));
    EXPECT_EQ(ReadFile(QStringLiteral("root/Untitled0~tmp~.php")), QByteArray("x"));
    // Every copy is recorded for removal, in the order made.
    EXPECT_EQ(config->TemporaryFiles(),
              QStringList({Path(QStringLiteral("index~tmp~.php")), Path(QStringLiteral("root/Untitled0~tmp~.php"))}));
}

TEST_F(Document, RequestTexts)
{
    // The expected encodings below assume this code page.
    ASSERT_EQ(AnsiCodePage(), QStringLiteral("windows-1252"));
    TEditorForm *form = host->NewForm(QStringLiteral("Untitled0.php"));
    EXPECT_EQ(form->GetRequestData(), QString());
    form->RequestParameters = {QStringLiteral("a=1"), QStringLiteral("b=x y")};
    // A GET request gets a leading "?", the parameters are joined by "&", and a space becomes "+".
    EXPECT_EQ(form->GetRequestData(), QStringLiteral("?a=1&b=x+y"));
    form->RequestMethod = rmPost;
    // POST data has no leading "?".
    EXPECT_EQ(form->GetRequestData(), QStringLiteral("a=1&b=x+y"));
    EXPECT_EQ(form->GetPostData(), QByteArray("a=1&b=x+y")); // no closing NUL
    // UTF-8, whatever the code page: PHP gets the characters as typed.
    form->RequestParameters = {QStringLiteral("q=\u00e4&"), QStringLiteral("n.m=a=b")};
    // Names and values are escaped from UTF-8, not the code page: "ä" becomes %C3%A4. The first
    // "=" of each parameter separates the name from the value, while a later "=", an "&" or the
    // "." in "n.m" is escaped.
    EXPECT_EQ(form->GetRequestData(), QStringLiteral("q=%C3%A4%26&n%2Em=a%3Db"));
    // The euro sign takes three escaped bytes, and "-", "_" and "~" are escaped too.
    EXPECT_EQ(TEditorForm::URLEncode(QStringLiteral("\u20ac-_~")), QStringLiteral("%E2%82%AC%2D%5F%7E"));
}

TEST_F(Document, RemoteDocumentsUploadInTheirOwnEncodingAndLineBreaks)
{
    const QUuid account = QUuid::createUuid();
    TEditorForm *form = host->NewForm(QStringLiteral("a.php"));
    // The session is keyed by a fresh account id, so the host's server map can tell accounts
    // apart.
    form->SetSession(account);
    form->SetRemoteFile(QStringLiteral("/www/a.php"));
    // The caption puts the session's host in braces before the remote path; the tab shows only the
    // file name.
    EXPECT_EQ(form->Caption(), QStringLiteral("{ftp.example.org}/www/a.php"));
    EXPECT_EQ(host->tabs.tabText(host->tabs.IndexOfForm(form)), QStringLiteral("a.php"));
    // The server content is UTF-16 LE with CR LF and characters beyond the code page.
    host->server[{account, QStringLiteral("/www/a.php")}] = Utf16LE(QStringLiteral("one\r\n\u00e4\u20ac\r\n"));
    ASSERT_TRUE(form->DoDownloadFile());
    EXPECT_EQ(form->Editor->Lines()->Get(1), QStringLiteral("\u00e4\u20ac"));
    EXPECT_EQ(form->Encoding(), seUTF16LE);

    form->Editor->SetCaretXY(BufferCoord(1, 1));
    form->Editor->SetSelTextExternal(QStringLiteral("x"));
    // The upload is encoded as it was downloaded: UTF-16 LE, with the mark and CR LF breaks kept.
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_EQ((host->server[{account, QStringLiteral("/www/a.php")}]),
              Utf16LE(QStringLiteral("xone\r\n\u00e4\u20ac\r\n")));
    EXPECT_FALSE(form->Editor->Modified());

    // A failed upload keeps the document modified; a failed download keeps the text.
    host->failTransfers = true;
    // The caret sits after the "x" inserted earlier, so "y" goes between it and "one".
    form->Editor->SetSelTextExternal(QStringLiteral("y"));
    EXPECT_FALSE(form->DoSaveFile());
    EXPECT_TRUE(form->Editor->Modified());
    // With the server empty as well as transfers failing, a download that delivered nothing must
    // still leave the text as it was.
    host->server.clear();
    EXPECT_FALSE(form->DoDownloadFile());
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("xyone"));
}

TEST_F(Document, ARemoteDocumentChangedOnTheServerAsksAsALocalOneDoes)
{
    const QUuid account = QUuid::createUuid();
    const std::pair<QUuid, QString> key{account, QStringLiteral("/www/a.php")};
    TEditorForm *form = host->NewForm(QStringLiteral("a.php"));
    form->SetSession(account);
    form->SetRemoteFile(key.second);
    host->server[key] = "mine0\n";
    ASSERT_TRUE(form->DoDownloadFile());
    // The caret is at the start after the download, so the text becomes "edited mine0".
    form->Editor->SetSelTextExternal(QStringLiteral("edited "));
    host->server[key] = "theirs\n"; // someone else's change since the download

    // No keeps their change and the edits; the question keeps the work on Enter.
    messages.clear();
    kinds.clear();
    answers = {mrNo};
    // No refuses the upload, so the server keeps their change and the document stays modified.
    EXPECT_FALSE(form->DoSaveFile());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("/www/a.php has been changed"))) << messages[0].toStdString();
    // Defaulting to No means Enter keeps their change, and the local edits stay too.
    EXPECT_EQ(kinds[0], TMessageKind::mkQuestionDefaultNo);
    EXPECT_EQ(host->server[key], "theirs\n");
    EXPECT_TRUE(form->Editor->Modified());
    // A save that asks nobody leaves it alone too.
    messages.clear();
    // SaveUnasked puts no question. It returns a note, non-empty here, and uploads nothing.
    EXPECT_FALSE(form->SaveUnasked().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(host->server[key], "theirs\n");

    answers = {mrYes};
    EXPECT_TRUE(form->DoSaveFile());
    // Yes uploads the edited text over their change.
    EXPECT_EQ(host->server[key], "edited mine0\n");
    // Its own upload is no change made by another: the next save asks nothing.
    messages.clear();
    form->Editor->SetSelTextExternal(QStringLiteral("again "));
    // The form remembers its own upload, so that upload does not count as another person's change.
    EXPECT_TRUE(form->DoSaveFile());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Document, AlreadyOpenedTellsDocumentsApart)
{
    const QUuid account = QUuid::createUuid();
    TEditorForm *remote = host->NewForm(QStringLiteral("a.php"));
    remote->SetSession(account);
    remote->SetRemoteFile(QStringLiteral("/www/a.php"));
    // For a remote document the name and the path are compared without case, but the account must
    // be the same.
    EXPECT_TRUE(remote->AlreadyOpened(QStringLiteral("A.php"), QStringLiteral("/WWW/a.php"), account));
    EXPECT_FALSE(remote->AlreadyOpened(QStringLiteral("a.php"), QStringLiteral("/www/a.php"), QUuid::createUuid()));
    // An empty remote path with a null session describes a local file, which never matches a
    // remote document.
    EXPECT_FALSE(remote->AlreadyOpened(QStringLiteral("a.php"), QString(), QUuid()));

    WriteFile(QStringLiteral("a.php"), "1");
    WriteFile(QStringLiteral("A.php"), "2");
    QDir().mkpath(Path(QStringLiteral("sub")));
    // A link in another folder that points to a.php.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("a.php")), Path(QStringLiteral("sub/link.php"))));
    TEditorForm *local = Open(QStringLiteral("a.php"));
    // Local paths are resolved before comparing: "sub/.." and the link both lead to the same file.
    EXPECT_TRUE(local->AlreadyOpened(Path(QStringLiteral("sub/../a.php")), QString(), QUuid()));
    EXPECT_TRUE(local->AlreadyOpened(Path(QStringLiteral("sub/link.php")), QString(), QUuid()));
    // A.php is a separate file here, so a case-only difference does not match. A local path given
    // with an account does not match either.
    EXPECT_FALSE(local->AlreadyOpened(Path(QStringLiteral("A.php")), QString(), QUuid()));
    EXPECT_FALSE(local->AlreadyOpened(Path(QStringLiteral("a.php")), QString(), account));
    // An unmodified match is reported without asking anything.
    EXPECT_TRUE(messages.isEmpty()) << "unmodified: no question";

    // A modified match asks; Yes reloads the file.
    Replace(local, QStringLiteral("edited"));
    answers = {mrYes};
    // A modified match asks whether to reload. Yes replaces the edits with the file's content.
    EXPECT_TRUE(local->AlreadyOpened(Path(QStringLiteral("a.php")), QString(), QUuid()));
    EXPECT_EQ(local->Editor->Text().trimmed(), QStringLiteral("1"));
    EXPECT_FALSE(local->Editor->Modified());
}

TEST_F(Document, OpeningAModifiedFileAgainKeepsTheEditsOnEnter)
{
    WriteFile(QStringLiteral("a.php"), "on disk\n");
    TEditorForm *form = Open(QStringLiteral("a.php"));
    Replace(form, QStringLiteral("typed"));
    // Brings the real message boxes back, so the default button is tested instead of a scripted
    // answer.
    InstallMessageDialogs(); // the real question box; the fixture puts its own back
    QString asked;
    QTimer timer;
    timer.setInterval(10);
    // Checks every 10 ms for a modal message box. Once one appears it stops, records the text and
    // presses Return, which picks the box's default button.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer.stop();
            asked = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    timer.start();
    EXPECT_TRUE(form->AlreadyOpened(Path(QStringLiteral("a.php")), QString(), QUuid()));
    // The question is the path, a line break, and the reload question.
    EXPECT_EQ(asked, Path(QStringLiteral("a.php")) + QStringLiteral("\nReload File and Lose Changes ?"));
    // Return took the default, No: the typed text and the Modified flag remain while the file is
    // still reported as open.
    EXPECT_EQ(form->Editor->Text(), QStringLiteral("typed"));
    EXPECT_TRUE(form->Editor->Modified());
}

TEST_F(Document, CloseQuestions)
{
    WriteFile(QStringLiteral("a.php"), "1");
    TEditorForm *form = Open(QStringLiteral("a.php"));
    // QPointer becomes null once the window is deleted, so the test can check whether the close
    // really happened.
    QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    EXPECT_EQ(host->documents, 1);
    Replace(form, QStringLiteral("2"));

    // Cancel keeps the window.
    EXPECT_FALSE(window->close());
    // Save questions are recorded as text, "|" and title. With no answer queued the close is
    // cancelled and the window stays.
    EXPECT_EQ(saveQuestions,
              QStringList({QStringLiteral("Save changes to %1 ?|Vantora").arg(Path(QStringLiteral("a.php")))}));
    // A save that does not happen (a character the code page cannot carry,
    // and the user cancels) keeps the file and the window.
    form->SetEncoding(seAnsi);
    // The CJK character has no place in the code page, so saving as ANSI raises the encoding
    // question.
    Replace(form, QStringLiteral("\u4e2d"));
    // Yes to saving changes, then Cancel to the encoding question, so the save never happens.
    saveAnswers = {mrYes, mrCancel};
    EXPECT_FALSE(window->close());
    // Three questions in all: the first close's one, plus this close's save question and encoding
    // question.
    EXPECT_EQ(saveQuestions.size(), 3);
    // A cancelled save is not an error, so no message box was shown.
    EXPECT_TRUE(kinds.empty());
    EXPECT_EQ(ReadFile(QStringLiteral("a.php")), QByteArray("1"));
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(host->documents, 1);

    // Yes saves and closes; the file goes to the recent files.
    Replace(form, QStringLiteral("3"));
    saveAnswers = {mrYes};
    EXPECT_TRUE(window->close());
    // Runs the deferred deletes so the closed window is really destroyed before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ReadFile(QStringLiteral("a.php")), QByteArray("3"));
    // Once the last document is gone, the count is zero and the tab strip is empty and hidden.
    EXPECT_EQ(host->documents, 0);
    EXPECT_EQ(host->tabs.count(), 0);
    EXPECT_TRUE(host->tabs.isHidden());
    EXPECT_EQ(config->RecentFiles().Items.value(0), Path(QStringLiteral("a.php")));
}

TEST_F(Document, CancellingSaveAsOnCloseKeepsTheDocument)
{
    // A new document's Save As offers this project folder.
    host->projectPath = Path(QStringLiteral("project"));
    TEditorForm *form = host->NewForm(QStringLiteral("Untitled0.php"));
    QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    Replace(form, QStringLiteral("<?php"));
    saveAnswers = {mrYes};
    // Yes opens Save As. No name is queued, so the dialog is cancelled and the window refuses to
    // close.
    EXPECT_FALSE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    // The dialog offered the new document's name in the project folder.
    EXPECT_EQ(host->prompts, QStringList({QStringLiteral("Untitled0.php@") + host->projectPath}));
    EXPECT_TRUE(form->Editor->Modified());

    // Confirming the dialog saves under the new name, which picks the highlighter.
    host->saveNames = {Path(QStringLiteral("page.css"))};
    saveAnswers = {mrYes};
    EXPECT_TRUE(window->close());
    // A second close with a name queued saves the text under that name and lets the window close.
    EXPECT_EQ(ReadFile(QStringLiteral("page.css")), QByteArray("<?php"));
}

TEST_F(Document, SaveAsMakesTheDocumentLocal)
{
    TEditorForm *form = host->NewForm(QStringLiteral("a.php"));
    form->SetSession(QUuid::createUuid());
    form->SetRemoteFile(QStringLiteral("/www/a.php"));
    Replace(form, QStringLiteral("body{}"));
    host->saveNames = {Path(QStringLiteral("site.css"))};
    // Save As to a local path detaches the document from its session.
    ASSERT_TRUE(form->DoSaveFileAs());
    EXPECT_TRUE(form->IsLocalFile());
    EXPECT_EQ(form->Caption(), Path(QStringLiteral("site.css")));
    EXPECT_EQ(host->tabs.tabText(0), QStringLiteral("site.css"));
    // The .css extension of the new name picks the CSS highlighter.
    EXPECT_EQ(form->Editor->Highlighter(), module->CSS);
    EXPECT_FALSE(form->Editor->Modified());
    // The remembered file time is the new file's, so the next save sees no outside change.
    EXPECT_EQ(form->LastWriteDateTime(), QFileInfo(Path(QStringLiteral("site.css"))).lastModified());
}

TEST_F(Document, TabsFollowTheWindows)
{
    // TabText keeps what follows the last backslash or slash, dropping any braced prefix with it;
    // a bare name stays as it is.
    EXPECT_EQ(TMdiTabControl::TabText(QStringLiteral("C:\\web\\a.php")), QStringLiteral("a.php"));
    EXPECT_EQ(TMdiTabControl::TabText(QStringLiteral("{ftp}/www/b.php")), QStringLiteral("b.php"));
    EXPECT_EQ(TMdiTabControl::TabText(QStringLiteral("Untitled1.php")), QStringLiteral("Untitled1.php"));
    EXPECT_TRUE(host->tabs.isHidden());

    host->area.show();
    TEditorForm *first = host->NewForm(QStringLiteral("one.php"));
    TEditorForm *second = host->NewForm(QStringLiteral("two.php"));
    TEditorForm *third = host->NewForm(QStringLiteral("three.php"));
    // Adding a window that already has a tab adds nothing: the count stays at 3.
    host->tabs.AddTab(second); // a window has at most one tab
    EXPECT_EQ(host->tabs.count(), 3);
    EXPECT_FALSE(host->tabs.isHidden());

    int changes = 0;
    host->tabs.OnChange = [&](TMdiTabControl *) { ++changes; };
    // Setting the index, as a click does, activates that tab's window and calls OnChange once.
    host->tabs.setCurrentIndex(0); // as a click does
    EXPECT_EQ(host->area.activeSubWindow(), first->parentWidget());
    EXPECT_EQ(changes, 1);
    // ChildActivated only moves the tab selection to the window, without calling OnChange.
    host->tabs.ChildActivated(third);
    EXPECT_EQ(host->tabs.currentIndex(), 2);
    EXPECT_EQ(changes, 1) << "no other effect";

    // A middle click closes the tab's window and activates the one after it.
    host->tabs.ChildActivated(first);
    host->area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    // A middle click on the first tab closes its window.
    QTest::mouseClick(&host->tabs, Qt::MiddleButton, {}, host->tabs.tabRect(0).center());
    // Runs the deferred deletes so the closed window's tab is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(host->tabs.count(), 2);
    // The next tab moves to the front and its window becomes active.
    EXPECT_EQ(host->tabs.FormAt(0), second);
    EXPECT_EQ(host->area.activeSubWindow(), second->parentWidget());
    EXPECT_EQ(host->documents, 2);
}

TEST_F(Document, GotoLineMarksTheLine)
{
    WriteFile(QStringLiteral("a.txt"), QByteArray("x\n").repeated(200));
    TEditorForm *form = Open(QStringLiteral("a.txt"));
    form->GotoLine(BufferCoord(1, 150));
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(1, 150));
    EXPECT_EQ(form->MatchedLine, 150);
    EXPECT_EQ(form->MatchedLineBG, editorConfig->GetColor(TEditorColor::ecMatchedLineBG));
    EXPECT_LE(form->Editor->TopLine(), 150);
    EXPECT_GE(form->Editor->TopLine() + form->Editor->VisibleRows(), 150);
    form->Editor->SetCaretXY(BufferCoord(1, 3));
    form->Editor->SetSelTextExternal(QStringLiteral("word\u4e2d"));
    form->Editor->SetCaretXY(BufferCoord(2, 3));
    // The caret at column 2 is inside that word, and the whole word is returned with the CJK
    // character turned into "?" by the code page.
    EXPECT_EQ(form->GetSelectedWord(), QStringLiteral("word?x")) << "in the code page";
}

// Plain ASCII files and new documents are UTF-8 without a mark: a typed "é"
// is saved as UTF-8, and PHP gets no mark to print before its headers.
TEST_F(Document, AsciiFilesAndNewDocumentsSaveUtf8WithoutMark)
{
    WriteFile(QStringLiteral("plain.php"), "<?php echo 1;\n");
    TEditorForm *plain = Open(QStringLiteral("plain.php"));
    // Plain ASCII is read as UTF-8 without a mark, so a typed "é" can be saved without asking.
    EXPECT_EQ(plain->Encoding(), seUTF8);
    EXPECT_FALSE(plain->WithBOM());
    EXPECT_EQ(host->panels[2], QStringLiteral("UTF8"));
    Replace(plain, QStringLiteral("<?php echo '\u00e9';\n"));
    ASSERT_TRUE(plain->DoSaveFile());
    // "é" is written as C3 A9, with no mark in front.
    EXPECT_EQ(ReadFile(QStringLiteral("plain.php")), QByteArray("<?php echo '\xC3\xA9';\n"));

    TEditorForm *fresh = host->NewForm(QStringLiteral("Untitled0.php"));
    // A new document starts as UTF-8 without a mark as well.
    fresh->SetNewDocument(QStringLiteral("Untitled0.php"));
    EXPECT_EQ(fresh->Encoding(), seUTF8);
    EXPECT_FALSE(fresh->WithBOM());
    Replace(fresh, QStringLiteral("\u00e9"));
    host->saveNames = {Path(QStringLiteral("fresh.php"))};
    // Saving a new document goes through Save As and uses the queued name. No encoding question is
    // asked.
    ASSERT_TRUE(fresh->DoSaveFile());
    EXPECT_EQ(ReadFile(QStringLiteral("fresh.php")), QByteArray("\xC3\xA9"));
    EXPECT_TRUE(saveQuestions.isEmpty());
}

// Characters that the 8-bit code page cannot hold: the user chooses UTF-8,
// a save with loss, or no save; nothing is written on Cancel, and no error.
TEST_F(Document, UnencodableCharactersAskHowToSave)
{
    // "ä" and the euro sign exist in the code page, but the CJK character does not.
    const QString text = QStringLiteral("\u00e4\u20ac\u6f22");
    const struct {
        int answer;
        bool saved;
        QByteArray bytes;
        TVeEncoding encoding;
    } cases[] = {
        {mrCancel, false, "\xE4x", seAnsi},
        {mrYes, true, "\xC3\xA4\xE2\x82\xAC\xE6\xBC\xA2", seUTF8},
        {mrNo, true, "\xE4\x80?", seAnsi},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        WriteFile(QStringLiteral("a.txt"), "\xE4x"); // not UTF-8: ANSI
        TEditorForm *form = Open(QStringLiteral("a.txt"));
        ASSERT_EQ(form->Encoding(), seAnsi);
        Replace(form, text);
        saveQuestions.clear();
        saveAnswers = {c.answer};
        // Each case asks exactly once, and the return value tells whether a save happened.
        EXPECT_EQ(form->DoSaveFile(), c.saved);
        EXPECT_EQ(saveQuestions.size(), 1);
        EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), c.bytes);
        EXPECT_EQ(form->Encoding(), c.encoding);
        // The document stays modified only when nothing was saved.
        EXPECT_EQ(form->Editor->Modified(), !c.saved);
        // Even the lossy save keeps the typed characters in the editor; only the file lost them.
        EXPECT_EQ(form->Editor->Lines()->Get(0), text) << "the text is kept";
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        // Deleting the window lets the next case open a.txt afresh.
        delete form->parentWidget();
    }
    // Save As with Cancel leaves no file behind.
    WriteFile(QStringLiteral("b.txt"), "\xE4");
    TEditorForm *form = Open(QStringLiteral("b.txt"));
    Replace(form, text);
    host->saveNames = {Path(QStringLiteral("other.txt"))};
    saveAnswers = {mrCancel};
    // Cancelling the encoding question within Save As cancels the whole save. No other.txt is
    // created and the document keeps its name.
    EXPECT_FALSE(form->DoSaveFileAs());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("other.txt"))));
    EXPECT_EQ(form->LocalFile(), Path(QStringLiteral("b.txt")));
}

// A new document has no file: a file of the folder the program was started
// from that happens to bear its name is never saved over, reloaded, previewed
// or taken for it.
TEST_F(Document, NewDocumentsNeverUseAFileOfTheCurrentFolder)
{
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The destructor puts the working folder back on every exit, including an early return from a
    // failed ASSERT.
    struct Restore {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{oldCurrent};
    // A file with the new document's name sits in the working folder.
    WriteFile(QStringLiteral("Untitled0.php"), "foreign");
    host->projectPath = Path(QStringLiteral("projects"));

    // The form is made without a name and then turned into a new document named Untitled0.php.
    TEditorForm *form = host->NewForm(QString());
    form->SetNewDocument(QStringLiteral("Untitled0.php"));
    Replace(form, QStringLiteral("mine"));
    // The file of the same name is not this document's file, so no outside change is reported.
    EXPECT_FALSE(form->IsModifiedExternally());
    // No name is queued, so Save As is cancelled and the foreign file is left as it was.
    EXPECT_FALSE(form->DoSaveFile()) << "Save As, cancelled";
    EXPECT_EQ(host->prompts, QStringList({QStringLiteral("Untitled0.php@") + host->projectPath}));
    EXPECT_EQ(ReadFile(QStringLiteral("Untitled0.php")), QByteArray("foreign"));

    // A new document has nothing to reload: no question, and the text stays.
    form->DoReloadFile();
    EXPECT_TRUE(messages.isEmpty()) << "no reload question";
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("mine"));
    // Neither the absolute path nor the bare name is taken for this document.
    EXPECT_FALSE(form->AlreadyOpened(Path(QStringLiteral("Untitled0.php")), QString(), TFtpSession()));
    EXPECT_FALSE(form->AlreadyOpened(QStringLiteral("Untitled0.php"), QString(), TFtpSession()));

    QDir().mkpath(Path(QStringLiteral("root")));
    // Its preview copy goes into the folder passed, never beside the foreign file.
    EXPECT_EQ(form->SaveToTemporaryFile(Path(QStringLiteral("root"))), Path(QStringLiteral("root/Untitled0~tmp~.php")));
    Replace(form, QStringLiteral("mine"));
    form->Editor->SetModified(false);
    // Even unmodified, a new document gets a copy, because no file of its own exists to preview.
    EXPECT_EQ(form->SaveToTemporaryFile(Path(QStringLiteral("root"))), Path(QStringLiteral("root/Untitled0~tmp~.php")))
        << "an unmodified new document is not the foreign file";

    form->Editor->SetModified(true);
    host->saveNames = {Path(QStringLiteral("saved.php"))};
    // With a name queued, the save writes saved.php and the document stops being new.
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_FALSE(form->IsNewDocument());
    EXPECT_EQ(ReadFile(QStringLiteral("saved.php")), QByteArray("mine"));
    EXPECT_EQ(ReadFile(QStringLiteral("Untitled0.php")), QByteArray("foreign"));
}

} // namespace document_test
