/*
 * Tests TIniDocument, which holds ini text in memory, and TIniFile, a settings store kept in a
 * file. The document tests check how values are escaped, how loosely written files are parsed with
 * lookups that ignore case, that lines not touched are written back as they were, and which names
 * are valid. The file tests check typed reads with defaults, and writes that reach the file at
 * once and are seen by every TIniFile naming the same file, whatever the spelling of its path.
 * They also check reloading after an outside change, numbered lists, file modes, refused writes,
 * and TIniBatch commit and rollback. Tests that need permissions to apply run their checks in a
 * forked child that gives up root.
 */
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/VeAssert.h"
#include "platform/VeError.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ini_test {

namespace {

// Returns a marker rather than an empty array when the file cannot be opened, so a comparison with
// an expected empty file still fails.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Masks with 07777 so the result holds the permission bits plus setuid, setgid and sticky, and
// compares directly with octal modes such as 0600; -1 when stat fails.
int ModeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Shows CR and LF as visible markers, so a failure message on a multi-line value stays readable.
QString Show(const QString &s)
{
    QString out = s;
    return out.replace(u'\r', QStringLiteral("<CR>")).replace(u'\n', QStringLiteral("<LF>"));
}

} // namespace

TEST(IniDocument, ValueEscapingKeepsPlainValuesAndNeverWritesLineBreaks)
{
    struct Case {
        QString value;
        QString stored;
    } cases[] = {
        // Plain values are stored unchanged.
        {"", ""},
        {R"(C:\Program Files\php5\php-cgi.exe)", R"(C:\Program Files\php5\php-cgi.exe)"},
        {R"(\n is not a line break)", R"(\n is not a line break)"},
        {"Consolas,11,0,0000,00000000", "Consolas,11,0,0000,00000000"},
        {"a=b;c", "a=b;c"},
        {"inner \"quotes\" only", "inner \"quotes\" only"},
        {"\"", "\""},
        {"\"open", "\"open"},
        {"in ner", "in ner"},
        // Values that could not be read back otherwise are quoted.
        {"line1\r\nline2", R"("line1\r\nline2")"},
        {"a\nb\\c", R"("a\nb\\c")"},
        {"\r", R"("\r")"},
        {" lead", "\" lead\""},
        {"trail\t", "\"trail\t\""},
        {"\"quoted\"", "\"\"quoted\"\""},
        {"\"C:\\new\\\"", R"(""C:\\new\\"")"},
    };
    // Each value is checked four ways: its stored form, that the stored form has no line break,
    // that decoding gives it back, and that it survives a whole serialize and parse.
    for (const Case &c : cases) {
        const QString stored = TIniDocument::EncodeValue(c.value);
        EXPECT_EQ(stored, c.stored) << Show(c.value).toStdString();
        EXPECT_FALSE(stored.contains(u'\r') || stored.contains(u'\n'));
        EXPECT_EQ(TIniDocument::DecodeValue(stored), c.value) << Show(c.value).toStdString();

        TIniDocument doc;
        doc.SetValue(u"S", u"k", c.value);
        // A key after the encoded value proves that the value does not run into the next line.
        doc.SetValue(u"S", u"next", QStringLiteral("x"));
        const QByteArray bytes = doc.Serialize();
        // Three LFs: one each for the section header, "k" and "next". Any break left inside the
        // value would add more.
        EXPECT_EQ(bytes.count('\n'), 3) << bytes.constData();
        // Section and key are looked up in another case than they were written.
        EXPECT_EQ(TIniDocument::Parse(bytes).Value(u"s", u"K"), c.value) << Show(c.value).toStdString();
        EXPECT_EQ(TIniDocument::Parse(bytes).Value(u"S", u"next"), QStringLiteral("x"));
    }
    // A hand-written quoted value loses its quotes, as the platform's profile
    // functions read it.
    EXPECT_EQ(TIniDocument::DecodeValue(u"  \"abc\"  "), QStringLiteral("abc"));
    // In a hand-written quoted value "\d" is no escape, and the backslash before the closing quote
    // is kept rather than escaping the quote.
    EXPECT_EQ(TIniDocument::DecodeValue(u"\"C:\\dir\\\""), QStringLiteral("C:\\dir\\"));
}

