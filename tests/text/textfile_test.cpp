#include "common/FileBytes.h"
#include "common/LoadedText.h"
#include "text/VeAnsiCodec.h"
#include "text/VeEditStringList.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeSavePulse.h"
#include "text/VeTextFile.h"
#include "text/WideFileStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace textfile_test {

namespace {

struct Loaded {
    TVeEncoding encoding;
    bool withBOM;
};

Loaded LoadWithForm(TVeEditStringList &list, const QByteArray &bytes)
{
    bool withBOM = false;
    const TVeEncoding encoding = LoadBytes(list, bytes, &withBOM);
    return {encoding, withBOM};
}

QByteArray SaveBytes(const TVeEditStringList &list, TVeEncoding encoding, bool withBOM)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(list, buffer, encoding, withBOM);
    return bytes;
}

QByteArray Repeat(char c, int n) { return QByteArray(n, c); }

} // namespace

TEST(TextFile, DetectionTable)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        TVeEncoding detected;
        bool withBOM;
        TVeEncoding loaded; // after reading the whole file
    } cases[] = {
        // Plain ASCII is UTF-8 without a mark, so that a typed "é" saves as UTF-8.
        {"empty", "", seUTF8, false, seUTF8},
        {"pure ASCII", "plain <?php echo 1; ?>\n", seUTF8, false, seUTF8},
        {"C3 A9 first", "caf\xC3\xA9\n", seUTF8, false, seUTF8},
        {"E9 then a letter", "caf\xE9t and later \xC3\xA9", seAnsi, false, seAnsi},
        {"beyond the probe", Repeat('a', 16384) + "\xC3\xA9", seUTF8, false, seUTF8},
        {"ANSI beyond the probe", Repeat('a', 16384) + "\xE9t", seUTF8, false, seAnsi},
        {"just inside the probe", Repeat('a', 16382) + "\xC3\xA9", seUTF8, false, seUTF8},
        {"cut by the probe", Repeat('a', 16383) + "\xC3\xA9", seAnsi, false, seAnsi},
        {"one continuation too many", "\xC2\x80\x80", seAnsi, false, seAnsi},
        {"continuation first", "\x80" "abc", seAnsi, false, seAnsi},
        {"overlong C1", "\xC1\xBF", seAnsi, false, seAnsi},
        {"E0 A0 80", "\xE0\xA0\x80", seUTF8, false, seUTF8},
        {"E0 9F 80 overlong", "\xE0\x9F\x80", seAnsi, false, seAnsi},
        {"ED 9F BF", "\xED\x9F\xBF", seUTF8, false, seUTF8},
        {"ED A0 80 surrogate", "\xED\xA0\x80", seAnsi, false, seAnsi},
        {"F0 90 80 80", "\xF0\x90\x80\x80", seUTF8, false, seUTF8},
        {"F0 8F overlong", "\xF0\x8F\x80\x80", seAnsi, false, seAnsi},
        {"F4 8F BF BF", "\xF4\x8F\xBF\xBF", seUTF8, false, seUTF8},
        {"F4 90 too high", "\xF4\x90\x80\x80", seAnsi, false, seAnsi},
        {"F5", "\xF5\x80\x80\x80", seAnsi, false, seAnsi},
        {"UTF-8 mark", "\xEF\xBB\xBFx", seUTF8, true, seUTF8},
        {"UTF-16 LE mark", QByteArray("\xFF\xFEx\0", 4), seUTF16LE, true, seUTF16LE},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF\0x", 4), seUTF16BE, true, seUTF16BE},
        {"UTF-16 LE without mark", QByteArray("x\0y\0", 4), seUTF8, false, seUTF8},
        {"one byte", "\xFF", seAnsi, false, seAnsi},
        // The first sequence is well-formed but a later one is not: ANSI, not U+FFFD.
        {"invalid later", "caf\xC3\xA9 " + Repeat('x', 5000) + "\xFF\xFE end", seUTF8, false, seAnsi},
        {"mark then invalid", "\xEF\xBB\xBF" "ok \xC0\xAF", seUTF8, true, seAnsi},
        {"truncated at the end", "\xC3\xA9 and \xE2\x82", seUTF8, false, seAnsi},
    };
    for (const Case &c : cases) {
        QByteArray copy = c.bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(0);
        bool withBOM = !c.withBOM;
        EXPECT_EQ(GetEncoding(buffer, withBOM), c.detected) << c.what;
        EXPECT_EQ(withBOM, c.withBOM) << c.what;
        EXPECT_EQ(buffer.pos(), 0) << c.what;

        TVeEditStringList list;
        const Loaded loaded = LoadWithForm(list, c.bytes);
        EXPECT_EQ(loaded.encoding, c.loaded) << c.what;
        EXPECT_EQ(SaveBytes(list, loaded.encoding, loaded.withBOM), c.bytes) << c.what;
        if (c.loaded == seAnsi) {
            EXPECT_FALSE(loaded.withBOM) << c.what;
        }
    }
    TVeEditStringList empty;
    LoadWithForm(empty, QByteArray());
    EXPECT_EQ(empty.Count(), 0);
}

