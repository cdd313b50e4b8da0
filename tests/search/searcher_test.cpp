/*
 * Tests TSearcher, which reads a file or a given text in buffers of a set size and splits it into
 * lines at CR, LF or CR LF. It reports each match through OnFound with the line number, a 1-based
 * inclusive byte range and the line. SearcherTest writes bytes to a temporary file and runs a
 * searcher on it, gathering hits, the Execute result and the error text into a TOutcome. The cases
 * cover fixed byte fixtures, NUL-marked binary files, UTF-16 and code-page files, stopping,
 * pattern length, unreadable paths and buffer size. A seeded comparison with Naive, a line-by-line
 * matcher, runs across small buffers.
 */
#include "search/Searcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <random>
#include <sys/stat.h>

namespace searcher_test {

namespace {

// Each THit records one OnFound call. spos and epos are 1-based inclusive byte positions within
// the line.
struct THit {
    qint64 line, spos, epos;
    QByteArray text;
    bool operator==(const THit &o) const
    {
        return line == o.line && spos == o.spos && epos == o.epos && text == o.text;
    }
};

std::ostream &operator<<(std::ostream &os, const THit &h)
{
    // Percent-encoding keeps non-ASCII and control bytes readable in failure messages.
    return os << h.line << ":" << h.spos << "-" << h.epos << ":" << h.text.toPercentEncoding().constData();
}

// complete holds Execute's result, which is false for a binary file, an unreadable path or a stop.
struct TOutcome {
    std::vector<THit> hits;
    bool complete = true;
    QString error;
};

class SearcherTest : public ::testing::Test
{
protected:
    QString Write(const QByteArray &bytes, const QString &name = "file.php")
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // OnFound is set again on every call so that it fills this call's TOutcome. That lets one
    // searcher be reused across files.
    static TOutcome Run(TSearcher &searcher, const QString &path)
    {
        TOutcome out;
        searcher.OnFound = [&](TSearcher *sender, qint64 lineNo, QByteArrayView line, qint64 spos, qint64 epos) {
            EXPECT_EQ(sender, &searcher);
            out.hits.push_back({lineNo, spos, epos, line.toByteArray()});
        };
        searcher.SetFileName(path);
        out.complete = searcher.Execute();
        out.error = searcher.ErrorText();
        return out;
    }

    // The driver's calling order: options, buffer size, event, pattern, then the file.
    TOutcome Search(const QByteArray &bytes, const QByteArray &pattern, TSearcherOptions options = {},
                    int bufSize = 30000, const QString &name = "file.php")
    {
        TSearcher searcher;
        searcher.Options = options;
        searcher.SetBufSize(bufSize);
        searcher.SetPattern(pattern);
        return Run(searcher, Write(bytes, name));
    }