TEST(IniDocument, ReadsHandWrittenFiles)
{
    // The text starts with a UTF-8 byte-order mark and mixes CR LF, lone CR and lone LF line ends.
    const QByteArray text = "\xEF\xBB\xBF"
                            "; comment before any section\r\n"
                            "orphan=ignored\r\n"
                            "[General]\r\n"
                            "  TagCase = 1  \r\n"
                            "Filters=*.php,*.inc;*.html\r"
                            "NoEquals\n"
                            "=novalue\n"
                            "tagcase=second is ignored\n"
                            "\n"
                            "[ Find ]\n"
                            "0=first\n"
                            "[general]\n"
                            "Late=joined\n"
                            "[Broken\n"
                            "k=v\n";
    const TIniDocument doc = TIniDocument::Parse(text);
    // Names keep their first spelling, trimmed: "[ Find ]" gives "Find". The repeated "[general]"
    // joins the first General rather than adding a section, and "[Broken" without its bracket
    // still opens one.
    EXPECT_EQ(doc.SectionNames(), QStringList({"General", "Find", "Broken"}));
    // Key and value are trimmed of spaces, and the first "TagCase" wins over the later "tagcase".
    EXPECT_EQ(doc.Value(u"GENERAL", u"tagCASE"), QStringLiteral("1"));
    EXPECT_EQ(doc.Value(u"general", u"Filters"), QStringLiteral("*.php,*.inc;*.html"));
    EXPECT_EQ(doc.Value(u"General", u"Late"), QStringLiteral("joined"));
    // Keys from both blocks of General are listed, each once; the line without "=" and the one
    // with an empty name give no key.
    EXPECT_EQ(doc.KeyNames(u"general"), QStringList({"TagCase", "Filters", "Late"}));
    EXPECT_EQ(doc.Value(u"find", u"0"), QStringLiteral("first"));
    EXPECT_EQ(doc.Value(u"Broken", u"k"), QStringLiteral("v"));
    EXPECT_FALSE(doc.Value(u"General", u"NoEquals").has_value());
    EXPECT_FALSE(doc.Value(u"General", u"orphan").has_value());

    // Changing one value rewrites only that line; comments and the rest stay.
    TIniDocument changed = doc;
    // SetValue reports false when the value would not change, and true when it does.
    EXPECT_FALSE(changed.SetValue(u"general", u"TAGCASE", QStringLiteral("1")));
    EXPECT_TRUE(changed.SetValue(u"general", u"TAGCASE", QStringLiteral("0")));
    const QByteArray out = changed.Serialize();
    // The output drops the byte-order mark and ends lines in LF. The changed line is written as
    // "TagCase=0", without its old spaces, while the comment, the orphan and the other lines stay
    // as they were.
    EXPECT_TRUE(out.startsWith("; comment before any section\norphan=ignored\n[General]\nTagCase=0\n")) << out.data();
    EXPECT_TRUE(out.contains("Filters=*.php,*.inc;*.html\nNoEquals\n")) << out.data();
    // Parsing the output gives as many entries as the original document.
    EXPECT_EQ(TIniDocument::Parse(out).Content().size(), doc.Content().size());

    // A file that is not UTF-8 is Windows-1252.
    const TIniDocument ansi = TIniDocument::Parse("[S]\nk=\x80 caf\xE9\n");
    EXPECT_EQ(ansi.Value(u"S", u"k"), QString::fromUtf8("€ café"));
    const TIniDocument utf8 = TIniDocument::Parse("[S]\nk=\xE2\x82\xAC caf\xC3\xA9\n");
    EXPECT_EQ(utf8.Value(u"S", u"k"), QString::fromUtf8("€ café"));
    // A UTF-8 sequence cut off at the end makes the file invalid UTF-8, so 0xC3 is read as
    // Windows-1252 "Ã".
    const TIniDocument cut = TIniDocument::Parse("[S]\nk=caf\xC3");
    EXPECT_EQ(cut.Value(u"S", u"k"), QString::fromUtf8("cafÃ"));

    // A second byte-order mark is text of the first line, and stays so when written and read again.
    const TIniDocument twice = TIniDocument::Parse("\xEF\xBB\xBF\xEF\xBB\xBF[S]\nk=v\n");
    EXPECT_TRUE(twice.SectionNames().isEmpty());
    EXPECT_EQ(TIniDocument::Parse(twice.Serialize()).Content(), twice.Content());
}

