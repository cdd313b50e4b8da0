#include "common/LoadedText.h"
#include "text/VeEditStringList.h"
#include "text/VeTextFile.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <stdexcept>
#include <string>
#include <vector>

namespace editstringlist_test {

namespace {

QStringList Lines(const TVeEditStringList &list)
{
    QStringList out;
    list.AssignTo(out);
    return out;
}

// Records the buffer's events as text.
struct EventLog {
    std::vector<std::string> events;
    void Attach(TVeEditStringList &list)
    {
        list.OnChanging = [this](TVeEditStringList *) { events.push_back("changing"); };
        list.OnChange = [this](TVeEditStringList *) { events.push_back("change"); };
        list.OnCleared = [this](TVeEditStringList *) { events.push_back("cleared"); };
        list.OnInserted = [this](TVeEditStringList *, int i, int n) { Add("inserted", i, n); };
        list.OnDeleted = [this](TVeEditStringList *, int i, int n) { Add("deleted", i, n); };
        list.OnPutted = [this](TVeEditStringList *, int i, int n) { Add("putted", i, n); };
    }
    void Add(const char *what, int i, int n)
    {
        events.push_back(std::string(what) + " " + std::to_string(i) + " " + std::to_string(n));
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

// Fails a read after the given number of bytes.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray bytes, qint64 failAt) : fBytes(std::move(bytes)), fFailAt(failAt) { open(ReadOnly); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return fBytes.size(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (pos() >= fFailAt)
            return -1;
        const qint64 n = std::min(max, std::min<qint64>(fBytes.size(), fFailAt) - pos());
        memcpy(data, fBytes.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray fBytes;
    qint64 fFailAt;
};

} // namespace

TEST(EditStringList, SetTextStrLinesAndFileFormat)
{
    struct Case {
        const char16_t *text;
        QStringList lines;
        TVeEditFileFormat format;
    } cases[] = {
        {u"a\r\nb\r\n", {u"a"_qs, u"b"_qs, u""_qs}, ffCRLF},
        {u"a\nb", {u"a"_qs, u"b"_qs}, ffLF},
        {u"a\rb", {u"a"_qs, u"b"_qs}, ffCR},
        {u"a\r\nb\n", {u"a"_qs, u"b"_qs, u""_qs}, ffCRLF},
        {u"a\u2028b\n", {u"a"_qs, u"b"_qs, u""_qs}, ffLineSeparator},
        {u"a\u2028\r\nb", {u"a"_qs, u"b"_qs}, ffLineSeparator}, // one break
        {u"a\n\rb", {u"a"_qs, u""_qs, u"b"_qs}, ffCRLF},          // two breaks
        {u"\r\n", {u""_qs, u""_qs}, ffCRLF},
        {u"x\vy\u2029z", {u"x\vy\u2029z"_qs}, ffLF}, // not breaks here: no break, LF
        {u"", {}, ffLF},
    };
    TVeEditStringList list;
    for (const Case &c : cases) {
        list.SetFileFormat(ffCR);
        const QString text = QString::fromUtf16(c.text);
        list.SetTextStr(text);
        EXPECT_EQ(Lines(list), c.lines) << text.toStdString();
        EXPECT_EQ(list.FileFormat(), c.format) << text.toStdString();
        EXPECT_EQ(FileText(list), text) << text.toStdString(); // the file form gives the text back
    }
    list.SetTextStr(u"a\nb\r\nc"_qs);
    EXPECT_EQ(list.GetTextStr(), u"a\r\nb\r\nc"_qs); // outside the file form: CR LF
    // An edited line keeps the break it was loaded with.
    list.Put(1, u"changed"_qs);
    list.Put(2, u"C"_qs);
    EXPECT_EQ(FileText(list), u"a\nchanged\r\nC"_qs);
    list.Put(1, u"b"_qs);
    list.Put(2, u"c"_qs);
    list.SetFileFormat(ffLF);                        // a chosen style applies to every line
    EXPECT_EQ(FileText(list), u"a\nb\nc"_qs);
    list.Add(u"d"_qs);
    EXPECT_EQ(FileText(list), u"a\nb\nc\nd"_qs);
}

TEST(EditStringList, EventsOfEachChange)
{
    TVeEditStringList list;
    EventLog log;
    log.Attach(list);
    list.SetTextStr(u"one\ntwo\nthree"_qs);
    EXPECT_EQ(log.Take(), (Events{"changing", "inserted 0 3", "change"}));
    list.Put(1, u"TWO"_qs);
    EXPECT_EQ(log.Take(), (Events{"changing", "putted 1 1", "change"}));
    list.Put(3, u"four"_qs); // at Count: appends
    EXPECT_EQ(log.Take(), (Events{"changing", "inserted 3 1", "change"}));
    list.Insert(0, u"zero"_qs);
    EXPECT_EQ(log.Take(), (Events{"changing", "inserted 0 1", "change"}));
    list.InsertLines(2, 2);
    EXPECT_EQ(log.Take(), (Events{"changing", "inserted 2 2", "change"}));
    EXPECT_EQ(list.Capacity(), 7); // exactly Count + count
    list.Delete(2);
    EXPECT_EQ(log.Take(), (Events{"changing", "deleted 2 1", "change"}));
    list.Exchange(0, 1);
    list.PutRange(0, 5);
    list.PutObject(0, &list);
    EXPECT_EQ(log.Take(), (Events{"changing", "change", "changing", "change", "changing", "change"}));
    EXPECT_EQ(Lines(list), (QStringList{u"one"_qs, u"zero"_qs, u""_qs, u"TWO"_qs, u"three"_qs, u"four"_qs}));
    // DeleteLines clips the count to the lines there are.
    list.DeleteLines(2, 5);
    EXPECT_EQ(log.Take(), (Events{"changing", "deleted 2 4", "change"}));
    list.DeleteLines(0, 0);
    EXPECT_EQ(log.Take(), Events{});
    list.BeginUpdate();
    list.Add(u"x"_qs);
    list.Clear();
    list.EndUpdate();
    EXPECT_EQ(log.Take(), (Events{"changing", "inserted 2 1", "cleared", "change"}));
    list.Clear(); // empty: no events
    EXPECT_EQ(log.Take(), Events{});
    TVeEditStringList other;
    other.SetTextStr(u"p\nq"_qs);
    list.AddStrings(&other);
    EXPECT_EQ(log.Take(), (Events{"changing", "inserted 0 2", "change"}));
    EXPECT_EQ(list.Capacity(), 16);
}

TEST(EditStringList, LinesInsertedTogetherComeInOneChangeAndChangeOneByOneAfter)
{
    // A text loaded with mixed breaks, a range and an object on its last line.
    TVeEditStringList list;
    list.SetTextStr(u"a\nb\r\n{c}"_qs);
    list.PutRange(2, 7);
    int tag = 0;
    list.PutObject(2, &tag);
    EXPECT_EQ(list.LengthOfLongestLine(), 3); // known from here on
    EventLog log;
    log.Attach(list);
    const std::vector<QStringView> texts = {u"one", u"", u"two\tlonger", u"three"};
    list.InsertLines(2, texts);
    EXPECT_EQ(log.Take(), (Events{"changing", "inserted 2 4", "change"}));
    EXPECT_EQ(Lines(list), (QStringList{u"a"_qs, u"b"_qs, u"one"_qs, u""_qs, u"two\tlonger"_qs, u"three"_qs, u"{c}"_qs}));
    // New lines take the text's break (CR LF for mixed ones); the loaded ones keep theirs.
    EXPECT_EQ(FileText(list), u"a\nb\r\none\r\n\r\ntwo\tlonger\r\nthree\r\n{c}"_qs);
    EXPECT_EQ(list.GetRange(6), 7u);
    EXPECT_EQ(list.GetRange(2), kVeRangeUnscanned);
    EXPECT_EQ(list.GetObject(6), &tag);
    EXPECT_EQ(list.GetObject(4), nullptr);
    EXPECT_EQ(list.GetExpandedStringLength(4), 14);
    EXPECT_EQ(list.LengthOfLongestLine(), 14);
    // Each line changes and goes on its own; the others keep their text.
    list.Put(4, u"2"_qs);
    list.Delete(2);
    EXPECT_EQ(list.GetView(3), u"2");
    EXPECT_EQ(list.GetView(4), u"three");
    list.InsertLines(0, std::vector<QStringView>{u"x"});
    list.DeleteLines(3, 3);
    EXPECT_EQ(Lines(list), (QStringList{u"x"_qs, u"a"_qs, u"b"_qs, u"{c}"_qs}));
    EXPECT_EQ(log.Take(), (Events{"changing", "putted 4 1", "change", "changing", "deleted 2 1", "change", "changing",
                                  "inserted 0 1", "change", "changing", "deleted 3 3", "change"}));
    // Nothing to insert: no change; a bad index or a frozen text: nothing changes.
    list.InsertLines(1, std::vector<QStringView>{});
    EXPECT_THROW(list.InsertLines(5, texts), EVeEditStringList);
    list.SetFrozen(true);
    EXPECT_THROW(list.InsertLines(0, texts), EVeTextFrozen);
    list.SetFrozen(false);
    EXPECT_EQ(log.Take(), Events{});
    EXPECT_EQ(Lines(list), (QStringList{u"x"_qs, u"a"_qs, u"b"_qs, u"{c}"_qs}));

    // Megabytes of lines, some longer than a block holds, come back whole.
    QStringList big;
    for (int i = 0; i < 7; ++i)
        big << (i == 3 ? QString() : QString(300000 * (i % 3 + 1), QChar(u'a' + char16_t(i))));
    std::vector<QStringView> views(big.begin(), big.end());
    list.InsertLines(1, views);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(list.GetView(1 + i), big[i]) << i;
    list.DeleteLines(2, 4);
    EXPECT_EQ(Lines(list).mid(1, 3), (QStringList{big[0], big[5], big[6]}));
}

TEST(EditStringList, LinesPutTogetherComeInOneChangeAndKeepTheirBreaks)
{
    // Loaded as UTF-8 with mixed breaks: plain ASCII, wider characters, empty
    // lines, a range and an object.
    QByteArray bytes = "a\r\n\xC3\xA9x\nb\r\rc\n\nd";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    bool withBOM = false;
    TVeEditStringList list;
    LoadFromStream(list, buffer, withBOM);
    ASSERT_EQ(list.Count(), 7);
    list.PutRange(6, 9);
    int tag = 0;
    list.PutObject(1, &tag);
    EXPECT_EQ(list.LengthOfLongestLine(), 2);
    EventLog log;
    log.Attach(list);
    const std::uint64_t stamp = list.TextStamp();
    // Lines 1 to 5: "b" stays as it is, the empty line after "c" gets a text,
    // "c" becomes empty; the others gain a prefix (the wide one stays wide).
    list.PutLines(1, 5, [](int index, QStringView old, QString &text) {
        if (old == u"b")
            return false;
        if (old == u"c")
            return true;
        text = (index == 5 ? u"\t\t\t"_qs : u">"_qs) + old.toString();
        return true;
    });
    EXPECT_EQ(log.Take(), (Events{"changing", "putted 1 5", "change"}));
    EXPECT_NE(list.TextStamp(), stamp);
    EXPECT_EQ(FileText(list), u"a\r\n>\u00e9x\nb\r>\r\n\t\t\t\nd"_qs);
    EXPECT_EQ(list.GetView(1), u">\u00e9x");
    EXPECT_EQ(list.GetObject(1), &tag);
    EXPECT_EQ(list.GetRange(6), 9u);
    EXPECT_EQ(list.LengthOfLongestLine(), 24); // three tabs of 8

    // Nothing changed: no notice. A maker that fails, a frozen text or a bad
    // index: nothing changes.
    list.PutLines(0, 7, [](int, QStringView, QString &) { return false; });
    EXPECT_THROW(list.PutLines(0, 7,
                               [](int index, QStringView, QString &text) {
                                   if (index == 4)
                                       throw std::runtime_error("no room");
                                   text = u"lost"_qs;
                                   return true;
                               }),
                 std::runtime_error);
    list.SetFrozen(true);
    EXPECT_THROW(list.PutLines(0, 1, [](int, QStringView, QString &) { return true; }), EVeTextFrozen);
    list.SetFrozen(false);
    EXPECT_THROW(list.PutLines(5, 3, [](int, QStringView, QString &) { return true; }), EVeEditStringList);
    EXPECT_EQ(log.Take(), Events{});
    EXPECT_EQ(FileText(list), u"a\r\n>\u00e9x\nb\r>\r\n\t\t\t\nd"_qs);

    // Lines beyond a block's size, and each line changing on its own after.
    const QString longLine(3 << 20, u'z');
    list.PutLines(0, 7, [&](int index, QStringView old, QString &text) {
        text = index == 2 ? longLine : old.toString() + u"!"_qs;
        return true;
    });
    EXPECT_EQ(list.GetView(2), longLine);
    list.Put(3, u"put"_qs);
    list.Delete(0);
    EXPECT_EQ(Lines(list), (QStringList{u">\u00e9x!"_qs, longLine, u"put"_qs, u"!"_qs, u"\t\t\t!"_qs, u"d!"_qs}));
}

TEST(EditStringList, IndexErrorsLeaveTheBufferUnchanged)
{
    TVeEditStringList list;
    list.SetTextStr(u"a\nb"_qs);
    EXPECT_EQ(list.Get(5), u""_qs);
    EXPECT_EQ(list.Get(-1), u""_qs);
    EXPECT_EQ(list.GetObject(9), nullptr);
    EXPECT_EQ(list.GetRange(9), 0u);
    const auto expectIndexError = [&](auto action, int index) {
        try {
            action();
            ADD_FAILURE() << "no error for index " << index;
        } catch (const EVeEditStringList &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid stringlist index %1").arg(index));
        }
        EXPECT_EQ(Lines(list), (QStringList{u"a"_qs, u"b"_qs}));
    };
    expectIndexError([&] { list.Put(3, u"x"_qs); }, 3);
    expectIndexError([&] { list.Put(-1, u"x"_qs); }, -1);
    expectIndexError([&] { list.Insert(3, u"x"_qs); }, 3);
    expectIndexError([&] { list.InsertLines(-1, 1); }, -1);
    expectIndexError([&] { list.Delete(2); }, 2);
    expectIndexError([&] { list.DeleteLines(3, 1); }, 3);
    expectIndexError([&] { list.Exchange(0, 2); }, 2);
    expectIndexError([&] { list.PutRange(2, 1); }, 2);
    expectIndexError([&] { list.PutObject(2, nullptr); }, 2);
    try {
        list.SetCapacity(1);
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), u"Stringlist capacity cannot be smaller than count"_qs);
    }
    EXPECT_EQ(list.Count(), 2);
}

TEST(EditStringList, RangesObjectsAndGrowth)
{
    TVeEditStringList list;
    list.Add(u"a"_qs);
    EXPECT_EQ(list.Capacity(), 16);
    EXPECT_EQ(list.GetRange(0), kVeRangeUnscanned);
    list.PutRange(0, 0x1234567890ull); // ranges carry 64 bits
    list.Put(0, u"changed"_qs);        // the range stays with the line
    EXPECT_EQ(list.GetRange(0), 0x1234567890ull);
    int tags[3] = {};
    list.Add(u"b"_qs);
    list.PutObject(1, &tags[1]);
    list.Insert(0, u"new"_qs);
    EXPECT_EQ(list.GetObject(2), &tags[1]);
    EXPECT_EQ(list.GetObject(0), nullptr);
    list.Exchange(0, 2);
    EXPECT_EQ(list.GetObject(0), &tags[1]);
    EXPECT_EQ(list.Get(0), u"b"_qs);
    list.Delete(0);
    EXPECT_EQ(list.GetObject(0), nullptr);
    EXPECT_EQ(list.GetRange(1), kVeRangeUnscanned);
    for (int i = 0; i < 100; ++i)
        list.Add(QString::number(i));
    EXPECT_EQ(list.Capacity(), 125); // 16 at a time up to 80, then a quarter: 100, 125
    list.SetCapacity(500);
    EXPECT_EQ(list.Capacity(), 500);
    EXPECT_EQ(list.Get(101), u"99"_qs);
}

TEST(EditStringList, ExpandedLengthCache)
{
    // The wide-glyph function doubles CJK characters, as the editor's does.
    bool wide = true;
    TVeEditStringList list([&wide](const QString &s) {
        QString out;
        for (QChar c : s) {
            out.append(c);
            if (wide && c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
                out.append(QChar(0xFFFF));
        }
        return out;
    });
    list.SetTextStr(u"a\tb\n\u4e00\u4e01\n\nplain"_qs);
    list.SetTabWidth(4);
    EXPECT_EQ(list.GetExpandedStringLength(0), 5);
    EXPECT_EQ(list.GetExpandedString(0), u"a\t\t\tb"_qs);
    EXPECT_EQ(list.GetExpandedString(1), u"\u4e00\uffff\u4e01\uffff"_qs);
    EXPECT_EQ(list.GetExpandedStringLength(1), 4);
    EXPECT_EQ(list.GetExpandedString(1), u"\u4e00\u4e01"_qs); // known to have no tabs: the plain text
    EXPECT_EQ(list.GetExpandedStringLength(2), 0);
    EXPECT_EQ(list.GetExpandedString(3), u"plain"_qs); // known to have no tabs: the plain text
    EXPECT_EQ(list.GetExpandedStringLength(9), 0);
    EXPECT_EQ(list.LengthOfLongestLine(), 5);
    list.SetTabWidth(8);
    EXPECT_EQ(list.GetExpandedStringLength(0), 9);
    EXPECT_EQ(list.LengthOfLongestLine(), 9);
    list.SetTabWidth(0); // counts as 1: a tab is one space
    EXPECT_EQ(list.TabWidth(), 1);
    EXPECT_EQ(list.GetExpandedString(0), u"a b"_qs);
    EXPECT_EQ(list.GetExpandedStringLength(1), 4);
    wide = false;
    EXPECT_EQ(list.GetExpandedStringLength(1), 4); // cached until the font changes
    list.FontChanged();
    EXPECT_EQ(list.GetExpandedStringLength(1), 2);
    // The longest line follows insertions, changes and deletions.
    list.SetTabWidth(4);
    EXPECT_EQ(list.LengthOfLongestLine(), 5);
    list.Insert(0, u"a much longer line"_qs);
    EXPECT_EQ(list.LengthOfLongestLine(), 18);
    list.Exchange(0, 4);
    EXPECT_EQ(list.LengthOfLongestLine(), 18);
    list.Put(4, u"x"_qs);
    EXPECT_EQ(list.LengthOfLongestLine(), 5);
    list.Clear();
    EXPECT_EQ(list.LengthOfLongestLine(), 0);
}

TEST(EditStringList, MixedBreaksLargeTextsAndFailedLoads)
{
    // Lines that cross the pieces the loader reads at a time, and one long line;
    // large enough to go into the large blocks.
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("line %1 \u00e9\u4e00%2")
                    .arg(i)
                    .arg(i % 3 == 0   ? u"\r\n"_qs
                         : i % 3 == 1 ? u"\n"_qs
                                      : u"\r"_qs);
    text += QString(3 << 20, QChar(u'y'));
    const QByteArray bytes = EncodeText(text, seUTF8);
    TVeEditStringList list;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    bool withBOM = false;
    EXPECT_EQ(LoadFromStream(list, buffer, withBOM), seUTF8);
    ASSERT_EQ(list.Count(), 200001);
    EXPECT_EQ(list.Get(199999), u"line 199999 \u00e9\u4e00"_qs);
    EXPECT_EQ(list.Get(200000).size(), 3 << 20);
    EXPECT_EQ(FileText(list), text);
    // Lines keep their text while others go and come.
    list.DeleteLines(0, 30000);
    list.Put(0, u"first"_qs);
    EXPECT_EQ(list.Get(1), u"line 30001 \u00e9\u4e00"_qs);

    // Widths counted from the loaded bytes agree with those of the decoded text.
    TVeEditStringList widths;
    QByteArray mixed = "a\tb\xC3\xA9\tc\n\xF0\x9F\x98\x80\tx\n\t\xE4\xB8\x80\n";
    QBuffer mixedBuffer(&mixed);
    mixedBuffer.open(QIODevice::ReadOnly);
    LoadFromStream(widths, mixedBuffer, withBOM);
    widths.SetTabWidth(4);
    for (int i = 0; i < widths.Count(); ++i)
        EXPECT_EQ(widths.GetExpandedStringLength(i), GetExpandedLength(widths.Get(i), 4)) << i;
    EXPECT_EQ(widths.LengthOfLongestLine(), 9);

    // A read that fails half-way leaves the buffer as it was.
    FailingDevice failing(bytes, bytes.size() / 2);
    EXPECT_THROW(LoadFromStream(list, failing, withBOM), EReadError);
    EXPECT_EQ(list.Count(), 170001);
    EXPECT_EQ(list.Get(0), u"first"_qs);
}

TEST(EditStringList, PiecesWithinABudgetEndAfterTheLineThatReachesIt)
{
    // A short line, then long ones: what the budget counts is the lines'
    // own lengths, not a guess from the lines before.
    const QByteArray longLine(100000, 'x');
    const QByteArray bytes = "<?php\n" + longLine + "\n" + longLine + "\n" + longLine + "\nend";
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "lines set anew" : "lines as loaded");
        TVeEditStringList list;
        LoadBytes(list, bytes);
        ASSERT_EQ(list.GetCount(), 5);
        if (edited)
            for (int i = 0; i < list.GetCount(); ++i)
                list.Put(i, list.Get(i));
        const struct {
            int First;
            qsizetype Units;
            int Next;
        } cases[] = {
            {0, 1, 1},       // one line at least
            {0, 7, 2},       // "<?php" and its break reach 6: the next goes too
            {0, 150000, 3},  // the second long line reaches the budget
            {1, 100001, 2},  // a line with its break is the whole budget
            {0, 1 << 30, 5}, // everything
            {4, 1, 5},       // the last line
            {5, 1, 5},       // nothing after the end
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "from " << c.First << " within " << c.Units);
            QString pieces;
            EXPECT_EQ(list.ForEachTextPieceWithin(c.First, 5, c.Units,
                                                  [&pieces](QAnyStringView piece) { pieces += piece.toString(); }),
                      c.Next);
            QString expected;
            list.ForEachTextPiece(c.First, c.Next, [&expected](QAnyStringView piece) { expected += piece.toString(); });
            EXPECT_EQ(pieces, expected);
        }
        // Chunks one after the other give the whole text.
        QString whole;
        for (int next = 0; next < list.GetCount();)
            next = list.ForEachTextPieceWithin(next, list.GetCount(), 1000,
                                               [&whole](QAnyStringView piece) { whole += piece.toString(); });
        EXPECT_EQ(whole, list.GetTextStr());
    }
}

TEST(EditStringList, OwnStreamFormsUseTheFileForm)
{
    TVeEditStringList list;
    list.SetTextStr(u"a\nb\n"_qs);
    list.SetSaveFormat(usfUTF8);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(list.SaveToStream(out, true));
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF" "a\nb\n"));
    EXPECT_EQ(list.GetTextStr(), u"a\r\nb\r\n"_qs); // the flag is off again
    TVeEditStringList back;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    back.LoadFromStream(in);
    EXPECT_EQ(back.SaveFormat(), usfUTF8);
    EXPECT_EQ(Lines(back), (QStringList{u"a"_qs, u"b"_qs, u""_qs}));
    EXPECT_EQ(back.FileFormat(), ffLF);
}

} // namespace editstringlist_test
