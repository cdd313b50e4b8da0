// The syntax check's command line and the reading of its messages; at the end
// the real interpreter's output goes through the same reading.

#include "http/SyntaxCheck.h"
#include "common/Patience.h"
#include "common/ToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>
#include <vector>

namespace syntaxcheck_test {

namespace {

auto ExistingIn(const std::set<QString> &files)
{
    // The lambda captures the set by value, so the existence check outlives the table row it came
    // from.
    return [files](const QString &name) { return files.count(name) > 0; };
}

QString Php()
{
    // An empty result means no php on the search path, and the real-interpreter test then skips.
    return QStandardPaths::findExecutable(QStringLiteral("php"));
}

} // namespace

TEST(SyntaxCheck, ArgumentVector)
{
    // The file name is passed as one argument, whatever blanks, quotes or shell signs it holds. It
    // follows "-l" and three "-d" settings that turn off HTML and logging and turn on displayed
    // errors.
    const QStringList expected{QStringLiteral("/usr/bin/php-cgi"),
                               "-l",
                               "-d",
                               "html_errors=Off",
                               "-d",
                               "display_errors=1",
                               "-d",
                               "log_errors=0",
                               QStringLiteral("/w/a b/\"x\"; $(rm).php")};
    EXPECT_EQ(SyntaxCheckArguments(QStringLiteral("/usr/bin/php-cgi"), QStringLiteral("/w/a b/\"x\"; $(rm).php")),
              expected);
}

TEST(SyntaxCheck, ImageOfEachMessage)
{
    // Case is ignored, and the first match in the order success, error, warning decides. Anything
    // else, the empty line and "Deprecated" included, is information.
    const struct {
        const char *line;
        TMessageImage image;
    } cases[] = {
        {"No syntax errors detected in C:\\x.php", miSuccess},
        {"no SYNTAX errors DETECTED in /a.php", miSuccess}, // the success text wins over "error"
        {"Parse error: syntax error, unexpected '}' in C:\\x.php on line 12", miError},
        {"Errors parsing /tmp/x.php", miError},
        {"Fatal ERROR: Cannot redeclare f()", miError},
        {"Warning: Unsupported declare 'x' in /a.php on line 1", miWarning},
        {"PHP WARNING and Error at once", miError}, // "error" comes first in the order
        {"Deprecated: Function x() is deprecated in /a.php on line 2", miInformation},
        {"", miInformation},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GuessImageIndex(QString::fromUtf8(c.line)), c.image) << c.line;
}

TEST(SyntaxCheck, OutputLinesLeaveOutEmptyOnes)
{
    // Lines split at "\n" lose a trailing "\r", and empty ones are dropped wherever they stand.
    EXPECT_EQ(OutputMessageLines("\nParse error: x in /a.php on line 3\r\n\r\nErrors parsing /a.php\n"),
              (QStringList{"Parse error: x in /a.php on line 3", "Errors parsing /a.php"}));
    EXPECT_TRUE(OutputMessageLines("").isEmpty());
    EXPECT_TRUE(OutputMessageLines("\n\r\n\n").isEmpty());
    EXPECT_EQ(OutputMessageLines("no break at the end"), QStringList{"no break at the end"});
    // Names in UTF-8 come through; bytes that are not UTF-8 are kept as Latin-1.
    EXPECT_EQ(OutputMessageLines("in /tmp/\xC3\xA4.php on line 1"),
              QStringList{QString::fromUtf8("in /tmp/ä.php on line 1")});
    // The lone 0xE4 byte is not valid UTF-8, so the bytes are read as Latin-1 and give the same
    // string as the UTF-8 line above.
    EXPECT_EQ(OutputMessageLines("in /tmp/\xE4.php on line 1"),
              QStringList{QString::fromUtf8("in /tmp/ä.php on line 1")});
}

TEST(SyntaxCheck, PlaceOfAMessage)
{
    // A place needs a file name after " in " and a line number that fits an int. The number comes
    // either from a final " on line N", from "FILE:N" after an uncaught exception, or from a stack
    // frame's "FILE(N):". Lines with no number, an overlong one, or no file name give nullopt.
    const struct {
        const char *line;
        std::set<QString> existing;
        const char *file; // null: no place
        int lineNumber;
    } cases[] = {
        {"Parse error: syntax error, unexpected '}' in C:\\x.php on line 12", {}, "C:\\x.php", 12},
        {"Parse error: unexpected token \";\" in /srv/my site/a.php on line 3", {}, "/srv/my site/a.php", 3},
        // A name that holds " in " itself: the existing file wins over the first reading.
        {"Parse error: x in /srv/log in files/a.php on line 7",
         {"/srv/log in files/a.php"},
         "/srv/log in files/a.php",
         7},
        {"Parse error: x in /srv/log in files/a.php on line 7", {}, "/srv/log in files/a.php", 7},
        {"Parse error: unexpected token \"in\" in /srv/a.php on line 2", {"/srv/a.php"}, "/srv/a.php", 2},
        // A name that holds " on line " itself: the last one ends it.
        {"Parse error: x in /t/on line 5/a.php on line 9", {}, "/t/on line 5/a.php", 9},
        // An uncaught exception and the frames of its stack trace.
        {"PHP Fatal error:  Uncaught Exception: boom in /srv/broken.php:4", {}, "/srv/broken.php", 4},
        {"Fatal error: Uncaught Exception: fail in loop in /srv/a b.php:12 ",
         {"/srv/a b.php"},
         "/srv/a b.php",
         12},
        {"#0 /srv/broken.php(7): f()", {}, "/srv/broken.php", 7},
        {"PHP   #1 /srv/in dir/lib.php(30): g('a:1')", {}, "/srv/in dir/lib.php", 30},
        {"#1 {main}", {}, nullptr, 0},
        {"Stack trace:", {}, nullptr, 0},
        {"Warning: time is 12:30", {}, nullptr, 0},
        {"No syntax errors detected in /a.php", {}, nullptr, 0},
        {"Errors parsing /a.php", {}, nullptr, 0},
        {"Parse error: x in /a.php on line ", {}, nullptr, 0}, // no number
        {"Parse error: x in /a.php on line 99999999999999", {}, nullptr, 0},
        {"on line 3", {}, nullptr, 0},
        {"", {}, nullptr, 0},
    };
    for (const auto &c : cases) {
        // Where " in " appears more than once, the existence check picks among the candidate
        // names; without a match the longest reading after the first " in " is kept.
        const auto place = LocateMessage(QString::fromUtf8(c.line), ExistingIn(c.existing));
        if (!c.file) {
            EXPECT_FALSE(place.has_value()) << c.line;
            continue;
        }
        ASSERT_TRUE(place.has_value()) << c.line;
        EXPECT_EQ(place->File, QString::fromUtf8(c.file)) << c.line;
        EXPECT_EQ(place->Line, c.lineNumber) << c.line;
    }
}

TEST(SyntaxCheck, RealInterpreterMessages)
{
    const QString php = Php();
    // GTEST_SKIP returns from the test body, so nothing after it runs without php.
    if (php.isEmpty())
        GTEST_SKIP() << "php is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath(QStringLiteral("my page.php"));
    const QString good = dir.filePath(QStringLiteral("ok.php"));
    for (const auto &[name, text] : {std::pair{bad, QByteArray("<?php\n$a = 1;\n$b = ;\necho $a;\n")},
                                     std::pair{good, QByteArray("<?php echo 1;\n")}}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Standard output and standard error are merged, so messages land in Output whichever stream
    // the interpreter uses.
    auto run = [](const QStringList &arguments) {
        const TToolRun run = RunToolToEnd(arguments.first(), arguments.mid(1), {}, QProcess::MergedChannels);
        EXPECT_TRUE(run.Ended);
        return OutputMessageLines(run.Output);
    };

    const QStringList errors = run(SyntaxCheckArguments(php, bad));
    ASSERT_FALSE(errors.isEmpty());
    // Here existence is asked of the real file system, so only the temporary script's path can be
    // chosen.
    const auto place = LocateMessage(errors.first(), [](const QString &f) { return QFile::exists(f); });
    ASSERT_TRUE(place.has_value()) << errors.first().toStdString();
    EXPECT_EQ(place->File, bad);
    EXPECT_EQ(place->Line, 3);
    EXPECT_EQ(GuessImageIndex(errors.first()), miError);

    const QStringList clean = run(SyntaxCheckArguments(php, good));
    ASSERT_EQ(clean.size(), 1);
    // A clean file gives exactly one line, naming the file as it was passed.
    EXPECT_EQ(clean.first(), QStringLiteral("No syntax errors detected in ") + good);
    EXPECT_EQ(GuessImageIndex(clean.first()), miSuccess);

    // A script that dies of an uncaught exception: each line of the report
    // that names a place leads to the file (the message, the frame, "thrown in").
    const QString thrower = dir.filePath(QStringLiteral("in broken.php"));
    {
        QFile file(thrower);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?php\nfunction f() {\n    throw new Exception('x in y');\n}\nf();\n");
    }
    // "display_errors=stderr" sends the report to standard error, which the merged run still
    // collects. The expected lines are 3 for the message, 5 for the frame that calls f(), and 3
    // again for "thrown in". The file name "in broken.php" and the text "x in y" add extra " in "
    // to each line.
    const QStringList report = run({php, QStringLiteral("-d"), QStringLiteral("display_errors=stderr"),
                                    QStringLiteral("-d"), QStringLiteral("log_errors=0"), QStringLiteral("-d"),
                                    QStringLiteral("html_errors=0"), thrower});
    std::vector<int> lines;
    for (const QString &message : report)
        if (const auto at = LocateMessage(message, [](const QString &f) { return QFile::exists(f); })) {
            EXPECT_EQ(at->File, thrower) << message.toStdString();
            lines.push_back(at->Line);
        }
    EXPECT_EQ(lines, (std::vector<int>{3, 5, 3})) << report.join(u'\n').toStdString();
}

} // namespace syntaxcheck_test