TEST(TextFile, DecodingEdgeCases)
{
    TVeEditStringList list;
    // UTF-16 with an odd byte at the end cannot be decoded whole: it loads as
    // ANSI, mark included, and saves back byte for byte.
    for (const QByteArray &odd : {QByteArray("\xFF\xFE" "a\0b", 5), QByteArray("\xFF\xFE" "a", 3),
                                  QByteArray("\xFE\xFF\0a\0", 5)}) {
        Loaded loaded = LoadWithForm(list, odd);
        EXPECT_EQ(loaded.encoding, seAnsi) << odd.toHex().constData();
        EXPECT_FALSE(loaded.withBOM);
        EXPECT_EQ(SaveBytes(list, loaded.encoding, loaded.withBOM), odd) << odd.toHex().constData();
    }
    Loaded loaded = LoadWithForm(list, QByteArray("\xFF\xFE" "a\0", 4));
    EXPECT_EQ(loaded.encoding, seUTF16LE);
    EXPECT_EQ(list.Get(0), u"a"_qs);
    // UTF-16 BE: every unit is swapped, also those after a U+0000.
    loaded = LoadWithForm(list, QByteArray("\xFE\xFF\0a\0\0\0b\x4E\x00", 10));
    EXPECT_EQ(loaded.encoding, seUTF16BE);
    EXPECT_EQ(list.Get(0), QString::fromUtf16(u"a\0b\u4e00", 4));
    EXPECT_EQ(SaveBytes(list, seUTF16BE, true), QByteArray("\xFE\xFF\0a\0\0\0b\x4E\x00", 10));
    // ANSI keeps U+0000 and everything after it.
    list.SetTextStr(QString::fromUtf16(u"a\0b\u00e9", 4));
    EXPECT_EQ(SaveBytes(list, seAnsi, true), QByteArray("a\0b\xE9", 4));
    // A mark is skipped only when present; a forced encoding keeps what it finds.
    bool withBOM = true;
    QByteArray bytes("x\xC3\xA9");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(LoadFromStream(list, buffer, seUTF8, withBOM), seUTF8);
    EXPECT_FALSE(withBOM);
    EXPECT_EQ(list.Get(0), u"x\u00e9"_qs);
    // A U+FEFF inside the text is a character like any other.
    loaded = LoadWithForm(list, "\xEF\xBB\xBF\xEF\xBB\xBFx\n\xEF\xBB\xBFy");
    EXPECT_TRUE(loaded.withBOM);
    EXPECT_EQ(list.Get(0), u"\ufeffx"_qs);
    EXPECT_EQ(list.Get(1), u"\ufeffy"_qs);
    EXPECT_EQ(list.GetTextStr(), u"\ufeffx\r\n\ufeffy"_qs);
    EXPECT_FALSE(CanSaveInEncoding(list, seAnsi));
    EXPECT_EQ(SaveBytes(list, seUTF16LE, false), QByteArray("\xFF\xFEx\0\n\0\xFF\xFEy\0", 10));
    // A UTF-8 file with a mark keeps it, and loses it when saved as ANSI.
    loaded = LoadWithForm(list, "\xEF\xBB\xBF\xC3\xA9\r\n");
    EXPECT_EQ(SaveBytes(list, loaded.encoding, loaded.withBOM), QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n"));
    EXPECT_EQ(SaveBytes(list, seAnsi, true), QByteArray("\xE9\r\n"));
}

// Random texts in every encoding, with and without a mark, in every line-break
// style, with and without a final break, load and save byte-identical.
TEST(TextFile, RandomContentRoundTrips)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"doc.txt"_qs);
    std::mt19937 rng(20240601);
    const char16_t specials[] = {0x0000, u'\r', u'\n', 0x2028, 0xD800, 0xDC00, 0xD83D, 0xDE00, 0x00E9, 0x20AC,
                                 0x4E00, 0xFEFF, 0x0085, 0x2029, u'\t', 0xFFFF};
    const char16_t *breaks[] = {u"\r\n", u"\n", u"\r", u"\u2028"};
    int cases = 0;
    for (int encoding = 0; encoding < 4; ++encoding) {
        for (bool withBOM : {false, true}) {
            for (const char16_t *lineBreak : breaks) {
                for (bool trailing : {false, true}) {
                    for (int round = 0; round < 6; ++round) {
                        QString text;
                        const int lines = 1 + int(rng() % 6);
                        for (int l = 0; l < lines; ++l) {
                            const int units = int(rng() % 12);
                            for (int u = 0; u < units; ++u)
                                text.append(rng() % 3 ? QChar(char16_t(u'a' + rng() % 26))
                                                      : QChar(specials[rng() % std::size(specials)]));
                            if (l + 1 < lines || trailing)
                                text.append(QString::fromUtf16(lineBreak));
                        }
                        QByteArray bytes;
                        const auto enc = TVeEncoding(encoding);
                        if (withBOM)
                            bytes = enc == seUTF8      ? "\xEF\xBB\xBF"
                                    : enc == seUTF16LE ? "\xFF\xFE"
                                    : enc == seUTF16BE ? "\xFE\xFF"
                                                       : "";
                        if (enc == seAnsi) {
                            for (int b = 0; b < 40; ++b)
                                bytes.append(char(rng() % 256));
                        } else {
                            bytes += EncodeText(text, enc);
                        }
                        if (enc == seUTF8 && rng() % 3 == 0)
                            bytes.insert(qsizetype(rng() % (bytes.size() + 1)), char(0x80 + rng() % 0x80));
                        TVeEditStringList list;
                        TVeEncoding loaded = seAnsi;
                        QByteArray saved;
                        if (cases % 16 == 0) { // a share of them through real files (each save syncs the disk)
                            WriteFile(name, bytes);
                            bool loadedBOM = false;
                            loaded = LoadFromFile(list, name, loadedBOM);
                            SaveToFile(list, name, loaded, loadedBOM);
                            saved = ReadFile(name);
                        } else {
                            const Loaded result = LoadWithForm(list, bytes);
                            loaded = result.encoding;
                            saved = SaveBytes(list, result.encoding, result.withBOM);
                        }
                        ASSERT_EQ(saved, bytes) << "encoding " << encoding << " loaded as " << int(loaded) << " bytes "
                                                << bytes.toHex().constData();
                        ++cases;
                    }
                }
            }
        }
    }
    EXPECT_EQ(cases, 384);
}