TEST(IniDocument, NewKeysAndSectionsAndNumberedKeys)
{
    TIniDocument doc = TIniDocument::Parse("[Find]\nPath=/src\n0=old\n\n; next\n[Other]\nx=1\n");
    doc.SetValue(u"Find", u"Filter", QStringLiteral("*.php"));
    doc.SetValue(u"New", u"a", QStringLiteral("b"));
    // The new key goes after Find's last key, before the blank line and comment that lead to the
    // next section. The new section is appended after a blank line.
    EXPECT_EQ(doc.Serialize(), "[Find]\nPath=/src\n0=old\nFilter=*.php\n\n; next\n[Other]\nx=1\n\n[New]\na=b\n");
    // Only keys named by numbers, here "0", are removed; Path and Filter stay.
    EXPECT_TRUE(doc.RemoveNumberedKeys(u"find"));
    EXPECT_EQ(doc.KeyNames(u"Find"), QStringList({"Path", "Filter"}));
    EXPECT_TRUE(doc.EraseSection(u"OTHER"));
    EXPECT_FALSE(doc.HasSection(u"Other"));
    EXPECT_TRUE(doc.DeleteKey(u"new", u"A"));
    EXPECT_FALSE(doc.DeleteKey(u"new", u"A"));

    // Each rejected name would read back as something else: "=" splits key and value, "[" opens a
    // section, ";" starts a comment, a leading space is trimmed, and an empty name is ignored.
    EXPECT_FALSE(TIniDocument::IsValidKeyName(u"a=b"));
    EXPECT_FALSE(TIniDocument::IsValidKeyName(u"[a"));
    EXPECT_FALSE(TIniDocument::IsValidKeyName(u";a"));
    EXPECT_FALSE(TIniDocument::IsValidKeyName(u" a"));
    EXPECT_FALSE(TIniDocument::IsValidKeyName(u""));
    EXPECT_FALSE(TIniDocument::IsValidSectionName(u"a]b"));
    EXPECT_FALSE(TIniDocument::IsValidSectionName(u"a\nb"));
    EXPECT_TRUE(TIniDocument::IsValidSectionName(u"FTP Client"));
    EXPECT_TRUE(TIniDocument::IsValidKeyName(u"{0A1B}"));
}