    QTemporaryDir m_dir;
};

// Turns a brace list into a vector so expected hits can be written inline in the case tables.
std::vector<THit> Hits(std::initializer_list<THit> hits)
{
    return hits;
}

TEST_F(SearcherTest, ByteFixtures)
{
    const TSearcherOptions cs = seoCaseSensitive;
    const TSearcherOptions ww = seoWholeWord;
    const struct {
        const char *what;
        QByteArray bytes;
        QByteArray pattern;
        TSearcherOptions options;
        std::vector<THit> want;
    } cases[] = {
        {"second line", "a\nb", "b", {}, Hits({{2, 1, 1, "b"}})},
        {"no line after a final break", "b\nb\n", "b", {}, Hits({{1, 1, 1, "b"}, {2, 1, 1, "b"}})},
        {"CR, LF and CR LF count one each", "x\r\nx\rx\nx", "x", {},
         Hits({{1, 1, 1, "x"}, {2, 1, 1, "x"}, {3, 1, 1, "x"}, {4, 1, 1, "x"}})},
        {"empty lines are counted", "\n\r\n\r\n\rx", "x", {}, Hits({{5, 1, 1, "x"}})},
        {"not case-sensitive", "FOO\nfoo\nfOo\nMyFoo", "Foo", {},
         Hits({{1, 1, 3, "FOO"}, {2, 1, 3, "foo"}, {3, 1, 3, "fOo"}, {4, 3, 5, "MyFoo"}})},
        {"case-sensitive", "FOO\nFoo\nfoo", "Foo", cs, Hits({{2, 1, 3, "Foo"}})},
        {"only ASCII letters are folded", "\xC4\n\xE4", "\xC4", {}, Hits({{1, 1, 1, "\xC4"}})},
        {"whole words", "cat_x\ncat2\n(cat)\nconcat\ncats\nxcat\ncat\ncat\xE9\ncat\xD7", "cat", ww,
         Hits({{1, 1, 3, "cat_x"}, {2, 1, 3, "cat2"}, {3, 2, 4, "(cat)"}, {7, 1, 3, "cat"}, {9, 1, 3, "cat\xD7"}})},
        {"whole words, folded neighbours", "CATS Cat", "cat", ww, Hits({{1, 6, 8, "CATS Cat"}})},
        {"overlapping matches", "aaaa", "aa", {}, Hits({{1, 1, 2, "aaaa"}, {1, 2, 3, "aaaa"}, {1, 3, 4, "aaaa"}})},
        {"empty pattern matches nothing", "abc", "", {}, Hits({})},
        {"a pattern with a break matches nothing", "a\nb", "a\nb", {}, Hits({})},
        {"tab and blanks are bytes like others", "\tx = 1;", "\tx", {}, Hits({{1, 1, 2, "\tx = 1;"}})},
        {"UTF-8 bytes match as stored", "caf\xC3\xA9", "caf\xC3\xA9", cs, Hits({{1, 1, 5, "caf\xC3\xA9"}})},
        {"code-page pattern does not match UTF-8 text", "caf\xC3\xA9", "caf\xE9", cs, Hits({})},
    };
    for (const auto &c : cases) {
        const TOutcome out = Search(c.bytes, c.pattern, c.options);
        EXPECT_EQ(out.hits, c.want) << c.what;
        EXPECT_TRUE(out.complete) << c.what;
        EXPECT_TRUE(out.error.isEmpty()) << c.what;
    }
}

TEST_F(SearcherTest, NulMarksABinaryFile)
{
    // The text before the NUL is searched, the head of its own line too (in
    // whatever reads it arrives); the file is then left and reported.
    const QByteArray bytes = QByteArray("ab\nc ab x", 10) + QByteArray(1, '\0') + "ab\nab\n";
    for (int bufSize : {1, 4, 30000}) {
        TOutcome out = Search(bytes, "ab", {}, bufSize);
        EXPECT_EQ(out.hits, Hits({{1, 1, 2, "ab"}, {2, 3, 4, "c ab x"}})) << bufSize;
        EXPECT_FALSE(out.complete) << bufSize;
        EXPECT_EQ(out.error, kBinaryFile) << bufSize;
    }
    TOutcome out;

    // A UTF-16 file is binary from its first character on, whatever the buffer size.
    const QByteArray utf16("<\0?\0p\0h\0p\0\n\0", 12);
    for (int bufSize : {1, 3, 30000}) {
        out = Search(utf16, "p", {}, bufSize);
        EXPECT_TRUE(out.hits.empty()) << bufSize;
        EXPECT_FALSE(out.complete) << bufSize;
        EXPECT_EQ(out.error, kBinaryFile) << bufSize;
    }
}

TEST_F(SearcherTest, MatchesAtEveryPlaceOfALongLine)
{
    // The pattern at each place of a line longer than the matcher's strides,
    // behind a near miss that starts like it.
    for (const QByteArray &pattern : {QByteArray("ab"), QByteArray("a-b"), QByteArray("abcdefghijklmnopq")}) {
        // The decoy starts like the pattern but has '#' as its second byte. It is placed at the
        // front only when at least one '.' separates it from the pattern. For "ab" at 3, the line
        // begins "a#.ab".
        QByteArray decoy = pattern;
        decoy[1] = '#';
        for (int at = 0; at + pattern.size() <= 48; ++at) {
            QByteArray line(48, '.');
            line.replace(at, pattern.size(), pattern);
            if (at >= decoy.size() + 1)
                line.replace(0, decoy.size(), decoy);
            const TOutcome out = Search(line + "\n", pattern, seoCaseSensitive);
            // For a match at offset at, spos is at + 1 and epos is at + the pattern size.
            EXPECT_EQ(out.hits, Hits({{1, at + 1, at + pattern.size(), line}})) << pattern.constData() << " at " << at;
        }
    }
}

TEST_F(SearcherTest, Utf16FilesAreSearchedAsTextWhateverTheReadSize)
{
    const QString text = QStringLiteral("first\nsecond needle\n");
    for (const bool bigEndian : {false, true}) {
        // The byte-order mark selects the order. With read sizes of 1 and 3, code units are split
        // across reads, yet positions are those of the line as UTF-8 text.
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? high : low);
            bytes.append(bigEndian ? low : high);
        }
        for (int bufSize : {1, 3, 30000}) {
            const TOutcome out = Search(bytes, "needle", {}, bufSize);
            EXPECT_EQ(out.hits, Hits({{2, 8, 13, "second needle"}})) << bigEndian << " " << bufSize;
            EXPECT_TRUE(out.complete) << bigEndian << " " << bufSize;
        }
    }
}

