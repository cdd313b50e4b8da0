/*
 * Checks the editor's small helper routines against fixed inputs and literal expected values:
 * clamping and ordering of numbers and points, tab detection and expansion, the choice among the
 * tab-conversion routines, scans for characters of a category, end-of-line search, escaping,
 * trimming of type names, a frame check sequence, and a message format with its error type. Each
 * test builds its own inputs, so the tests share no state and can run in any order.
 */
#include "text/VeEditMiscProcs.h"
#include "text/VeEditStrConst.h"
#include "text/VeEditTypes.h"
#include "text/VeError.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace misc_test {

TEST(MiscProcs, ClampSwapAndMinPoint)
{
    EXPECT_EQ(MinMax(5, 1, 10), 5);
    EXPECT_EQ(MinMax(-3, 1, 10), 1);
    EXPECT_EQ(MinMax(30, 1, 10), 10);
    EXPECT_EQ(MinMax(5, 10, 1), 10); // max of mi wins when the bounds cross
    int a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    // MinPoint orders by Y first and by X only on a tie: (9,1) wins on its smaller Y despite its
    // larger X.
    EXPECT_EQ(MinPoint(QPoint(9, 1), QPoint(1, 2)), QPoint(9, 1));
    EXPECT_EQ(MinPoint(QPoint(5, 3), QPoint(2, 3)), QPoint(2, 3));
    EXPECT_EQ(MinPoint(QPoint(2, 3), QPoint(5, 3)), QPoint(2, 3));
    EXPECT_EQ(BufferCoord(3, 4), (TBufferCoord{3, 4}));
    EXPECT_EQ(DisplayCoord(7, 8).Row, 8);
}

TEST(MiscProcs, HasTabsAndExpandedLength)
{
    // Starting at -1 shows that GetHasTabs always writes the count of units before the first tab,
    // or the whole length when there is none (0 for an empty view).
    int before = -1;
    EXPECT_FALSE(GetHasTabs(QStringView(), before));
    EXPECT_EQ(before, 0);
    EXPECT_FALSE(GetHasTabs(u"abc", before));
    EXPECT_EQ(before, 3);
    EXPECT_TRUE(GetHasTabs(u"ab\tc\t", before));
    EXPECT_EQ(before, 2);

    struct Case {
        const char16_t *line;
        int tabWidth, want;
    } cases[] = {
        {u"", 4, 0},       {u"abc", 4, 3},     {u"a\tb", 4, 5},   {u"\t", 8, 8},
        {u"abcd\t", 4, 8}, {u"ab\tc", 3, 4},   {u"\t\t", 0, 2},  {u"a\tb", 1, 3},
    };
    // Traced for "a\tb" at width 4: a takes column 0, the tab runs to column 4, and b ends at 5;
    // at width 0 each tab counts as one column, so "\t\t" gives 2.
    for (const Case &c : cases)
        EXPECT_EQ(GetExpandedLength(c.line, c.tabWidth), c.want) << QString::fromUtf16(c.line).toStdString();
    // A NUL is an ordinary unit: lines carry a length, not a terminator.
    const QString withNul = QString::fromUtf16(u"x\0\ty", 4);
    EXPECT_EQ(GetExpandedLength(withNul, 4), 5);
}

TEST(MiscProcs, CharIndex2CaretPos)
{
    struct Case {
        int index, tabWidth;
        const char16_t *line;
        int want;
    } cases[] = {
        {5, 4, u"a\tb", 7}, // tab covers 2..4, b is 5, one past the end
        {0, 4, u"a\tb", 1}, {1, 4, u"a\tb", 1}, {2, 4, u"a\tb", 2}, {3, 4, u"a\tb", 5},
        {3, 1, u"a\tb", 3}, // width below 2: the index itself
        {3, 0, u"a\tb", 3}, {9, 4, u"abc", 9}, // no tabs: the index itself
        {2, 4, u"a\tb", 2}, // before the first tab
        {4, 8, u"\t\tx", 18},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CharIndex2CaretPos(c.index, c.tabWidth, c.line), c.want) << c.index << " w" << c.tabWidth;
}

TEST(MiscProcs, TabConversionFamily)
{
    const QString tab(QChar(u'\t'));
    bool hasTabs = true;
    EXPECT_EQ(ConvertTabsEx(u"abc"_qs, 4, hasTabs), u"abc"_qs);
    EXPECT_FALSE(hasTabs);

    // Width 8: a, b, tab, c -> a, b, six tab characters, c.
    for (int w : {8, 6}) {
        // At width 6 the tab at column 2 fills up to column 6, so four tab characters; the size
        // check ties the result to GetExpandedLength.
        const QString got = GetBestConvertTabsProcEx(w)(u"ab\tc"_qs, w, hasTabs);
        EXPECT_TRUE(hasTabs);
        EXPECT_EQ(got, u"ab"_qs + tab.repeated(w - 2) + u"c"_qs);
        EXPECT_EQ(got.size(), GetExpandedLength(u"ab\tc", w));
    }
    // Widths 1 and 0: a tab becomes one space.
    for (int w : {1, 0}) {
        EXPECT_EQ(GetBestConvertTabsProcEx(w)(u"ab\tc"_qs, w, hasTabs), u"ab c"_qs);
        EXPECT_EQ(GetBestConvertTabsProc(w)(u"\t"_qs, w), u" "_qs);
    }
    // Power-of-two widths get the 2n routines and other widths the general ones; 65536 still
    // counts as a power of two.
    EXPECT_EQ(GetBestConvertTabsProc(4), &ConvertTabs2n);
    EXPECT_EQ(GetBestConvertTabsProc(3), &ConvertTabs);
    EXPECT_EQ(GetBestConvertTabsProcEx(65536), &ConvertTabs2nEx);
    // Every routine keeps the length of GetExpandedLength, for several widths.
    const QString line = u"\tx\t\tyz\t1234567\t"_qs;
    // Widths 0 to 17 cover the one-space cases, the powers 2, 4, 8 and 16, and the widths in
    // between, so every routine is checked.
    for (int w = 0; w <= 17; ++w)
        EXPECT_EQ(GetBestConvertTabsProcEx(w)(line, w, hasTabs).size(), GetExpandedLength(line, w)) << w;
    EXPECT_EQ(ConvertTabs2n(u"abcde\t"_qs, 4), u"abcde"_qs + tab.repeated(3));
    EXPECT_EQ(ConvertTabs(u"abcde\t"_qs, 0), u"abcde"_qs + tab); // width 0 counts as 1
}

