// The text as loaded, read on its own (the range threads' view of it), and the
// dense stores behind the line buffer: ranges by table index, widths in 16 bits.

#include "common/LoadedText.h"
#include "text/VeEditStringList.h"
#include "text/VeRangeArray.h"
#include "text/VeTextFile.h"
#include "text/VeTextSnapshot.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <random>
#include <vector>

namespace snapshot_test {

namespace {

QStringList SnapshotLines(const TVeTextSnapshot &snapshot)
{
    QStringList lines;
    int next = 0;
    for (const TVeTextSnapshot::TPiece &piece : snapshot.Pieces()) {
        EXPECT_EQ(piece.FirstLine, next) << "pieces follow each other";
        TVeTextSnapshot::TReader reader(piece);
        QString text;
        while (reader.Next(text))
            lines << text;
        next = piece.FirstLine + piece.LineCount;
    }
    EXPECT_EQ(next, snapshot.LineCount());
    return lines;
}

QStringList ListLines(const TVeEditStringList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Get(i);
    return lines;
}

// Every kind of break, a euro sign (whose first byte is that of U+2028), empty
// lines and runs of them, repeated `times`; no break after the last line.
QString MixedText(int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += QStringLiteral("a %1 \u20ac\r\nb\rc\u2028d\u2028\r\ne\n\n\n\u00e9\u4e00 \U0001F600\r\r\n").arg(i);
    return text + QStringLiteral("last");
}

} // namespace

TEST(TextSnapshot, ReadsEveryLineAsLoaded)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const QString small = MixedText(3000);   // many small blocks
    const QString large = MixedText(120000); // large blocks
    const Case cases[] = {
        {"small UTF-8", EncodeText(small, seUTF8)},
        {"large UTF-8", EncodeText(large, seUTF8)},
        {"UTF-16", QByteArray("\xFF\xFE", 2) + EncodeText(small, seUTF16LE)},
        {"ends in a break", EncodeText(small + QStringLiteral("\n"), seUTF8)},
        {"only breaks", QByteArray(70000, '\n')},
    };
    for (const Case &c : cases) {
        TVeEditStringList list;
        LoadBytes(list, c.bytes);
        const std::shared_ptr<const TVeTextSnapshot> snapshot = list.LoadedTextSnapshot();
        ASSERT_TRUE(snapshot) << c.name;
        EXPECT_EQ(snapshot->LineCount(), list.Count()) << c.name;
        EXPECT_EQ(SnapshotLines(*snapshot), ListLines(list)) << c.name;
    }
}

TEST(TextSnapshot, OutlivesTheBufferChangesAndIsRefusedAfterThem)
{
    TVeEditStringList list;
    LoadBytes(list, EncodeText(MixedText(20000), seUTF8));
    const QStringList loaded = ListLines(list);
    const std::shared_ptr<const TVeTextSnapshot> snapshot = list.LoadedTextSnapshot();
    ASSERT_TRUE(snapshot);
    // Lines decoded for a view keep the text unchanged: a second snapshot is fine.
    for (int i = 0; i < 50; ++i)
        list.GetView(i);
    EXPECT_TRUE(list.LoadedTextSnapshot());
    // Every line set anew frees the loaded blocks; then all goes.
    for (int i = 0; i < list.Count(); ++i)
        list.Put(i, QStringLiteral("x"));
    EXPECT_FALSE(list.LoadedTextSnapshot()) << "the text changed since the load";
    list.Clear();
    EXPECT_EQ(SnapshotLines(*snapshot), loaded) << "the snapshot still reads the loaded text";

    // Without a snapshot, freed blocks are gone for good: none is offered.
    TVeEditStringList other;
    LoadBytes(other, EncodeText(MixedText(100), seUTF8));
    for (int i = 0; i < other.Count(); ++i)
        other.GetView(i);
    EXPECT_FALSE(other.LoadedTextSnapshot());
    // A text set from a string is a load too.
    other.SetTextStr(QStringLiteral("one\ntwo"));
    ASSERT_TRUE(other.LoadedTextSnapshot());
    EXPECT_EQ(SnapshotLines(*other.LoadedTextSnapshot()), (QStringList{u"one"_qs, u"two"_qs}));
}