// A stop (an abort of Find in Files, the program ending) ends the search of
// a big file at its next read, in every form a file is searched in.
TEST_F(SearcherTest, AStopEndsTheSearchOfAFileAtItsNextRead)
{
    const int lines = 20000;
    QByteArray utf8;
    for (int i = 0; i < lines; ++i)
        utf8 += "match " + QByteArray::number(i) + "\n";
    QByteArray utf16 = "\xFF\xFE";
    for (const QChar c : QString::fromUtf8(utf8))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    struct Case {
        const char *name;
        QByteArray bytes;
        bool text; // searched as a text given (not read from the file)
    };
    const Case cases[] = {{"file", utf8, false}, {"UTF-16 file", utf16, false}, {"text", utf8, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // OnFound sets the stop on the first hit. Lines are at most 12 bytes ("match 19999\n"), so
        // a 4096-byte read holds hundreds of them, and hits already read may still be reported.
        // But far fewer than half of the 20000 lines may be.
        std::atomic<bool> stop{false};
        TSearcher searcher;
        searcher.SetBufSize(4096);
        searcher.SetPattern("match");
        searcher.SetStop(&stop);
        int found = 0;
        searcher.OnFound = [&](TSearcher *, qint64, QByteArrayView, qint64, qint64) {
            ++found;
            stop = true;
        };
        searcher.SetFileName(Write(c.bytes));
        const bool complete = c.text ? searcher.ExecuteText(c.bytes) : searcher.Execute();
        EXPECT_FALSE(complete);
        EXPECT_GE(found, 1);
        EXPECT_LT(found, lines / 2) << "the search went on after the stop";
        // A stop is not an error: Execute returns false and leaves ErrorText empty.
        EXPECT_TRUE(searcher.ErrorText().isEmpty()) << searcher.ErrorText().toStdString();
    }
}

TEST_F(SearcherTest, PatternLength)
{
    TSearcher searcher;
    // The 64-byte buffer is far shorter than the pattern, so each match spans several reads. The
    // third line has 499 q's and must not match.
    searcher.SetBufSize(64);
    const QByteArray p500(500, 'q');
    searcher.SetPattern(p500);
    const TOutcome out = Run(searcher, Write("x\n" + p500 + "\n" + p500.left(499)));
    EXPECT_EQ(out.hits, Hits({{2, 1, 500, p500}}));

    // Characters are counted, not bytes: 500 of two bytes each are allowed.
    const QByteArray wide500 = QString(500, u'\u00e9').toUtf8();
    searcher.SetPattern(wide500);
    // The 1000-byte pattern starts after "x", so spos is 2 and epos is 1001.
    EXPECT_EQ(Run(searcher, Write("x" + wide500 + "\n", "wide.php")).hits, Hits({{1, 2, 1001, "x" + wide500}}));
    for (const QByteArray &tooLong : {QByteArray(501, 'q'), QString(501, u'\u00e9').toUtf8()}) {
        try {
            // A pattern that is too long throws ESearcherError and leaves the earlier pattern in
            // place.
            searcher.SetPattern(tooLong);
            ADD_FAILURE() << "a pattern of 501 characters was accepted";
        } catch (const ESearcherError &e) {
            EXPECT_STREQ(e.what(), "Pattern Too Long. (> 500 characters)");
        }
    }
    // The previous pattern stays.
    EXPECT_EQ(Run(searcher, Write(wide500, "again.php")).hits.size(), 1u);
    EXPECT_EQ(PatternCharacters(wide500), 500);
}

TEST_F(SearcherTest, AFileThatIsNotUtf8IsSearchedInTheCodePage)
{
    // "Ärger" in windows-1252 is C4 72 67 65 72; in UTF-8 C3 84 72 67 65 72.
    // Each file is searched as the editor reads it; with every read size (a
    // byte that is not UTF-8 may come after the match, in a later read).
    const QByteArray latin = "x\n\xC4rger \xE4rger\n";
    const QByteArray utf8 = "x\n\xC3\x84rger\n";
    // With small read sizes, the \xE9 that proves the file is not UTF-8 comes after 300 'a's, in a
    // later read than the match. The match must still be reported in code-page terms.
    const QByteArray latinLate = "\xC4rger\n" + QByteArray(300, 'a') + "\n\xE9\n";
    // UTF-8 bytes in a file that is not UTF-8 are code-page characters there.
    const QByteArray mixed = "\xC3\x84rger\n\xE9\n";
    const struct {
        const char *what;
        QByteArray bytes;
        QByteArray pattern;
        std::vector<THit> want;
        bool ansi;
    } cases[] = {
        {"code-page file, wide pattern", latin, "\xC3\x84rger", Hits({{2, 1, 5, "\xC4rger \xE4rger"}}), true},
        {"code-page file, ASCII pattern", latin, "rger", Hits({{2, 2, 5, "\xC4rger \xE4rger"}, {2, 8, 11, "\xC4rger \xE4rger"}}), true},
        {"UTF-8 file, wide pattern", utf8, "\xC3\x84rger", Hits({{2, 1, 6, "\xC3\x84rger"}}), false},
        {"UTF-8 file, ASCII pattern", utf8, "rger", Hits({{2, 3, 6, "\xC3\x84rger"}}), false},
        {"not UTF-8 after the match", latinLate, "\xC3\x84rger", Hits({{1, 1, 5, "\xC4rger"}}), true},
        {"not UTF-8 after the match, ASCII pattern", latinLate, "rger", Hits({{1, 2, 5, "\xC4rger"}}), true},
        {"UTF-8 bytes in a code-page file", mixed, "\xC3\x84rger", Hits({}), true},
        {"no match: nothing to tell", latin, "zzz", Hits({}), false},
    };
    for (const auto &c : cases) {
        for (const int bufSize : {1, 7, 30000}) {
            TSearcher searcher;
            searcher.SetBufSize(bufSize);
            searcher.SetPattern(c.pattern);
            const TOutcome out = Run(searcher, Write(c.bytes));
            EXPECT_EQ(out.hits, c.want) << c.what << " " << bufSize;
            EXPECT_TRUE(out.complete) << c.what;
            // A file with no match never has to be classed, so FileIsAnsi is checked only where a
            // hit is expected.
            if (!c.want.empty()) {
                EXPECT_EQ(searcher.FileIsAnsi(), c.ansi) << c.what << " " << bufSize;
            }
        }
    }
    // Not case-sensitive: ASCII letters fold, the line stays as stored.
    TSearcher searcher;
    // Only the ASCII letters of the pattern fold. It finds the word with upper-case Ä but not the
    // one with lower-case \xE4.
    searcher.SetPattern("\xC3\x84RGER");
    EXPECT_EQ(Run(searcher, Write(latin)).hits, Hits({{2, 1, 5, "\xC4rger \xE4rger"}}));
    // A character the code page lacks is in no such file.
    searcher.SetPattern("\xE2\x82\xACx\xE4\xB8\xAD");
    EXPECT_TRUE(Run(searcher, Write("\x80x?\n\xE9")).hits.empty());
}

TEST_F(SearcherTest, AUtf8CharacterAcrossAReadAfterTheFirstMatchKeepsTheFileUtf8)
{
    // The first match is in the first read; a character of two, three or four
    // bytes then lies across the end of that read (or any later one), in the
    // line that is carried over to the next read.
    const QByteArray wide = "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    // Sliding pad from 0 up to the buffer size places the two-, three- and four-byte characters
    // across every read boundary.
    for (const int bufSize : {16, 61}) {
        for (int pad = 0; pad <= bufSize; ++pad) {
            const QByteArray line2 = QByteArray(pad, 'a') + wide + " caf\xC3\xA9";
            const QByteArray bytes = "function f\n" + line2 + "\n" + QByteArray(pad, 'b') + wide + "\n";
            TSearcher searcher;
            searcher.SetBufSize(bufSize);
            searcher.SetPattern("function");
            const TOutcome out = Run(searcher, Write(bytes));
            EXPECT_EQ(out.hits, Hits({{1, 1, 8, "function f"}})) << bufSize << " " << pad;
            EXPECT_FALSE(searcher.FileIsAnsi()) << bufSize << " " << pad;
            searcher.SetPattern("caf");
            // "caf" starts after pad bytes, the 9 bytes of wide and a blank. With pad 0 that is
            // byte 11, hence pad + 11.
            EXPECT_EQ(Run(searcher, Write(bytes)).hits, Hits({{2, pad + 11, pad + 13, line2}})) << bufSize << " " << pad;
            EXPECT_FALSE(searcher.FileIsAnsi()) << bufSize << " " << pad;
        }
    }
}

TEST_F(SearcherTest, LinesOfAnyLength)
{
    // Far past the read size and the old line limit; a file that breaks its lines
    // with CR alone is read too.
    QByteArray longLine(100000, 'x');
    longLine.replace(99990, 6, "needle");
    const QByteArray data = "needle\n" + longLine + "\rneedle";
    for (int bufSize : {2048, 30000}) {
        const TOutcome out = Search(data, "needle", {}, bufSize);
        ASSERT_EQ(out.hits.size(), 3u) << bufSize;
        EXPECT_EQ(out.hits[1].line, 2);
        EXPECT_EQ(out.hits[1].spos, 99991);
        EXPECT_EQ(out.hits[1].epos, 99996);
        EXPECT_EQ(out.hits[1].text, longLine);
        EXPECT_EQ(out.hits[2].line, 3);
        EXPECT_TRUE(out.complete);
    }
}

TEST_F(SearcherTest, UnreadableFilesAreReportedAndTheSearchGoesOn)
{
    TSearcher searcher;
    searcher.SetPattern("x");
    const QString missing = m_dir.filePath("missing.php");
    // A missing file fails, and its error text names the path.
    TOutcome out = Run(searcher, missing);
    EXPECT_FALSE(out.complete);
    EXPECT_TRUE(out.error.contains(missing)) << out.error.toStdString();

    out = Run(searcher, m_dir.path());
    EXPECT_FALSE(out.complete) << "a folder is not a file";

    const QString fifo = m_dir.filePath("pipe.php");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    out = Run(searcher, fifo);
    EXPECT_FALSE(out.complete) << "a FIFO is skipped, not waited on";

    const QString locked = Write("x", "locked.php");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // The file without permissions is checked only when opening it fails, because root can still
    // read it.
    if (!QFile(locked).open(QIODevice::ReadOnly)) { // root reads anyway
        out = Run(searcher, locked);
        EXPECT_FALSE(out.complete);
    }

    // The same searcher goes on with the next file.
    out = Run(searcher, Write("x", "next.php"));
    EXPECT_TRUE(out.complete);
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(out.hits, Hits({{1, 1, 1, "x"}}));

    // An empty name searches nothing.
    out = Run(searcher, QString());
    EXPECT_TRUE(out.complete);
    EXPECT_TRUE(out.hits.empty());
}

TEST_F(SearcherTest, BufferSizeIsFixedByTheFirstRead)
{
    TSearcher searcher;
    // The default is 2048, and 0 is raised to 1.
    EXPECT_EQ(searcher.BufSize(), 2048);
    searcher.SetBufSize(0);
    EXPECT_EQ(searcher.BufSize(), 1) << "clamped";
    searcher.SetBufSize(5);
    searcher.SetPattern("b");
    EXPECT_EQ(Run(searcher, Write("aaaaaaaaab")).hits, Hits({{1, 10, 10, "aaaaaaaaab"}}));
    // After the first read the size no longer changes, so this call leaves it at 5.
    searcher.SetBufSize(100);
    EXPECT_EQ(searcher.BufSize(), 5);
}

// What the search must give, the simple way: split, fold, try every position.
TOutcome Naive(const QByteArray &data, const QByteArray &pattern, TSearcherOptions options)
{
    TOutcome out;
    // Folding uses ASCIILoCase on both pattern and line, so only ASCII letters fold. Whole-word
    // checks use IsCodePageLetter on the folded neighbours, as the searcher does.
    const bool fold = !(options & seoCaseSensitive);
    auto folded = [&](QByteArray s) {
        if (fold)
            for (char &c : s)
                c = char(ASCIILoCase(uchar(c)));
        return s;
    };
    const QByteArray pat = folded(pattern);
    qint64 lineNo = 0;
    QByteArray line;
    auto finish = [&] {
        ++lineNo;
        const QByteArray original = line;
        const QByteArray text = folded(line);
        line.clear();
        // An empty pattern finds nothing. A pattern holding a break cannot match either, since
        // lines never contain one.
        if (pat.isEmpty())
            return;
        for (qsizetype s = 0; s + pat.size() <= text.size(); ++s) {
            if (text.mid(s, pat.size()) != pat)
                continue;
            if (options & seoWholeWord) {
                if (s > 0 && IsCodePageLetter(uchar(text[s - 1])))
                    continue;
                if (s + pat.size() < text.size() && IsCodePageLetter(uchar(text[s + pat.size()])))
                    continue;
            }
            out.hits.push_back({lineNo, s + 1, s + pat.size(), original});
        }
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        // A NUL finishes a non-empty pending line, so its hits count, and then ends the search as
        // incomplete.
        if (c == '\0') {
            if (!line.isEmpty())
                finish();
            out.complete = false;
            return out;
        }
        if (c == '\n' || c == '\r') {
            finish();
            // CR followed by LF counts as one break, so both bytes end a single line.
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // A final line with no break is searched, but a break at the very end adds no empty line.
    if (!line.isEmpty())
        finish();
    return out;
}

TEST_F(SearcherTest, AgreesWithANaiveSearchAcrossChunkBoundaries)
{
    // The fixed seed makes failures repeatable. 'a' and 'b' appear twice in the alphabet, which
    // makes them likelier and so makes matches common.
    std::mt19937 rng(20240611);
    const char alphabet[] = {'a', 'b', 'A', 'B', ' ', '_', '\n', '\r', '\xE9', 'a', 'b'};
    const TSearcherOptions optionSets[] = {{}, seoCaseSensitive, seoWholeWord, seoCaseSensitive | seoWholeWord};
    for (int round = 0; round < 1500; ++round) {
        QByteArray data;
        const int size = int(rng() % 200);
        for (int i = 0; i < size; ++i)
            data += alphabet[rng() % sizeof alphabet];
        // About one data string in ten gets a NUL at a random place.
        if (rng() % 10 == 0 && size > 0)
            data[int(rng() % size)] = '\0';
        QByteArray pattern;
        const int length = 1 + int(rng() % 4);
        for (int i = 0; i < length; ++i)
            pattern += alphabet[rng() % 6 + (rng() % 4 == 0 ? 5 : 0)]; // now and then a break or a letter above 127
        const TSearcherOptions options = optionSets[rng() % 4];
        // Buffers of 1 to 16 bytes make matches and CR LF pairs straddle reads.
        const int bufSize = 1 + int(rng() % 16);

        const TOutcome want = Naive(data, pattern, options);
        const TOutcome got = Search(data, pattern, options, bufSize);
        ASSERT_EQ(got.hits, want.hits) << "round " << round << " buffer " << bufSize << " pattern "
                                       << pattern.toPercentEncoding().constData() << " data "
                                       << data.toPercentEncoding().constData();
        ASSERT_EQ(got.complete, want.complete) << "round " << round;
    }
}

} // namespace

} // namespace searcher_test
