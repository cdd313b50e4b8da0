// A text copied a slice at a time from the event loop: whole and exact for
// every way lines are held, started again after an edit between slices,
// dropped when its document loses its lines.
#include "text/VeSlicedTextCopy.h"

#include "common/LoadedText.h"
#include "common/Patience.h"
#include "text/VeEditStringList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <optional>

namespace sliced_text_copy_test {

namespace {

struct TResult {
    QByteArray Text;
    std::uint64_t Stamp = 0;
};

// Runs the event loop until the copy has ended one way or the other.
bool WaitUntilIdle(const TVeSlicedTextCopy &copy)
{
    QDeadlineTimer deadline(kPatienceMs);
    while (copy.Busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !copy.Busy();
}

QByteArray ManyLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "    $total += $item->price * " + QByteArray::number(i) + "; // line\n";
    return text;
}

} // namespace

TEST(SlicedTextCopy, CopiesTheTextExactlyHoweverItsLinesAreHeld)
{
    QByteArray utf16 = "\xFF\xFE";
    for (const QChar c : QStringLiteral("<?php\r\n$w = '\u00e9\u4e2d';\r\n// \U0001F600 end"))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    const struct {
        const char *Name;
        QByteArray Bytes;
        bool Edit; // some lines set anew, held in UTF-16 of their own
    } cases[] = {
        {"empty", "", false},
        {"one line without a break", "<?php echo 1;", false},
        {"UTF-8 with mixed breaks and empty lines", "<?php\r\n\n$a = '\xC3\xA9';\r\r\n\n", false},
        {"UTF-16 with a character outside the basic plane", utf16, false},
        {"long lines", "<?php\n" + QByteArray(3 << 20, 'x') + "\n" + QByteArray(1 << 20, 'y'), false},
        {"many lines, some edited", ManyLines(200000), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TVeEditStringList lines;
        LoadBytes(lines, c.Bytes);
        if (c.Edit)
            for (int i = 0; i < lines.GetCount(); i += 997)
                lines.Put(i, QStringLiteral("$\u00fcber = %1;").arg(i));
        std::optional<TResult> result;
        TVeSlicedTextCopy copy;
        copy.Start([&lines] { return &lines; },
                   [&result](TVeTextParts text, std::uint64_t stamp) { result = TResult{JoinParts(std::move(text)), stamp}; });
        ASSERT_TRUE(WaitUntilIdle(copy));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->Text, lines.GetTextStr().toUtf8());
        EXPECT_EQ(result->Stamp, lines.TextStamp());
    }
}

TEST(SlicedTextCopy, AnEditBetweenSlicesIsInTheCopy)
{
    TVeEditStringList lines;
    LoadBytes(lines, ManyLines(1000000));
    std::optional<TResult> result;
    TVeSlicedTextCopy copy;
    copy.Start([&lines] { return &lines; },
               [&result](TVeTextParts text, std::uint64_t stamp) { result = TResult{JoinParts(std::move(text)), stamp}; });
    // Far more than a slice's worth: the event loop gets the window back first.
    ASSERT_TRUE(copy.Busy());
    ASSERT_FALSE(result.has_value());
    // An edit near the start, where the copy has already been.
    QTimer::singleShot(0, [&lines] {
        lines.Put(1, QStringLiteral("$changed = true;"));
        lines.Insert(0, QStringLiteral("<?php"));
    });
    ASSERT_TRUE(WaitUntilIdle(copy));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Stamp, lines.TextStamp());
    EXPECT_TRUE(result->Text.startsWith("<?php\r\n    $total += $item->price * 0; // line\r\n$changed = true;\r\n"));
    EXPECT_EQ(result->Text, lines.GetTextStr().toUtf8());
}

TEST(SlicedTextCopy, ALostSourceDropsTheCopyAndStopEndsItSilently)
{
    TVeEditStringList lines;
    LoadBytes(lines, ManyLines(1000000));
    for (const bool lose : {true, false}) {
        SCOPED_TRACE(lose ? "source lost" : "stopped");
        bool gone = false, done = false, dropped = false;
        TVeSlicedTextCopy copy;
        copy.Start([&] { return gone ? nullptr : &lines; }, [&](TVeTextParts, std::uint64_t) { done = true; },
                   [&] { dropped = true; });
        ASSERT_TRUE(copy.Busy());
        if (lose)
            gone = true;
        else
            copy.Stop();
        ASSERT_TRUE(WaitUntilIdle(copy));
        QCoreApplication::processEvents();
        EXPECT_FALSE(done);
        EXPECT_EQ(dropped, lose);
    }
    // A source without lines from the start is dropped at once.
    bool dropped = false;
    TVeSlicedTextCopy copy;
    copy.Start([] { return nullptr; }, [](TVeTextParts, std::uint64_t) { ADD_FAILURE(); }, [&] { dropped = true; });
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(copy.Busy());
}

} // namespace sliced_text_copy_test

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