TEST(IniFile, TypedReadsWithDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.dat");
    WriteBytes(path, "[Values]\n"
                     "Text=hello\nEmpty=\nInt=-42\nHex=$FF\nHex0x=0x10\nBig=2147483648\nMin=-2147483648\n"
                     "Bad=12a\nTrue=1\nFive=5\nFalse=0\nFloat=12.5\nComma=12,5\nExp=1e3\nWord=abc\n"
                     "Huge=1e400\nNaN=nan\nPlus=+7\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("values", "text", "d"), "hello");
    EXPECT_EQ(ini.ReadString("Values", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("Values", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("NoSection", "Text", "d"), "d");

    const struct {
        const char *key;
        int want;
    } ints[] = {{"Int", -42}, {"Hex", 255}, {"Hex0x", 16}, {"Min", INT_MIN}, {"Big", 7},
                {"Bad", 7},   {"Text", 7},  {"Empty", 7},  {"Missing", 7}};
    // Out-of-range, trailing junk, text and empty values all give the default 7. "$FF" and "0x10"
    // are read as hex, and INT_MIN is accepted.
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger("Values", c.key, 7), c.want) << c.key;
    // With default 0, the result 7 shows that a leading plus sign is accepted.
    EXPECT_EQ(ini.ReadInteger("Values", "Plus", 0), 7);

    // Any non-zero integer ("5") is true and "0" is false; a non-number ("abc") gives the default.
    EXPECT_TRUE(ini.ReadBool("Values", "True", false));
    EXPECT_TRUE(ini.ReadBool("Values", "Five", false));
    EXPECT_FALSE(ini.ReadBool("Values", "False", true));
    EXPECT_TRUE(ini.ReadBool("Values", "Word", true));
    EXPECT_FALSE(ini.ReadBool("Values", "Missing", false));

    const struct {
        const char *key;
        double want;
    } floats[] = {{"Float", 12.5}, {"Comma", 12.5}, {"Exp", 1000}, {"Int", -42},   {"Word", -1},
                  {"Huge", -1},    {"NaN", -1},     {"Empty", -1}, {"Missing", -1}};
    // A decimal comma is accepted and an integer reads as a float. Out-of-range (1e400), nan, text
    // and empty give the default -1.
    for (const auto &c : floats)
        EXPECT_EQ(ini.ReadFloat("Values", c.key, -1), c.want) << c.key;

    // Written values read back exactly.
    for (const double v : {0.1, -3.25, 1e-300, 123456789.125, 20.0}) {
        // Each value must read back equal, so the written text has to carry enough digits for
        // values such as 0.1 and 1e-300.
        ini.WriteFloat("Print", "Margin", v);
        EXPECT_EQ(ini.ReadFloat("Print", "Margin", -1), v);
    }
    ini.WriteInteger("Print", "Int", INT_MIN);
    EXPECT_EQ(ini.ReadInteger("Print", "Int", 0), INT_MIN);
    ini.WriteBool("Print", "On", true);
    // WriteBool stores "1" and "0".
    EXPECT_EQ(ini.ReadString("Print", "On", ""), "1");
    ini.WriteBool("Print", "On", false);
    EXPECT_EQ(ini.ReadString("Print", "On", ""), "0");
}

TEST(IniFile, WritesReachTheFileAtOnceAndCopiesAreShared)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("sub");
    const QString path = dir.filePath("sub/settings.dat");
    TIniFile first(path);
    // The same file by another spelling of its path.
    TIniFile second(dir.path() + "/sub/../sub/./settings.dat");
    EXPECT_TRUE(first.WriteString("General", "Multi", "one\r\ntwo"));
    // The value with CR LF is written quoted and escaped on one line, and the file ends lines in
    // LF.
    EXPECT_EQ(ReadBytes(path), "[General]\nMulti=\"one\\r\\ntwo\"\n");
    EXPECT_EQ(second.ReadString("GENERAL", "multi", ""), "one\r\ntwo");
    EXPECT_TRUE(second.WriteInteger("General", "Count", 3));
    EXPECT_EQ(first.ReadInteger("General", "Count", 0), 3);
    EXPECT_EQ(first.ReadSections(), QStringList{"General"});
    EXPECT_EQ(first.ReadSection("general"), QStringList({"Multi", "Count"}));
    EXPECT_TRUE(first.ValueExists("General", "COUNT"));
    EXPECT_FALSE(first.SectionExists("Other"));

    // Another program changes the file: the next call sees it.
    WriteBytes(path, "[General]\nCount=4\nAdded=yes\n");
    // After an outside rewrite, the next read on either object returns the file's new content.
    EXPECT_EQ(second.ReadInteger("General", "Count", 0), 4);
    EXPECT_EQ(first.ReadString("General", "Added", ""), "yes");
    EXPECT_TRUE(first.DeleteKey("General", "Added"));
    EXPECT_EQ(ReadBytes(path), "[General]\nCount=4\n");
    EXPECT_TRUE(first.EraseSection("GENERAL"));
    // Erasing the only section leaves an empty file.
    EXPECT_EQ(ReadBytes(path), "");

    // Names that cannot be read back are a programming error.
    EXPECT_THROW(first.WriteString("A]", "k", "v"), EVeAssertion);
    EXPECT_THROW(first.WriteString("A", "k=", "v"), EVeAssertion);
    EXPECT_THROW(first.WriteString("A", "k\n", "v"), EVeAssertion);
}

TEST(IniFile, ListsStopAtTheFirstGapAndKeepOtherKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.dat");
    WriteBytes(path, "[Find]\nPath=/home\n0=a\n1=b\n3=d\nFilter=*.php\n[RecentFiles]\n");
    TIniFile ini(path);
    // The list is read from 0 upward and stops at the missing "2", so "3=d" is left out. The
    // section name's case does not matter.
    EXPECT_EQ(ini.ReadList("find"), QStringList({"a", "b"}));
    EXPECT_TRUE(ini.ReadList("RecentFiles").isEmpty());
    EXPECT_TRUE(ini.ReadList("Missing").isEmpty());

    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(QStringLiteral("text %1\nsecond line").arg(i));
    // Multi-line items are escaped like any value. The numbered keys are rewritten, while Path and
    // Filter keep their values.
    EXPECT_TRUE(ini.WriteList("Find", twenty));
    EXPECT_EQ(ini.ReadList("Find"), twenty);
    EXPECT_EQ(ini.ReadString("Find", "Path", ""), "/home");
    EXPECT_EQ(ini.ReadString("Find", "Filter", ""), "*.php");
    // The old "3=d" is either gone or overwritten by the new item 3.
    EXPECT_FALSE(ini.ValueExists("Find", "3") && ini.ReadString("Find", "3", "") == "d");

    // A shorter list removes the numbered keys past its end.
    EXPECT_TRUE(ini.WriteList("Find", twenty.mid(0, 16)));
    EXPECT_EQ(ini.ReadList("Find").size(), 16);
    EXPECT_FALSE(ini.ValueExists("Find", "16"));
    EXPECT_TRUE(ini.WriteList("Find", {}));
    EXPECT_EQ(ini.ReadSection("Find"), QStringList({"Path", "Filter"}));
}

TEST(IniFile, FileModeForPrivateFiles)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("accounts.dat");
    TIniFile a(fresh);
    // The file does not exist yet, so the mode applies when the first write creates it.
    a.SetFileMode(kPrivateFileMode);
    a.WriteString("S", "k", "v");
    EXPECT_EQ(ModeOf(fresh), 0600);

    const QString old = dir.filePath("projects.dat");
    WriteBytes(old, "[S]\nk=v\n");
    ::chmod(QFile::encodeName(old).constData(), 0644);
    TIniFile b(old);
    b.SetFileMode(kPrivateFileMode);
    // For a file that exists, SetFileMode changes the mode at once, before any write; the write
    // that follows keeps it.
    EXPECT_EQ(ModeOf(old), 0600);
    b.WriteString("S", "k", "w");
    EXPECT_EQ(ModeOf(old), 0600);

    // Without a mode an existing file keeps its own.
    const QString other = dir.filePath("keymapping.dat");
    WriteBytes(other, "");
    ::chmod(QFile::encodeName(other).constData(), 0640);
    TIniFile c(other);
    // With no mode set, the file keeps 0640 after a write.
    c.WriteString("Keymap", "acNewFile", "16462");
    EXPECT_EQ(ModeOf(other), 0640);
}

