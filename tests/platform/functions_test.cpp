#include "platform/Functions.h"
#include "platform/VeAssert.h"

#include "common/QtPrint.h"
#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <thread>

#include <sys/resource.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace functions_test {

TEST(Functions, ABackgroundThreadLowersItsOwnPriorityAlone)
{
    // The user-interface thread must keep its share when a thread it
    // started gives its share up.
    errno = 0;
    const int before = getpriority(PRIO_PROCESS, id_t(gettid()));
    ASSERT_EQ(errno, 0);
    int lowered = -100;
    std::thread background([&lowered] {
        LowerThisThreadPriority();
        lowered = getpriority(PRIO_PROCESS, id_t(gettid()));
    });
    background.join();
    EXPECT_EQ(lowered, 19);
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), before);
}

TEST(Functions, AdjustLineBreaksEx)
{
    struct Case {
        const char *text;
        int style;
        const char *want;
    };
    const Case cases[] = {
        {"a\r\nb\rc\nd", 1, "a\nb\nc\nd"},
        {"a\r\nb\rc\nd", 0, "a\r\nb\r\nc\r\nd"},
        {"a\r\nb\rc\nd", 2, "a\rb\rc\rd"},
        {"\n\r", 0, "\r\n\r\n"}, // LF then CR: two breaks
        {"\r\n\r\n", 1, "\n\n"},
        {"x\r", 1, "x\n"},
        {"", 0, ""},
        {"no breaks", 0, "no breaks"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AdjustLineBreaksEx(QString::fromLatin1(c.text), c.style), QString::fromLatin1(c.want)) << c.text;
    // One character more per lone CR or LF for style 0.
    EXPECT_EQ(AdjustLineBreaksEx(QStringLiteral("1\n2\r3\r\n4"), 0).size(), 8 + 2);
    EXPECT_THROW(AdjustLineBreaksEx(QStringLiteral("a"), 3), EVeAssertion);
}

TEST(Functions, FileNameParts)
{
    struct Case {
        const char *name, *file, *path;
    };
    const Case cases[] = {
        {"/var/www/index.php", "index.php", "/var/www/"},
        {"C:\\site\\a.php", "a.php", "C:\\site\\"},
        {"C:a.php", "a.php", "C:"},
        {"/htdocs/sub\\odd", "odd", "/htdocs/sub\\"},
        {"plain.txt", "plain.txt", ""},
        {"folder/", "", "folder/"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ExtractFileNameEx(QString::fromLatin1(c.name)), QString::fromLatin1(c.file)) << c.name;
        EXPECT_EQ(ExtractFilePathEx(QString::fromLatin1(c.name)), QString::fromLatin1(c.path)) << c.name;
    }
}

TEST(Functions, ColorToHTMLColor)
{
    EXPECT_EQ(ColorToHTMLColor(clRed), "#FF0000");
    EXPECT_EQ(ColorToHTMLColor(RGBColor(0x0A, 0xBC, 0xDE)), "#0ABCDE");
    EXPECT_EQ(ColorToHTMLColor(clSkyBlue), "#A6CAF0");
    SetSystemColorResolver([](int index) { return index == 5 ? RGBColor(0x12, 0x34, 0x56) : clBlack; });
    EXPECT_EQ(ColorToHTMLColor(clWindow), "#123456");
    SetSystemColorResolver({});
}

TEST(Functions, ConvertTagCase)
{
    struct Case {
        const char *text;
        bool lower;
        const char *want;
    };
    const Case cases[] = {
        {"<a href=\"Page.PHP\" class='Big'>Link Text</a>", false, "<A HREF=\"Page.PHP\" CLASS='Big'>Link Text</A>"},
        {"<A HREF=\"X\">Keep</A>", true, "<a href=\"X\">Keep</a>"},
        {"<?php Echo $A; ?>", false, "<?php Echo $A; ?>"},
        {"<!DOCTYPE html><!-- Note -->", true, "<!DOCTYPE html><!-- Note -->"},
        {"<% Response %>", false, "<% Response %>"},
        {"text <", false, "text <"},
        {"it's <b>bold</b>", false, "it's <B>bold</B>"}, // a quote outside a tag toggles nothing
        // A ">" in a quoted value does not end the tag.
        {"<td title=\"a>b\">X</td>", false, "<TD TITLE=\"a>b\">X</TD>"},
        {"", true, ""},
        // Unquoted values stay too (a file name is case-sensitive).
        {"<a href=Page.html target=_Top>x</a>", true, "<a href=Page.html target=_Top>x</a>"},
        {"<IMG SRC=Pic.GIF Border=0/>", true, "<img src=Pic.GIF border=0/>"},
        // PHP is left whole: comparisons, heredoc labels, strings, comments.
        {"<?php for ($i = 0; $i<MAX; $i++) {} ?><P>", true, "<?php for ($i = 0; $i<MAX; $i++) {} ?><p>"},
        {"<?php $s = <<<HTML\n<B>$x</B>\nHTML;\n?>\n<B>y</B>", true,
         "<?php $s = <<<HTML\n<B>$x</B>\nHTML;\n?>\n<b>y</b>"},
        {"<?php echo '?><B>'; // <B> ?><B>x</B>", true, "<?php echo '?><B>'; // <B> ?><b>x</b>"},
        {"<?php if ($a<B) /* ?> */ echo \"<I>\"; ?><I>", true, "<?php if ($a<B) /* ?> */ echo \"<I>\"; ?><i>"},
        {"<?php\n$a = $b<C;", true, "<?php\n$a = $b<C;"}, // a block to the end of the text
        // PHP inside a tag or a value, and a value holding quotes in PHP.
        {"<A HREF=\"<?php echo \"X\" ?>\" <?= $On ?>>T</A>", true, "<a href=\"<?php echo \"X\" ?>\" <?= $On ?>>T</a>"},
        // Bodies of script and style are code, not markup; their end tags change.
        {"<SCRIPT>if (a<B) x = '<I>';</SCRIPT><I>", true, "<script>if (a<B) x = '<I>';</script><i>"},
        {"<style>A:hover { color: Red }</style>", false, "<STYLE>A:hover { color: Red }</STYLE>"},
        {"<TEXTAREA><B>as typed</B></TEXTAREA>", true, "<textarea><B>as typed</B></textarea>"},
        // Comments and text that only looks like a tag.
        {"<!-- <B> --><B>1 < 2, 3<4</B>", true, "<!-- <B> --><b>1 < 2, 3<4</b>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertTagCase(QString::fromLatin1(c.text), c.lower), QString::fromLatin1(c.want)) << c.text;
}

TEST(Functions, TrimSlashes)
{
    EXPECT_EQ(TrimSlashes("http://host//a///b/"), "http:/host/a/b/");
    EXPECT_EQ(TrimSlashes("////"), "/");
    EXPECT_EQ(TrimSlashes("a\\\\b"), "a\\\\b");
    EXPECT_EQ(TrimSlashes(""), "");
}

TEST(Functions, MatchesFilter)
{
    struct Case {
        const char *name, *filter;
        bool want;
    };
    const Case cases[] = {
        {"index.PHP", "*.php", true},
        {"index.php.bak", "*.php", false},
        {"style.css", "*.php;*.css", true},
        {"style.css", "*.php; *.css ", true},
        {"a.inc", "*.php;*.inc;*.phtml", true},
        {"a.php3", "*.php?", true},
        {"a.php", "*.php?", false},
        {"x1.txt", "x[0-9].txt", true},
        {"xa.txt", "x[0-9].txt", false},
        {"xa.txt", "x[!0-9].txt", true},
        {"XB.TXT", "x[ab].txt", true},
        {"x[.txt", "x[.txt", true},
        {"abcabd", "*ab?", true},
        {"readme", "*", true},
        {"", "*", true},
        {"readme", "", false},
        {"Makefile", "make*", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesFilter(QString::fromLatin1(c.name), QString::fromLatin1(c.filter)), c.want)
            << c.name << " / " << c.filter;
}

// Masks take "\" as a plain character (no escapes), "?" stands for one
// character however many bytes it takes, and letters outside ASCII compare
// without regard to case whatever the locale.
TEST(Functions, MatchesFilterBeyondAscii)
{
    struct Case {
        const char16_t *name, *filter;
        bool want;
    };
    const Case cases[] = {
        {u"\u00c9T\u00c9.PHP", u"\u00e9t\u00e9.*", true},
        {u"caf\u00e9.php", u"caf?.php", true},
        {u"\u00fcber.txt", u"[\u00dc]ber.txt", true},
        {u"\u00fcber.txt", u"[!\u00dc]ber.txt", false},
        {u"a\\b.txt", u"a\\b.txt", true},
        {u"a*b.txt", u"a\\*b.txt", false},
        {u"\u00df.txt", u"SS.txt", false}, // one character never matches two
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesFilter(QString::fromUtf16(c.name), QString::fromUtf16(c.filter)), c.want)
            << QString::fromUtf16(c.name).toStdString() << " / " << QString::fromUtf16(c.filter).toStdString();
}

namespace {

bool Alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

TEST(Functions, KillTaskEndsOnlyOwnDescendants)
{
    // Each sleeps for longer than the test waits: only the kill ends them.
    // A process that does not descend from us: started detached, its parent
    // is not this process.
    qint64 stranger = 0;
    ASSERT_TRUE(QProcess::startDetached("/bin/sleep", {"600"}, QString(), &stranger));

    QProcess child;
    child.start("/bin/sleep", {"600"});
    ASSERT_TRUE(child.waitForStarted());
    // A grandchild through a shell.
    QProcess shell;
    shell.start("/bin/sh", {"-c", "/bin/sleep 600; exit 0"});
    ASSERT_TRUE(shell.waitForStarted());
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(shell.processId());
    // The shell's child is the shell itself until it has run sleep (on a busy
    // machine that may take a while), and the kill goes by the program a
    // process runs: wait for the sleep, not only for the child.
    const auto hasChild = [&] {
        QFile file(children);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray pids = file.readAll().trimmed();
        if (pids.isEmpty())
            return false;
        const QString exe = QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pids.split(' ').first()));
        return QFileInfo(QFile::symLinkTarget(exe)).fileName() == QLatin1String("sleep");
    };
    for (QDeadlineTimer deadline(kPatienceMs); !hasChild() && !deadline.hasExpired();)
        QThread::msleep(10);
    ASSERT_TRUE(hasChild()) << "the shell started its sleep";

    EXPECT_FALSE(KillTask("php-cgi"));
    EXPECT_TRUE(KillTask("SLEEP"));
    EXPECT_TRUE(child.waitForFinished(kPatienceMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(shell.waitForFinished(kPatienceMs)) << "the shell's sleep was ended too";
    EXPECT_TRUE(Alive(pid_t(stranger))) << "a process that is not ours is left alone";
    ::kill(pid_t(stranger), SIGKILL);
}

} // namespace functions_test
