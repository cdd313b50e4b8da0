/*
 * Tests for TUnicodeStringList and the TUnicodeStrings calls it offers: splitting text at breaks,
 * index errors and change events, capacity growth, sorted lists under each duplicate rule, comma
 * text, loading and saving by byte-order mark, ANSI conversion, and the zero-terminated
 * wide-string and character-set helpers. Three helpers move lists through an in-memory QBuffer, so
 * most loads and saves touch no file. Only the ANSI conversion test writes to disk, in a temporary
 * folder.
 */
#include "platform/VeAssert.h"
#include "text/UnicodeStringList.h"
#include "text/VeError.h"
#include "text/VeUnicode.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

namespace stringlist_test {

namespace {

// Copies the list out through AssignTo, so a whole list is checked with one EXPECT_EQ against a
// QStringList.
QStringList Lines(const TUnicodeStrings &list)
{
    QStringList out;
    list.AssignTo(out);
    return out;
}

// Returns exactly what SaveToStream wrote into the write-only buffer, mark included when one is
// written.
QByteArray Save(TUnicodeStrings &list, bool withBOM)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    list.SaveToStream(buffer, withBOM);
    return bytes;
}

// The copy is needed because QBuffer takes a non-const array; the caller's bytes stay as they
// were.
void Load(TUnicodeStrings &list, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    list.LoadFromStream(buffer);
}

} // namespace

TEST(UnicodeStrings, SetTextStrSplitsAtEveryBreak)
{
    struct Case {
        const char16_t *text;
        QStringList want;
    } cases[] = {
        {u"a\r\nb\r\n", {u"a"_qs, u"b"_qs}},       // no empty last line
        {u"\r", {u""_qs}},                          // CR alone: one empty line
        {u"a\n\rb", {u"a"_qs, u""_qs, u"b"_qs}},    // LF CR: two breaks
        {u"a\vb\fc\u2028d\u2029e", {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}},
        {u"", {}},
    };
    // One list serves every case; SetTextStr replaces all lines, so each result shows only that
    // case's split.
    TUnicodeStringList list;
    for (const Case &c : cases) {
        list.SetTextStr(QString::fromUtf16(c.text));
        EXPECT_EQ(Lines(list), c.want) << QString::fromUtf16(c.text).toStdString();
    }
    // GetTextStr puts CR LF between lines and none after the last: "a\nb" comes back as "a\r\nb".
    list.SetTextStr(u"a\nb"_qs);
    EXPECT_EQ(list.GetTextStr(), u"a\r\nb"_qs);
    list.Clear();
    EXPECT_EQ(list.GetTextStr(), u""_qs);
}

TEST(UnicodeStringList, IndexErrorsAndEvents)
{
    TUnicodeStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TUnicodeStringList *) { ++changing; };
    list.OnChange = [&](TUnicodeStringList *) { ++changed; };
    list.Add(u"one"_qs);
    list.Add(u"two"_qs);
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);

    // Inside the bracket, Add and Exchange fire no events of their own; EndUpdate raises one
    // OnChanging and one OnChange, taking both counts from 2 to 3.
    list.BeginUpdate();
    list.Add(u"three"_qs);
    list.Exchange(0, 2);
    list.EndUpdate();
    EXPECT_EQ(changing, 3); // one pair for the whole bracket
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(Lines(list), (QStringList{u"three"_qs, u"two"_qs, u"one"_qs}));

    // Both -1 and 3 (equal to Count) are out of range, and the message carries the bad index.
    for (int bad : {-1, 3}) {
        try {
            list.Get(bad);
            FAIL() << "no error for " << bad;
        } catch (const EStringListError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
        }
    }
    // Insert at 4 and Delete at 3 both throw, and the failed calls leave the three lines in place.
    EXPECT_THROW(list.Insert(4, u"x"_qs), EStringListError);
    EXPECT_THROW(list.Delete(3), EStringListError);
    EXPECT_EQ(list.Count(), 3); // unchanged

    // "three" is taken from index 0 and put at index 2: three, two, one becomes two, one, three.
    list.Move(0, 2);
    EXPECT_EQ(Lines(list), (QStringList{u"two"_qs, u"one"_qs, u"three"_qs}));
    int tag = 7;
    // The object travels with its line: the pointer set at index 1 is found at index 0 after
    // Move(1, 0).
    list.PutObject(1, &tag);
    list.Move(1, 0);
    EXPECT_EQ(list.GetObject(0), &tag);
    // IndexOf ignores case, so "THREE" is found at 2; a miss gives -1.
    EXPECT_EQ(list.IndexOf(u"THREE"_qs), 2);
    EXPECT_EQ(list.IndexOf(u"four"_qs), -1);
}