namespace {

// Runs a check as an unprivileged user (a child process that gives up root),
// so that folder and file permissions apply. Returns false and sets skip when
// that is impossible.
bool RunUnprivileged(const std::function<bool()> &check, bool &skip)
{
    skip = false;
    // Without root, permissions already apply, so the check runs in this process.
    if (::geteuid() != 0)
        return check();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is dropped before the user, since a process that has given up root can no
        // longer change its group. 65534 is used as the unprivileged id, and exit code 77 tells
        // the parent the drop failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any exit other than a normal one with code 0, such as a crash on a signal, counts as
    // failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        skip = true;
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Prints what failed, since gtest failures in a forked child never reach the parent. It returns
// the condition so that results chain with "&=".
bool Check(bool condition, const char *what)
{
    if (!condition)
        fprintf(stderr, "check failed: %s\n", what);
    return condition;
}

} // namespace

TEST(IniFile, FailedWriteKeepsTheOldFileAndTheValue)
{
    // QTemporaryDir creates its folder as 0700, which would stop the unprivileged child from
    // reaching inside it.
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    QDir(dir.path()).mkdir("ro");
    // The folder is made read-only below, so no new file can be created next to settings.dat.
    const QString folder = dir.filePath("ro");
    const QString path = folder + "/settings.dat";
    const QByteArray old = "[General]\nValue=old\n";
    WriteBytes(path, old);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0555);