// Lines added to a file are broken as the file breaks its own; a file with no
// break at all, and a new text, break them with LF alone.
TEST(TextFile, AddedLinesFollowTheFileOrThePlatform)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(u"script"_qs);
    struct Case {
        const char *loaded;
        const char *saved;
    };
    const Case cases[] = {
        {"", "echo added\nexit"},
        {"#!/bin/sh", "#!/bin/sh\necho added\nexit"},
        {"#!/bin/sh\n", "#!/bin/sh\n\necho added\nexit"},
        {"a\r\nb", "a\r\nb\r\necho added\r\nexit"},
        {"a\rb", "a\rb\recho added\rexit"},
        {"a\r\nb\nc", "a\r\nb\nc\r\necho added\r\nexit"}, // mixed: each line keeps its own, new ones CR LF
    };
    for (const Case &c : cases) {
        WriteFile(name, c.loaded);
        TVeEditStringList list;
        bool withBOM = false;
        const TVeEncoding encoding = LoadFromFile(list, name, withBOM);
        list.Add(u"echo added"_qs);
        list.Add(u"exit"_qs);
        SaveToFile(list, name, encoding, withBOM);
        EXPECT_EQ(ReadFile(name), QByteArray(c.saved)) << c.loaded;
    }
    TVeEditStringList fresh;
    fresh.Add(u"#!/bin/sh"_qs);
    fresh.Add(u"echo new"_qs);
    SaveToFile(fresh, name, seUTF8, false);
    EXPECT_EQ(ReadFile(name), QByteArray("#!/bin/sh\necho new"));
}