TEST(UnicodeStringList, GrowthAndCapacity)
{
    TUnicodeStringList list;
    // Each change of Capacity is checked against the next entry, so only the order of sizes
    // matters. 76 grows by 19, a quarter of it, to 95.
    const int expected[] = {4, 8, 12, 28, 44, 60, 76, 95};
    int step = 0;
    for (int i = 0; i < 95; ++i) {
        list.Add(QString::number(i));
        if (list.Capacity() != (step ? expected[step - 1] : 0)) {
            EXPECT_EQ(list.Capacity(), expected[step]) << "after " << i + 1;
            ++step;
        }
    }
    // A capacity below Count trims the list to ten lines.
    list.SetCapacity(10);
    EXPECT_EQ(list.Count(), 10);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(UnicodeStringList, SortedFindAndDuplicates)
{
    TUnicodeStringList list;
    for (const char16_t *s : {u"pear", u"Apple", u"fig", u"banana", u"cherry", u"apple2"})
        list.Add(QString::fromUtf16(s));
    // Sorting ignores case: "Apple" comes before "apple2", and that before "banana".
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (QStringList{u"Apple"_qs, u"apple2"_qs, u"banana"_qs, u"cherry"_qs, u"fig"_qs, u"pear"_qs}));
    int index = -1;
    EXPECT_TRUE(list.Find(u"FIG"_qs, index));
    EXPECT_EQ(index, 4);
    // On a miss the index is where the string would go. "date" falls between "cherry" (3) and
    // "fig" (4), so it is 4.
    EXPECT_FALSE(list.Find(u"date"_qs, index));
    EXPECT_EQ(index, 4); // where it would go
    // Ignore returns the existing index for the same string in any case.
    EXPECT_EQ(list.Add(u"BANANA"_qs), 2);
    EXPECT_EQ(list.Count(), 6);
    list.SetDuplicates(dupError);
    try {
        list.Add(u"banana"_qs);
        FAIL();
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), u"String list does not allow duplicates"_qs);
    }
    // Accepted duplicates are stored, three bananas at 2 to 4, which pushes "cherry" to 5.
    list.SetDuplicates(dupAccept);
    list.Add(u"Banana"_qs);
    list.Add(u"bAnana"_qs);
    EXPECT_TRUE(list.Find(u"banana"_qs, index));
    EXPECT_EQ(index, 2); // the first of the equal entries
    EXPECT_EQ(list.IndexOf(u"CHERRY"_qs), 5);
    // A sorted list refuses Insert and Put at a given position.
    try {
        list.Insert(0, u"x"_qs);
        FAIL();
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), u"Operation not allowed on sorted list"_qs);
    }
    EXPECT_THROW(list.Put(0, u"x"_qs), EStringListError);
}

TEST(UnicodeStringList, SortManyIsOrdered)
{
    TUnicodeStringList list;
    for (int i = 0; i < 500; ++i)
        list.Add(QString::number((i * 7919) % 503));
    list.Sort();
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(CompareUnicodeText(list.Get(i - 1), list.Get(i)), 0);
}

TEST(UnicodeStrings, CommaTextAssignAndEquals)
{
    TUnicodeStringList list;
    // Spaces around entries are dropped. A doubled quote inside quotes becomes one quote, and an
    // unquoted space splits "gamma delta" in two. Two commas in a row give an empty line, and a
    // quoted comma stays in the text.
    list.SetCommaText(u"  alpha, \"be\"\"ta\" ,gamma delta,,\"x, y\""_qs);
    EXPECT_EQ(Lines(list),
              (QStringList{u"alpha"_qs, u"be\"ta"_qs, u"gamma"_qs, u"delta"_qs, u""_qs, u"x, y"_qs}));
    TUnicodeStringList other;
    other.Assign(list);
    EXPECT_TRUE(other.Equals(&list));
    other.Put(0, u"ALPHA"_qs);
    // Equals compares case-sensitively, so the changed first line alone makes the lists differ.
    EXPECT_FALSE(other.Equals(&list)); // case-sensitive
    other.Assign(QStringList{u"a"_qs});
    EXPECT_EQ(Lines(other), QStringList{u"a"_qs});
    // Adding a list to itself appends its one line once, giving 2.
    other.AddStrings(&other); // adding a list to itself doubles it
    TUnicodeStringList third;
    other.AssignTo(third);
    EXPECT_TRUE(third.Equals(&other));
    EXPECT_EQ(other.Count(), 2);
    EXPECT_THROW(other.AddStrings(static_cast<const TUnicodeStrings *>(nullptr)), EVeAssertion);
}