    bool skip = false;
    const bool ok = RunUnprivileged(
        [&] {
            TIniFile ini(path);
            bool good = Check(ini.ReadString("General", "Value", "") == "old", "old value read");
            // The write fails, yet the file keeps its old bytes, no extra file is left in the
            // folder, and the new value stays in memory.
            good &= Check(!ini.WriteString("General", "Value", "new"), "write reports failure");
            good &= Check(ReadBytes(path) == old, "old file intact");
            good &= Check(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1, "no stray file");
            good &= Check(ini.ReadString("General", "Value", "") == "new", "value kept in memory");
            // Only the shared copy can know the value that is not on disk.
            TIniFile other(folder + "/./settings.dat");
            good &= Check(other.ReadString("GENERAL", "value", "") == "new", "copy shared");
            // A forced flush that still cannot save throws EVeError naming the file.
            try {
                ini.UpdateFile();
                good &= Check(false, "UpdateFile raises");
            } catch (const EVeError &e) {
                good &= Check(e.Message().contains("settings.dat"), "message names the file");
            }
            return good;
        },
        skip);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Write permission was given back to the folder above, before the skip or check can return, so
    // QTemporaryDir can still remove it.
    if (skip)
        GTEST_SKIP() << "cannot drop root privileges";
    EXPECT_TRUE(ok);

    // Once the folder is writable again the pending value is written.
    if (::geteuid() != 0) {
        TIniFile ini(path);
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(path), "[General]\nValue=new\n");
    }
}

TEST(IniFile, UnreadableFileIsNeverOverwritten)
{
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString path = dir.filePath("settings.dat");
    const QByteArray old = "[General]\nValue=secret\n";
    WriteBytes(path, old);
    // Writable but not readable: replacing it would lose what it holds.
    ::chmod(QFile::encodeName(path).constData(), ::geteuid() == 0 ? 0622 : 0200);

    bool skip = false;
    const bool ok = RunUnprivileged(
        [&] {
            TIniFile ini(path);
            // An unreadable file reads as empty, giving the default.
            bool good = Check(ini.ReadString("General", "Value", "none") == "none", "reads as empty");
            good &= Check(!ini.WriteString("General", "Other", "x"), "write refused");
            return good;
        },
        skip);
    if (skip)
        GTEST_SKIP() << "cannot drop root privileges";
    EXPECT_TRUE(ok);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    EXPECT_EQ(ReadBytes(path), old);
}

namespace {

TEST(IniFile, BatchWritesReachTheFileInOneSaveOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.dat"));
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("1"));
    const QByteArray before = ReadBytes(path);
    {
        // Until Commit, writes and flushes only change the shared state in memory.
        TIniBatch batch(ini);
        for (int i = 0; i < 50; ++i)
            ini.WriteInteger(QStringLiteral("Batch"), QString::number(i), i);
        ini.UpdateFile(); // a flush inside a batch waits for the commit too
        // Readers see the new values; the file does not have them yet.
        TIniFile other(path);
        // A second object already sees the batched values, while the file still holds the bytes
        // from before the batch.
        EXPECT_EQ(other.ReadInteger(QStringLiteral("Batch"), QStringLiteral("49"), -1), 49);
        EXPECT_EQ(ReadBytes(path), before);
        batch.Commit();
    }
    const QString text = QString::fromUtf8(ReadBytes(path));
    EXPECT_TRUE(text.contains(QStringLiteral("Keep=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("49=49")));

    // Without a commit the store goes back to what it held.
    {
        // The batch ends without Commit, so its destructor undoes the write and the erase both in
        // memory and on disk.
        TIniBatch batch(ini);
        ini.WriteString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("changed"));
        ini.EraseSection(QStringLiteral("Batch"));
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Keep"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Batch"), QStringLiteral("3"), -1), 3);
    EXPECT_EQ(QString::fromUtf8(ReadBytes(path)), text);
}

TEST(IniFile, FailedBatchCommitIsReportedAndLeavesTheStoreAsBefore)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/settings.dat");
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("A"), QStringLiteral("old"));
    // The file's place turns into a folder: nothing can be written there.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));

    TIniBatch batch(ini);
    const QString before = ini.ReadString(QStringLiteral("General"), QStringLiteral("A"), QStringLiteral("none"));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("A"), QStringLiteral("new"));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("B"), QStringLiteral("new"));
    // A failed Commit throws, puts back "A", removes "B" and leaves the folder where it was.
    EXPECT_THROW(batch.Commit(), EVeError);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("A"), QStringLiteral("none")), before);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("General"), QStringLiteral("B")));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

} // namespace

} // namespace ini_test