TEST(RangeArray, FollowsAPlainArrayThroughEveryOperation)
{
    // More distinct values than two bytes can index: the store widens on the way.
    std::mt19937 rng(5);
    std::vector<TVeRange> model;
    TVeRangeArray ranges;
    ranges.Assign(1000, 7);
    model.assign(1000, 7);
    // Lines copied from another array (its own table of values).
    TVeRangeArray source;
    std::vector<TVeRange> sourceModel(64);
    source.Assign(64, 0);
    for (std::size_t i = 0; i < sourceModel.size(); ++i) {
        sourceModel[i] = i % 3 == 0 ? TVeRange(i % 5) : TVeRange(rng()) << 24;
        source.Set(i, sourceModel[i]);
    }
    EXPECT_EQ(ranges.CellBytes(), 1u) << "few distinct values: a byte a line";
    for (int step = 0; step < 200000; ++step) {
        const TVeRange value = step < 120000 ? TVeRange(rng()) << 20 | TVeRange(step) : TVeRange(rng() % 5);
        const std::size_t at = model.empty() ? 0 : rng() % model.size();
        if (step == 1000) {
            EXPECT_EQ(ranges.CellBytes(), 2u) << "beyond 256 distinct values";
        }
        switch (rng() % 8) {
        case 0:
            ranges.Insert(at, 3, value);
            model.insert(model.begin() + std::ptrdiff_t(at), 3, value);
            break;
        case 1:
            if (model.size() > 2) {
                const std::size_t count = std::min<std::size_t>(2, model.size() - at);
                ranges.Erase(at, count);
                model.erase(model.begin() + std::ptrdiff_t(at), model.begin() + std::ptrdiff_t(at + count));
            }
            break;
        case 2:
            if (!model.empty()) {
                const std::size_t other = rng() % model.size();
                ranges.Swap(at, other);
                std::swap(model[at], model[other]);
            }
            break;
        case 3:
            if (!model.empty()) {
                const std::size_t from = rng() % sourceModel.size();
                const std::size_t count = std::min({model.size() - at, sourceModel.size() - from, std::size_t(5)});
                ranges.CopyFrom(at, source, from, count);
                std::copy_n(sourceModel.begin() + std::ptrdiff_t(from), count, model.begin() + std::ptrdiff_t(at));
            }
            break;
        default:
            if (!model.empty()) {
                ranges.Set(at, value);
                model[at] = value;
            }
            break;
        }
    }
    ASSERT_EQ(ranges.Size(), model.size());
    EXPECT_EQ(ranges.CellBytes(), 4u) << "beyond 65,536 distinct values";
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(ranges.Get(i), model[i]) << i;
    ranges.Clear();
    EXPECT_TRUE(ranges.Empty());
}

TEST(EditStringList, WidthsBeyondSixteenBitsAreMeasured)
{
    TVeEditStringList list;
    const QString wide(70000, QChar(u'w'));
    list.SetTextStr(QStringLiteral("short\t\n") + wide + QStringLiteral("\t!\n") + wide.left(65534));
    EXPECT_EQ(list.GetExpandedStringLength(0), 8);
    EXPECT_EQ(list.GetExpandedStringLength(1), 70000 + 8 + 1);
    EXPECT_EQ(list.GetExpandedStringLength(1), 70000 + 8 + 1) << "asked again";
    EXPECT_EQ(list.GetExpandedStringLength(2), 65534);
    EXPECT_EQ(list.LengthOfLongestLine(), 70009);
    list.SetTabWidth(4);
    EXPECT_EQ(list.LengthOfLongestLine(), 70005);
    list.Delete(1);
    EXPECT_EQ(list.LengthOfLongestLine(), 65534);
}

} // namespace snapshot_test