TEST(TextFile, LossySaveIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"doc.php"_qs);
    WriteFile(name, "old text");
    TVeEditStringList list;
    list.SetTextStr(u"price 5\u20ac \u4e00"_qs); // the euro sign is windows-1252, U+4E00 is not
    EXPECT_FALSE(CanSaveInEncoding(list, seAnsi));
    try {
        SaveToFile(list, name, seAnsi, false);
        FAIL() << "lossy save not reported";
    } catch (const EVeEncoding &e) {
        EXPECT_TRUE(e.Message().contains(u"windows-1252"_qs)) << e.what();
    }
    EXPECT_EQ(ReadFile(name), QByteArray("old text"));
    // An unpaired surrogate cannot be UTF-8 either; UTF-16 carries it.
    TVeEditStringList lone;
    lone.SetTextStr(QString(QChar(0xD800)));
    EXPECT_THROW(SaveToFile(lone, name, seUTF8, true), EVeEncoding);
    EXPECT_EQ(ReadFile(name), QByteArray("old text"));
    SaveToFile(lone, name, seUTF16LE, false);
    EXPECT_EQ(ReadFile(name), QByteArray("\x00\xD8", 2));
    // Allowed by the caller, the loss happens.
    SaveToFile(list, name, seAnsi, false, true);
    EXPECT_EQ(ReadFile(name), QByteArray("price 5\x80 ?"));
}