// Each case gives the input bytes, the format they load as, and the lines. Saving with a mark
// requested must give back the input exactly.
TEST(UnicodeStrings, LoadAndSaveByMark)
{
    struct Case {
        QByteArray bytes;
        TUnicodeSaveFormat format;
        QStringList lines;
    } cases[] = {
        {QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10), usfUTF16LE, {u"a"_qs, u"b"_qs}},
        {QByteArray("\xFE\xFF" "\0a\0\r\0\n\0b", 10), usfUTF16BE, {u"a"_qs, u"b"_qs}},
        {QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\nx"), usfUTF8, {u"caf\u00e9"_qs, u"x"_qs}},
        {QByteArray("caf\xE9\r\n\x80"), usfAnsi, {u"caf\u00e9"_qs, u"\u20ac"_qs}},
        {QByteArray("\xEF\xBB\xBF" "bad\xFF"), usfAnsi, {u"\u00ef\u00bb\u00bf" "bad\u00ff"_qs}}, // not UTF-8
    };
    for (const Case &c : cases) {
        TUnicodeStringList list;
        Load(list, c.bytes);
        EXPECT_EQ(list.SaveFormat(), c.format) << c.bytes.toHex().constData();
        EXPECT_EQ(Lines(list), c.lines) << c.bytes.toHex().constData();
        EXPECT_EQ(Save(list, true), c.bytes) << c.bytes.toHex().constData(); // ANSI: the same bytes, no mark
    }
    // ANSI never carries a mark.
    TUnicodeStringList list;
    list.Add(u"x"_qs);
    // ANSI writes no mark even when one is asked for, and UTF-8 writes none when none is asked
    // for.
    list.SetSaveFormat(usfAnsi);
    EXPECT_EQ(Save(list, true), QByteArray("x"));
    list.SetSaveFormat(usfUTF8);
    EXPECT_EQ(Save(list, false), QByteArray("x"));
}

TEST(UnicodeStrings, OddUtf16LengthFailsAndKeepsLines)
{
    TUnicodeStringList list;
    list.Add(u"keep"_qs);
    try {
        // The mark says UTF-16, but an odd number of bytes follows, so the load throws before
        // replacing any line.
        Load(list, QByteArray("\xFF\xFE" "abc", 5));
        FAIL();
    } catch (const EVeError &e) {
        EXPECT_EQ(e.Message(), u"Number of chars must be a multiple of 2"_qs);
    }
    EXPECT_EQ(Lines(list), QStringList{u"keep"_qs});
}

TEST(UnicodeStrings, AnsiConversionAskedRefusedOrReported)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"list.dat"_qs);
    TUnicodeStringList list;
    list.Add(u"\u4e00"_qs);
    list.SetSaveFormat(usfAnsi);
    // Without a handler the loss is reported, nothing written.
    EXPECT_THROW(list.SaveToFile(name), EVeEncoding);
    EXPECT_FALSE(QFile::exists(name));

    int asked = 0;
    // A handler that sets allowed to false makes SaveToFile return false and leaves the existing
    // file untouched.
    list.OnConfirmConversion = [&](TUnicodeStrings *, bool &allowed) {
        ++asked;
        allowed = false;
    };
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_FALSE(list.SaveToFile(name)); // refused: the old file stays
    EXPECT_EQ(asked, 1);
    QFile check(name);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));

    // Once allowed, U+4E00 is written as "?" and reads back as such.
    list.OnConfirmConversion = [](TUnicodeStrings *, bool &allowed) { allowed = true; };
    EXPECT_TRUE(list.SaveToFile(name));
    TUnicodeStringList back;
    back.LoadFromFile(name);
    EXPECT_EQ(Lines(back), QStringList{u"?"_qs});
    EXPECT_THROW(back.LoadFromFile(dir.filePath(u"missing"_qs)), EFOpenError);
}

