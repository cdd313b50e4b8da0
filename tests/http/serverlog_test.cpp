// The last part of a server log: a short file whole, a long one cut, a missing
// or unreadable one reported.

#include "http/ServerLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace serverlog_test {

namespace {

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    // EXPECT is used rather than ASSERT so that the helper can still return the path, and a failed
    // open shows up as a test failure.
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
}

// Numbered lines "line 0001 ....\n" of 25 bytes each.
QByteArray NumberedLines(int count)
{
    QByteArray data;
    for (int i = 1; i <= count; ++i)
        data += QByteArray::number(i).rightJustified(4, '0').prepend("line ") + QByteArray(15, '.') + '\n';
    return data;
}

} // namespace

TEST(ServerLog, ShortFileIsShownWhole)
{
    QTemporaryDir dir;
    const QByteArray data = NumberedLines(120); // 3,000 bytes
    ASSERT_EQ(data.size(), 3000);
    // The result is a heading built from the upper-cased log name, followed by one entry per line
    // without its line break.
    const QStringList lines = ReadLogTail(Write(dir, "error.log", data), QStringLiteral("Error Log"));
    ASSERT_EQ(lines.size(), 121);
    EXPECT_EQ(lines.first(), QStringLiteral("LAST PART OF ERROR LOG"));
    EXPECT_EQ(lines[1], QStringLiteral("line 0001..............."));
    EXPECT_EQ(lines.last(), QStringLiteral("line 0120..............."));
}

TEST(ServerLog, LongFileShowsItsLast10KiB)
{
    QTemporaryDir dir;
    const QByteArray data = NumberedLines(1000); // 25,000 bytes
    const QStringList lines = ReadLogTail(Write(dir, "access.log", data), QStringLiteral("Access Log"));
    EXPECT_EQ(lines.first(), QStringLiteral("LAST PART OF ACCESS LOG"));
    EXPECT_EQ(lines.last(), QStringLiteral("line 1000..............."));
    // 10,240 bytes: 409 whole lines and 15 bytes of the line before them.
    ASSERT_EQ(lines.size(), 1 + 1 + 409);
    EXPECT_EQ(lines[1], QByteArray(14, '.'));
    EXPECT_EQ(lines[2], QStringLiteral("line 0592..............."));
    // Adding one byte per entry for its removed newline recounts exactly the 10,240 bytes kept, so
    // nothing is lost or doubled at the cut.
    qsizetype shown = 0;
    for (qsizetype i = 1; i < lines.size(); ++i)
        shown += lines[i].size() + 1;
    EXPECT_EQ(shown, 10240);
}

TEST(ServerLog, CutInsideACharacterAndCrLfLines)
{
    QTemporaryDir dir;
    // "ä" (two bytes) straddles the cut: its second byte is the first kept.
    const QByteArray middle(int(kLogTailBytes) - 1 - 5 - 8, 'x');
    const QByteArray data = "first\r\n\xC3\xA4"
                            "end\r\n" +
                            middle + "\r\nlast\r\n";
    ASSERT_EQ(static_cast<unsigned char>(data[data.size() - kLogTailBytes]), 0xA4);
    const QStringList lines = ReadLogTail(Write(dir, "e.log", data), QStringLiteral("Error Log"));
    // The stray byte before "end" does not reach the entry, "first" lies wholly before the cut,
    // and each "\r\n" ends a line with its "\r" removed.
    EXPECT_EQ(lines, (QStringList{"LAST PART OF ERROR LOG", "end", QString::fromLatin1(middle), "last"}));
}

TEST(ServerLog, MissingOrUnreadableFile)
{
    QTemporaryDir dir;
    // A null path, a missing file and a folder all give the same single "Unable to find" line in
    // place of the heading; an empty file gives the heading alone.
    EXPECT_EQ(ReadLogTail(QString(), QStringLiteral("Error Log")),
              QStringList{"Unable to find Error Log! Please check environment options"});
    EXPECT_EQ(ReadLogTail(dir.filePath("gone.log"), QStringLiteral("Access Log")),
              QStringList{"Unable to find Access Log! Please check environment options"});
    EXPECT_EQ(ReadLogTail(dir.path(), QStringLiteral("Error Log")), // a folder is no log
              QStringList{"Unable to find Error Log! Please check environment options"});
    EXPECT_EQ(ReadLogTail(Write(dir, "empty.log", ""), QStringLiteral("Error Log")),
              QStringList{"LAST PART OF ERROR LOG"});
    if (geteuid() != 0) { // root reads every file
        const QString locked = Write(dir, "locked.log", "secret\n");
        // Only the owner's write bit is left, so the file exists but cannot be opened for reading,
        // which reports "Unable to read" rather than "Unable to find".
        QFile::setPermissions(locked, QFile::WriteOwner);
        const QStringList lines = ReadLogTail(locked, QStringLiteral("Error Log"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Unable to read Error Log")))
            << lines.first().toStdString();
    }
}

} // namespace serverlog_test