// The write checks the text as it goes, without a walk before: a unit the
// encoding cannot carry far into a large text stops it there, after many
// bytes are out, and the old file is whole, whether the save renames a new
// file over it or writes it in place (a file with a second name).
TEST(TextFile, AWriteStoppedLateKeepsTheOldFile)
{
    QTemporaryDir dir, copies;
    SetSaveCopyFolder(copies.path());
    const auto restore = qScopeGuard([] { SetSaveCopyFolder(QString()); });
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("line %1 of the text\n").arg(i);
    const struct {
        const char *name;
        TVeEncoding encoding;
        QString stop;
        bool inPlace;
    } cases[] = {
        {"ANSI, renamed", seAnsi, u"\u4e00"_qs, false},
        {"ANSI, in place", seAnsi, u"\u4e00"_qs, true},
        {"UTF-8, renamed", seUTF8, QString(QChar(0xDC00)), false},
        {"UTF-8, in place", seUTF8, QString(QChar(0xDC00)), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = dir.filePath(u"doc.php"_qs);
        const QString other = dir.filePath(u"other.php"_qs);
        QFile::remove(name);
        QFile::remove(other);
        WriteFile(name, "old text");
        if (c.inPlace) {
            ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(other).constData()), 0);
        }
        ASSERT_EQ(ChooseSaveMethod(SaveFactsOf(name)) == TVeSaveMethod::InPlace, c.inPlace);
        TVeEditStringList list;
        list.SetTextStr(text + c.stop + u"\nthe end"_qs);
        EXPECT_THROW(SaveToFile(list, name, c.encoding, false), EVeEncoding);
        EXPECT_EQ(ReadFile(name), QByteArray("old text"));
        if (c.inPlace) {
            EXPECT_EQ(ReadFile(other), QByteArray("old text"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.inPlace ? 2 : 1);
        // Allowed, the same text is written whole.
        SaveToFile(list, name, c.encoding, false, true);
        EXPECT_TRUE(ReadFile(name).endsWith(c.encoding == seAnsi ? "?\nthe end" : "\xEF\xBF\xBD\nthe end"));
    }
}

TEST(TextFile, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"big.txt"_qs);
    WriteFile(name, "the old file");
    TVeEditStringList list;
    list.SetTextStr(QString(300000, QChar(u'x')) + u"\n"_qs);
    // Let writes past 64 KiB fail, as on a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 65536;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        SaveToFile(list, name, seUTF8, false);
    } catch (const EVeClassError &) {
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFile(name), QByteArray("the old file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"big.txt"_qs}); // no temporary left
    // A folder that does not exist cannot take the file.
    EXPECT_THROW(SaveToFile(list, dir.filePath(u"no/such/file"_qs), seUTF8, false), EFCreateError);
}

// A save under a pulse (the window repainting between slices of the text)
// writes the very bytes a save without one writes, in every encoding and
// line-break style, while the pulse decodes lines for the screen and tries
// to change the text; the changes are refused until the save is done.
TEST(TextFile, ASaveUnderAPulseWritesTheSameBytesWhileThePulseReadsAndTriesToChange)
{
    QTemporaryDir dir, copies;
    ASSERT_TRUE(dir.isValid() && copies.isValid());
    SetSaveCopyFolder(copies.path());
    const auto restore = qScopeGuard([] { SetSaveCopyFolder(QString()); });
    const QString name = dir.filePath(u"big.php"_qs);
    struct Case {
        TVeEncoding encoding;
        bool withBOM;
        const char16_t *lineBreak;
        bool inPlace = false; // a file with a second name is written in place, after a copy of it
    };
    const Case cases[] = {
        {seUTF8, false, u"\n"},    {seUTF8, true, u"\r\n"},     {seUTF8, false, u"\r"},
        {seUTF16LE, true, u"\r\n"}, {seUTF16BE, true, u"\n"}, {seAnsi, false, u"\r\n"},
        {seUTF8, false, u"\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "in place " << c.inPlace << " encoding " << int(c.encoding) << " break "
                                        << QString::fromUtf16(c.lineBreak).toUtf8().toHex().constData());
        // Some 5 MB of lines, a non-ASCII letter in each (é is in windows-1252
        // too), every 1000th with an LF of its own.
        QString text;
        for (int i = 0; text.size() < (5 << 20); ++i)
            text += QStringLiteral("    $row%1 = array('caf\u00e9' => %1); // line").arg(i) +
                    (i % 1000 == 999 ? u"\n"_qs : QString::fromUtf16(c.lineBreak));
        QByteArray bytes = c.withBOM ? (c.encoding == seUTF8      ? QByteArray("\xEF\xBB\xBF")
                                        : c.encoding == seUTF16LE ? QByteArray("\xFF\xFE")
                                                                  : QByteArray("\xFE\xFF"))
                                     : QByteArray();
        bytes += EncodeText(text, c.encoding);
        WriteFile(name, bytes);
        const QString second = dir.filePath(u"second.php"_qs);
        QFile::remove(second);
        if (c.inPlace) {
            ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(second).constData()), 0);
        }
        TVeEditStringList list;
        bool withBOM = false;
        ASSERT_EQ(LoadFromFile(list, name, withBOM), c.encoding);
        // Lines of their own among the loaded ones.
        list.Put(3, u"    $edited = 'd\u00e9j\u00e0';"_qs);
        list.Insert(40000, u"// inserted"_qs);
        list.Delete(70000);
        const QByteArray expected = SaveBytes(list, c.encoding, c.withBOM);

        int beats = 0, tried = 0, refused = 0;
        {
            const TVeSavePulse pulse(
                [&] {
                    ++beats;
                    // A repaint gives the lines on the screen a buffer of their own.
                    for (int i = 0; i < 50; ++i)
                        list.GetView((beats * 7919 + i * 613) % list.Count());
                    for (const auto &change : std::initializer_list<std::function<void()>>{
                             [&] { list.Put(5, u"changed"_qs); }, [&] { list.Delete(6); },
                             [&] { list.Insert(7, u"new"_qs); },
                             [&] { list.SetFileFormat(ffCR); }}) {
                        ++tried;
                        try {
                            change();
                        } catch (const EVeTextFrozen &) {
                            ++refused;
                        }
                    }
                },
                std::chrono::milliseconds(0));
            SaveToFile(list, name, c.encoding, c.withBOM);
        }
        const QByteArray saved = ReadFile(name);
        qsizetype differs = 0;
        while (differs < std::min(saved.size(), expected.size()) && saved[differs] == expected[differs])
            ++differs;
        EXPECT_TRUE(saved == expected) << saved.size() << " bytes saved, " << expected.size()
                                       << " expected; they differ from byte " << differs;
        EXPECT_GE(beats, 10) << "the pulse beats between slices of the text";
        if (c.inPlace) {
            EXPECT_TRUE(ReadFile(second) == expected) << "the other name shows the new text";
        }
        EXPECT_GT(tried, 0);
        EXPECT_EQ(refused, tried);
        // Once the save is done the text changes again.
        list.Put(5, u"changed"_qs);
        EXPECT_EQ(list.Get(5), u"changed"_qs);
    }
}

