// The console run's terminal choice and argument vector; the vector is run
// through a stand-in terminal to show that the file name stays one argument.

#include "http/ConsoleRun.h"
#include "common/Patience.h"
#include "common/ToolRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

namespace consolerun_test {

// Each case: the stored setting, a map of installed program names to paths and the expected
// choice. The cases show the setting trimmed, a setting naming no installed program giving way to
// x-terminal-emulator before xterm, and an empty result when none is found.
TEST(ConsoleRun, TerminalChoice)
{
    const struct {
        const char *setting;
        std::map<QString, QString> installed;
        const char *expected;
    } cases[] = {
        {"konsole",
         {{"konsole", "/usr/bin/konsole"}, {"x-terminal-emulator", "/usr/bin/x-terminal-emulator"}},
         "/usr/bin/konsole"},
        {" /opt/t/term ", {{"/opt/t/term", "/opt/t/term"}, {"xterm", "/usr/bin/xterm"}}, "/opt/t/term"},
        // A setting that names no installed program falls back.
        {"missing-term", {{"x-terminal-emulator", "/usr/bin/x-terminal-emulator"}}, "/usr/bin/x-terminal-emulator"},
        {"",
         {{"x-terminal-emulator", "/usr/bin/x-terminal-emulator"}, {"xterm", "/usr/bin/xterm"}},
         "/usr/bin/x-terminal-emulator"},
        {"", {{"xterm", "/usr/bin/xterm"}}, "/usr/bin/xterm"},
        {"", {}, ""},
    };
    for (const auto &c : cases) {
        // Stands in for a search of the system: the path for a name in the map, an empty string
        // for any other.
        const auto find = [&c](const QString &name) {
            const auto it = c.installed.find(name);
            return it == c.installed.end() ? QString() : it->second;
        };
        EXPECT_EQ(ChooseTerminal(QString::fromUtf8(c.setting), find), QString::fromUtf8(c.expected)) << c.setting;
    }
}

TEST(ConsoleRun, ArgumentVector)
{
    // A name with a space, a quote, a semicolon, $(...) and backticks; the expected vector passes
    // it as the last argument of its own, after the script and the name that sh -c takes as $0.
    const QString file = QStringLiteral("/w/a b/x\"; rm -rf ~; $(id) `id`.php");
    EXPECT_EQ(ConsoleRunArguments("/usr/bin/xterm", "/usr/bin/php-cgi", file),
              (QStringList{"/usr/bin/xterm", "-e", "/bin/sh", "-c", kConsoleScript, "vantora-console",
                           "/usr/bin/php-cgi", file}));
    // gnome-terminal takes "--" where xterm takes "-e"; only the first three arguments are
    // compared.
    EXPECT_EQ(ConsoleRunArguments("/usr/bin/gnome-terminal", "/usr/bin/php", file).mid(0, 3),
              (QStringList{"/usr/bin/gnome-terminal", "--", "/bin/sh"}));
    // The script names neither the interpreter nor the file: they are its arguments.
    EXPECT_FALSE(kConsoleScript.contains(QStringLiteral("php")));
}

TEST(ConsoleRun, FileNameIsNeverShellSyntax)
{
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (php.isEmpty())
        GTEST_SKIP() << "php is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stand-in terminal that runs the command after "-e" here.
    const QString terminal = dir.filePath(QStringLiteral("term"));
    {
        QFile script(terminal);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // shift drops the "-e", and exec "$@" runs the rest exactly as given, so the test needs no
        // display.
        script.write("#!/bin/sh\nshift\nexec \"$@\"\n");
    }
    QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString marker = dir.filePath(QStringLiteral("pwned"));
    // Three ways a shell would run touch, each making "pwned" in dir; the run's working folder is
    // dir, so any that took effect would create the marker.
    const QString file = dir.filePath(QStringLiteral("a b\"; touch pwned; $(touch pwned) `touch pwned`'.php"));
    {
        QFile source(file);
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("<?php echo 'ran ', basename(__FILE__), \"\\n\";\n");
    }
    const QStringList arguments = ConsoleRunArguments(terminal, php, file);
    // Enter: the key that closes the window.
    const TToolRun run = RunToolToEnd(arguments.first(), arguments.mid(1), "\n", QProcess::MergedChannels, dir.path());
    ASSERT_TRUE(run.Ended);
    const QString output = QString::fromUtf8(run.Output);
    // PHP printing the whole base name shows the file arrived as one argument, unsplit and
    // unexpanded.
    EXPECT_TRUE(output.startsWith(QStringLiteral("ran a b\"; touch pwned; $(touch pwned) `touch pwned`'.php\n")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Press Enter to close this window.")));
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace consolerun_test