TEST(VeUnicode, ZeroTerminatedRoutines)
{
    const QString a = u"abc"_qs;
    EXPECT_EQ(WStrLen(a.constData()), 3u);
    QChar buffer[16];
    WStrCopy(buffer, a.constData());
    WStrCat(buffer, u"de"_qs.constData());
    EXPECT_EQ(QString(buffer), u"abcde"_qs);
    // At most 2 units are copied, then a terminator: "ab".
    WStrLCopy(buffer, a.constData(), 2);
    EXPECT_EQ(QString(buffer), u"ab"_qs);
    EXPECT_EQ(WStrScan(a.constData(), QChar(u'c')) - a.constData(), 2);
    // WStrScan returns a pointer to the first match, or null when there is none.
    EXPECT_EQ(WStrScan(a.constData(), QChar(u'z')), nullptr);
    QChar *copy = WStrNew(a.constData());
    EXPECT_EQ(QString(copy), a);
    WStrDispose(copy);
    // WStrNew gives null for a null source; WStrDispose frees the copy WStrNew made.
    EXPECT_EQ(WStrNew(nullptr), nullptr);

    // Code point order: U+E000 sorts before a high surrogate.
    const QChar e000[] = {QChar(0xE000), QChar(0)};
    const QChar high[] = {QChar(0xD800), QChar(0)};
    // WStrLComp compares at most n units, so n = 0 gives equal, and "abc" and "abd" are equal over
    // their first 2 units.
    EXPECT_LT(WStrLComp(e000, high, 1), 0);
    EXPECT_GT(WStrLComp(high, e000, 1), 0);
    EXPECT_EQ(WStrLComp(e000, high, 0), 0);
    EXPECT_LT(WStrLComp(u"abc"_qs.constData(), u"abd"_qs.constData(), 5), 0);
    EXPECT_EQ(WStrLComp(u"abc"_qs.constData(), u"abd"_qs.constData(), 2), 0);

    QChar swap[] = {QChar(0x1234), QChar(0x00FF), QChar(0)};
    // Bytes are swapped within each unit in place, up to the terminator.
    StrSwapByteOrder(swap);
    EXPECT_EQ(swap[0].unicode(), 0x3412);
    EXPECT_EQ(swap[1].unicode(), 0xFF00);
}

TEST(VeUnicode, QuotesTrimSetsAndCase)
{
    const QString text = u"'it''s' rest"_qs;
    const QChar *p = text.constData();
    // The doubled quote inside the quotes gives one quote, and p ends just past the closing quote.
    EXPECT_EQ(WideExtractQuotedStr(p, QChar(u'\'')), u"it's"_qs);
    EXPECT_EQ(QString(p), u" rest"_qs);
    const QString open = u"'open"_qs;
    p = open.constData();
    // With no closing quote, the rest of the text is taken and p is left on the terminator.
    EXPECT_EQ(WideExtractQuotedStr(p, QChar(u'\'')), u"open"_qs);
    EXPECT_EQ(p->unicode(), 0);
    const QString none = u"x'y'"_qs;
    p = none.constData();
    // Text that does not start with the quote gives an empty result and leaves p where it was.
    EXPECT_EQ(WideExtractQuotedStr(p, QChar(u'\'')), u""_qs);
    EXPECT_EQ(p, none.constData());

    // Tab, CR, LF, space and U+0001 are all trimmed from the ends.
    EXPECT_EQ(WideTrim(u"\t\r\n a b \u0001"_qs), u"a b"_qs);
    EXPECT_EQ(UnicodeStringOfChar(QChar(u'x'), 3), u"xxx"_qs);
    // The set is built from bytes, so only units below U+0100 can be in it.
    const TSysCharSet set = MakeCharSet("ab\xE9");
    EXPECT_TRUE(CharInSet(QChar(u'a'), set));
    EXPECT_TRUE(CharInSet(QChar(0xE9), set));
    EXPECT_FALSE(CharInSet(QChar(0x1E9), set)); // never from U+0100 up
    EXPECT_TRUE(CharInSet('b', set));
    // Case mapping keeps the length (U+00DF has no one-unit upper case).
    EXPECT_EQ(VeWideUpperCase(u"stra\u00dfe \u00e9"_qs), u"STRA\u00dfE \u00c9"_qs);
    EXPECT_EQ(VeWideLowerCase(u"ABC\u0130"_qs).size(), 4);
    // Whether a character can be mapped depends on the ANSI code page in force.
    EXPECT_TRUE(IsWideCharMappableToAnsi(QChar(0x20AC)));
    EXPECT_FALSE(IsWideCharMappableToAnsi(QChar(0x4E00)));
    // A named code page decodes byte E9 as iota; an empty name uses the default page, where 0x80
    // is the euro sign.
    EXPECT_EQ(StringToUnicodeStringEx(QByteArray("\xE9"), u"ISO-8859-7"_qs), u"\u03b9"_qs);
    EXPECT_EQ(StringToUnicodeStringEx(QByteArray("\x80"), QString()), u"\u20ac"_qs);
}

} // namespace stringlist_test