TEST(TextFile, AnsiCodePageSetting)
{
    EXPECT_EQ(AnsiCodePage(), u"windows-1252"_qs);
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    TVeEditStringList list;
    for (const char *page : {"windows-1252", "KOI8-R", "ISO-8859-7"}) {
        ASSERT_TRUE(SetAnsiCodePage(QString::fromLatin1(page))) << page;
        EXPECT_TRUE(AnsiCodec()->IsTableDriven()) << page;
        const Loaded loaded = LoadWithForm(list, all);
        EXPECT_EQ(loaded.encoding, seAnsi);
        EXPECT_EQ(SaveBytes(list, seAnsi, false), all) << page;
    }
    EXPECT_EQ(list.Get(2).at(0xE9 - 0x0E).unicode(), 0x03B9); // ISO-8859-7 0xE9 is iota
    EXPECT_FALSE(SetAnsiCodePage(u"no-such-code-page"_qs));
    EXPECT_EQ(AnsiCodePage(), u"ISO-8859-7"_qs);
    // A multi-byte code page goes through the platform converter.
    ASSERT_TRUE(SetAnsiCodePage(u"Shift_JIS"_qs));
    EXPECT_FALSE(AnsiCodec()->IsTableDriven());
    const QByteArray sjis("\x93\xfa\x96\x7b\x8c\xea\r\n");
    LoadWithForm(list, sjis);
    EXPECT_EQ(list.Get(0), u"\u65e5\u672c\u8a9e"_qs);
    EXPECT_EQ(SaveBytes(list, seAnsi, false), sjis);
    ASSERT_TRUE(SetAnsiCodePage(u"cp1252"_qs));
    EXPECT_EQ(AnsiCodePage(), u"windows-1252"_qs);
    // The five bytes windows-1252 leaves undefined keep their numbers.
    EXPECT_EQ(AnsiCodec()->Decode("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008d\u008f\u0090\u009d"_qs);
}

TEST(TextFile, WideFileStreamModes)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"s.bin"_qs);
    try {
        TWideFileStream missing(name, fmOpenRead | fmShareDenyNone);
        FAIL();
    } catch (const EFOpenError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(name))) << e.what();
    }
    {
        TWideFileStream created(name, fmCreate);
        created.write("abc");
    }
    {
        TWideFileStream reading(name, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(reading.readAll(), QByteArray("abc"));
        EXPECT_EQ(reading.write("x"), -1);
    }
    EXPECT_THROW(TWideFileStream(name, 0x0003), EFOpenError);       // access 3
    EXPECT_THROW(TWideFileStream(name, 0x0050), EFOpenError);       // sharing 5
    EXPECT_THROW(TWideFileStream(dir.filePath(u"a/b"_qs), fmCreate), EFCreateError);
}

} // namespace textfile_test
