#include "compare/Diff.h"
#include "compare/LineHash.h"
#include "compare/LineIds.h"

#include <gtest/gtest.h>

#include <random>

namespace linehash_test {

TEST(LineHash, Crc32MatchesTheStandardValues)
{
    EXPECT_EQ(CalcCRC32("", 0), 0u);
    EXPECT_EQ(CalcCRC32("123456789", 9), 0xCBF43926u);
    const char fox[] = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(CalcCRC32(fox, sizeof(fox) - 1), 0x414FA339u);
    // HashLine without options is the CRC of the bytes, as a signed value.
    EXPECT_EQ(HashLine("123456789", false, false), std::int32_t(0xCBF43926u));
    EXPECT_EQ(HashLine("", true, true), 0);
}

TEST(LineHash, NormalisationTable)
{
    const struct {
        QByteArray line;
        bool ignoreCase, ignoreBlanks;
        QByteArray want;
    } cases[] = {
        {"a b", false, true, "ab"},
        {" \ta\t b ", false, true, "ab"},
        {"a b", false, false, "a b"},
        {"a\rb\n", false, true, "a\rb\n"}, // only tab and space are blanks
        {"MiXeD Case 1", true, false, "mixed case 1"},
        {"MiXeD Case", true, true, "mixedcase"},
        {"\xC3\x84\xC3\x96 \xC3\x9C", true, false, "\xC3\xA4\xC3\xB6 \xC3\xBC"},  // UTF-8 umlauts
        {"\xD0\x8A\xD0\x9A", true, false, "\xD1\x9A\xD0\xBA"},                    // Cyrillic NJE, KA
        {"\xF0\x90\x90\x80", true, false, "\xF0\x90\x90\xA8"},                    // Deseret, outside the BMP
        {"\xC4\xD6 \xDC\xD7", true, false, "\xE4\xF6 \xFC\xD7"},                   // windows-1252, the sign stays
        {"\x8A\x8C\x8E\x9F", true, false, "\x9A\x9C\x9E\xFF"},                   // its letters above 0x7F
        {"\xC0\x80", true, false, "\xE0\x80"},                                   // overlong UTF-8 is not UTF-8
        {"\xED\xA0\x80", true, false, "\xED\xA0\x80"},                           // nor are surrogates
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormaliseLine(c.line, c.ignoreCase, c.ignoreBlanks), c.want) << c.line.toHex().constData();
}

TEST(LineHash, HashesFollowTheOptions)
{
    EXPECT_EQ(HashLine("a b", false, true), HashLine("ab", false, true));
    EXPECT_NE(HashLine("a b", false, false), HashLine("ab", false, false));
    EXPECT_EQ(HashLine("Echo $X;", true, false), HashLine("echo $x;", true, false));
    EXPECT_NE(HashLine("Echo $X;", false, false), HashLine("echo $x;", false, false));
    EXPECT_EQ(HashLine("\tIf (A)", true, true), HashLine("if(a)", true, true));
    // Upper and lower case of two different Cyrillic letters (their second
    // bytes are an upper/lower pair in windows-1252) stay apart.
    EXPECT_NE(HashLine("\xD0\x8A", true, false), HashLine("\xD0\x9A", true, false));
}

TEST(LineIds, EqualIdsExactlyForEqualNormalisedLines)
{
    const QList<QByteArray> lines1 = {"alpha", "Beta", "alpha", "gamma ", "plumless"};
    const QList<QByteArray> lines2 = {"beta", "alpha", "gamma", "buckeroo", "ALPHA"};
    QList<qint32> ids1, ids2;

    MakeLineIds(lines1, lines2, false, false, ids1, ids2);
    EXPECT_EQ(ids1, (QList<qint32>{0, 1, 0, 2, 3}));
    EXPECT_EQ(ids2, (QList<qint32>{4, 0, 5, 6, 7}));

    MakeLineIds(lines1, lines2, true, true, ids1, ids2);
    EXPECT_EQ(ids1, (QList<qint32>{0, 1, 0, 2, 3}));
    EXPECT_EQ(ids2, (QList<qint32>{1, 0, 2, 4, 0}));

    // A random check against the plain rule, with lines from a tiny alphabet.
    std::mt19937 rng(3);
    QList<QByteArray> a, b;
    for (int i = 0; i < 400; ++i) {
        QByteArray line;
        for (int n = int(rng() % 4); n > 0; --n)
            line += "aA \t\xC3\x84\xE4"[rng() % 7];
        (i % 2 ? a : b).append(line);
    }
    for (int options = 0; options < 4; ++options) {
        const bool ignoreCase = options & 1;
        const bool ignoreBlanks = options & 2;
        MakeLineIds(a, b, ignoreCase, ignoreBlanks, ids1, ids2);
        QList<QByteArray> all = a + b;
        QList<qint32> ids = ids1 + ids2;
        for (qsizetype i = 0; i < all.size(); ++i) {
            for (qsizetype j = 0; j < all.size(); j += 7) {
                bool ansiI = false, ansiJ = false;
                const QByteArray ni = NormaliseLine(all[i], ignoreCase, ignoreBlanks, &ansiI);
                const QByteArray nj = NormaliseLine(all[j], ignoreCase, ignoreBlanks, &ansiJ);
                ASSERT_EQ(ids[i] == ids[j], ni == nj && ansiI == ansiJ) << i << ' ' << j << ' ' << options;
            }
        }
    }
}

// Lines whose CRC-32 is the same are still different lines: the compare shows
// them as modified.
TEST(LineIds, SharedHashDoesNotHideAChange)
{
    ASSERT_EQ(HashLine("plumless", false, false), HashLine("buckeroo", false, false));
    ASSERT_EQ(HashLine("codding", true, true), HashLine("gnu", true, true));
    const QList<QByteArray> lines1 = {"<?php", "plumless", "codding", "?>"};
    const QList<QByteArray> lines2 = {"<?php", "buckeroo", "gnu", "?>"};
    QList<qint32> ids1, ids2;
    MakeLineIds(lines1, lines2, true, true, ids1, ids2);
    TDiff diff;
    ASSERT_TRUE(diff.Execute(ids1.constData(), ids2.constData(), 4, 4));
    ASSERT_EQ(diff.GetChangeCount(), 1);
    EXPECT_EQ(diff.GetChanges(0), (TDiffChange{dckModify, 1, 1, 2}));
}

// With IgnoreCase, a line that is not UTF-8 is lower-cased as windows-1252.
// Its result may be the same bytes as a UTF-8 line's, yet the two read
// differently ("Ã€€" against an ideographic space) and keep different ids.
TEST(LineIds, AnsiAndUtf8LinesWithTheSameBytesStayApart)
{
    const QByteArray ansi = "\xC3\x80\x80";
    const QByteArray utf8 = "\xE3\x80\x80";
    bool asAnsi = false;
    ASSERT_EQ(NormaliseLine(ansi, true, false, &asAnsi), NormaliseLine(utf8, true, false));
    EXPECT_TRUE(asAnsi);
    QList<qint32> ids1, ids2;
    MakeLineIds({ansi, "\xC4\xFF"}, {utf8, "\xE4\xFF"}, true, false, ids1, ids2);
    EXPECT_NE(ids1[0], ids2[0]);
    EXPECT_EQ(ids1[1], ids2[1]); // two windows-1252 lines that differ in case only
}

} // namespace linehash_test