TEST(MiscProcs, IsPowerOfTwo)
{
    for (int n : {2, 4, 8, 1024, 65536})
        EXPECT_TRUE(IsPowerOfTwo(n)) << n;
    // 1 and 131072 are refused along with the non-powers, so only 2 up to 65536 pass.
    for (int n : {-2, 0, 1, 3, 6, 131072, 65535})
        EXPECT_FALSE(IsPowerOfTwo(n)) << n;
}

TEST(MiscProcs, CategoryScans)
{
    const auto isSpace = [](QChar c) { return c == u' '; };
    const QString line = u"ab cd ef"_qs;
    // Positions are 1-based, and the spaces in "ab cd ef" sit at 3 and 6; a start of 0 or beyond
    // the length gives 0, as does no match.
    EXPECT_EQ(StrScanForCharInCategory(line, 1, isSpace), 3);
    EXPECT_EQ(StrScanForCharInCategory(line, 3, isSpace), 3);
    EXPECT_EQ(StrScanForCharInCategory(line, 4, isSpace), 6);
    EXPECT_EQ(StrScanForCharInCategory(line, 7, isSpace), 0);
    EXPECT_EQ(StrScanForCharInCategory(line, 0, isSpace), 0);
    EXPECT_EQ(StrScanForCharInCategory(line, 9, isSpace), 0);
    EXPECT_EQ(StrRScanForCharInCategory(line, 8, isSpace), 6);
    EXPECT_EQ(StrRScanForCharInCategory(line, 5, isSpace), 3);
    EXPECT_EQ(StrRScanForCharInCategory(line, 2, isSpace), 0);
    EXPECT_EQ(StrRScanForCharInCategory(line, 9, isSpace), 0);
}

TEST(MiscProcs, GetEol)
{
    EXPECT_EQ(GetEol(nullptr), nullptr);
    const QString s = u"abc\r\ndef"_qs;
    // With "\r\n" the scan stops at the CR, offset 3.
    EXPECT_EQ(GetEol(s.constData()) - s.constData(), 3);
    const QString t = u"xy\nz"_qs;
    EXPECT_EQ(GetEol(t.constData()) - t.constData(), 2);
    const QString u = u"plain"_qs;
    EXPECT_EQ(GetEol(u.constData()) - u.constData(), 5); // the terminating zero
}

TEST(MiscProcs, EncodeAndDecodeString)
{
    // A backslash is doubled and a slash becomes backslash-dot; decoding also turns a backslash
    // before any other character into a slash.
    EXPECT_EQ(EncodeString(u"a\\b/c"_qs), u"a\\\\b\\.c"_qs);
    EXPECT_EQ(DecodeString(u"a\\\\b\\.c"_qs), u"a\\b/c"_qs);
    EXPECT_EQ(DecodeString(u"\\x"_qs), u"/"_qs);
    EXPECT_EQ(DecodeString(u"ab\\"_qs), u"ab\\"_qs); // a trailing lone backslash is kept
    for (const QString &s : {u""_qs, u"//\\\\/"_qs, u"$TITLE$ / $PAGE$"_qs, u"\\"_qs})
        EXPECT_EQ(DecodeString(EncodeString(s)), s);
}

TEST(MiscProcs, DeleteTypePrefixAndSynSuffix)
{
    struct Case {
        const char16_t *in, *want;
    } cases[] = {
        {u"TVePHPSyn", u"PHP"}, {u"tvecssSYN", u"css"}, {u"TMySyn", u"My"},  {u"THTML", u"HTML"},
        {u"PHP", u"PHP"},       {u"Syn", u""},          {u"t", u""},         {u"", u""},
    };
    // Traced: "tvecssSYN" loses "tve" and "SYN" regardless of case, while "THTML" loses only its T
    // and "PHP", lacking a leading T, stays whole.
    for (const Case &c : cases)
        EXPECT_EQ(DeleteTypePrefixAndSynSuffix(QString::fromUtf16(c.in)), QString::fromUtf16(c.want));
}

TEST(MiscProcs, CalcFCS)
{
    EXPECT_EQ(CalcFCS(nullptr, 0), 0xFFFF);
    // The FCS-16 check value of "123456789" is 0x906E after the final complement.
    EXPECT_EQ(CalcFCS("123456789", 9), 0x906E ^ 0xFFFF);
    const QByteArray id = "EOT";
    // Different inputs of the same length give different sums.
    EXPECT_NE(CalcFCS(id.constData(), id.size()), CalcFCS("EOS", 3));
}

TEST(StrConst, TextsAndErrors)
{
    EXPECT_EQ(QString::asprintf(SVeScrollInfo.latin1(), 3, 9), u"3 - 9"_qs);
    try {
        // Caught as EVeError, the edit error keeps its message, non-ASCII characters included.
        throw EVeEditError(u"gr\u00fcn"_qs);
    } catch (const EVeError &e) {
        EXPECT_EQ(e.Message(), u"gr\u00fcn"_qs);
    }
}

} // namespace misc_test
