/*
 * Tests of the gutter's defaults, setter clamping, change notification, line-number formatting,
 * automatic digit sizing, width and Assign. ChangeCounter hooks the gutter's OnChange callback, so
 * each test counts the notifications a run of setter calls produces. Each test resets the count to
 * zero before the run it checks, so setup calls do not count.
 */
#include "render/VeGutter.h"

#include <gtest/gtest.h>

#include <functional>

namespace gutter_test {

namespace {

// Attach overwrites the gutter's OnChange, so only one counter can watch a given gutter at a time.
struct ChangeCounter {
    int count = 0;
    void Attach(TVeGutter &gutter)
    {
        gutter.OnChange = [this](TVeGutter *) { ++count; };
    }
};

} // namespace

TEST(Gutter, DefaultsAfterCreation)
{
    TVeGutter g;
    EXPECT_FALSE(g.AutoSize());
    EXPECT_EQ(g.BorderStyle(), gbsMiddle);
    EXPECT_EQ(g.Color(), clBtnFace);
    EXPECT_EQ(g.BorderColor(), clWindow);
    EXPECT_EQ(g.Cursor(), Qt::ArrowCursor);
    EXPECT_EQ(g.DigitCount(), 4);
    EXPECT_EQ(g.AutoSizeDigitCountValue(), 4);
    EXPECT_EQ(g.Font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(g.Font().pointSize(), 8);
    EXPECT_FALSE(g.Font().bold() || g.Font().italic() || g.Font().underline() || g.Font().strikeOut());
    EXPECT_FALSE(g.LeadingZeros());
    EXPECT_EQ(g.LeftOffset(), 16);
    EXPECT_EQ(g.RightOffset(), 2);
    EXPECT_FALSE(g.ShowLineNumbers());
    EXPECT_TRUE(g.UseFontStyle());
    EXPECT_TRUE(g.Visible());
    EXPECT_EQ(g.Width(), 30);
    EXPECT_FALSE(g.ZeroStart());
    EXPECT_EQ(g.LineNumberStart(), 1);
    EXPECT_FALSE(g.Gradient());
    EXPECT_EQ(g.GradientStartColor(), clWindow);
    EXPECT_EQ(g.GradientEndColor(), clBtnFace);
    EXPECT_EQ(g.GradientSteps(), 48);
}

// The table pairs a setter holding an out-of-range value with its getter and the value the gutter
// must store. For example, SetDigitCount(13) stores 12.
TEST(Gutter, SettersClampAndFireOnlyOnRealChanges)
{
    TVeGutter g;
    ChangeCounter changes;
    changes.Attach(g);

    const struct {
        const char *name;
        std::function<void()> set;
        std::function<int()> get;
        int stored;
    } clamps[] = {
        {"DigitCount 1", [&] { g.SetDigitCount(1); }, [&] { return g.DigitCount(); }, 2},
        {"DigitCount 13", [&] { g.SetDigitCount(13); }, [&] { return g.DigitCount(); }, 12},
        {"GradientSteps 0", [&] { g.SetGradientSteps(0); }, [&] { return g.GradientSteps(); }, 2},
        {"Width -5", [&] { g.SetWidth(-5); }, [&] { return g.Width(); }, 0},
        {"LeftOffset -1", [&] { g.SetLeftOffset(-1); }, [&] { return g.LeftOffset(); }, 0},
        {"RightOffset -3", [&] { g.SetRightOffset(-3); }, [&] { return g.RightOffset(); }, 0},
        {"LineNumberStart -2", [&] { g.SetLineNumberStart(-2); }, [&] { return g.LineNumberStart(); }, 0},
    };
    // Each setter runs twice. The first call stores the clamped value and fires once. The second
    // call clamps to that same value again, so it finds nothing changed and stays silent.
    for (const auto &c : clamps) {
        changes.count = 0;
        c.set();
        EXPECT_EQ(c.get(), c.stored) << c.name;
        EXPECT_EQ(changes.count, 1) << c.name;
        c.set(); // the clamped value is stored, so the same request changes nothing
        EXPECT_EQ(changes.count, 1) << c.name << " again";
    }

    // Three different properties are each set twice, so 3 notifications are expected: one per real
    // change. The repeated calls fire nothing, and the fonts are compared by value, not identity.
    changes.count = 0;
    g.SetShowLineNumbers(true);
    g.SetShowLineNumbers(true);
    g.SetColor(clRed);
    g.SetColor(clRed);
    g.SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    g.SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    EXPECT_EQ(changes.count, 3);

    // BorderStyle fires on every assignment, Cursor never.
    changes.count = 0;
    g.SetBorderStyle(gbsMiddle);
    g.SetBorderStyle(gbsMiddle);
    g.SetCursor(Qt::IBeamCursor);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(g.Cursor(), Qt::IBeamCursor);

    // DigitCount also sets the automatic digit count.
    g.SetDigitCount(6);
    EXPECT_EQ(g.AutoSizeDigitCountValue(), 6);
}

// Numbers are right-aligned to DigitCount (4) places with spaces, or with zeros when LeadingZeros
// is on. A number wider than that, like 12345, is shown whole.
TEST(Gutter, LineNumberFormatting)
{
    TVeGutter g;
    EXPECT_EQ(g.FormatLineNumber(7), QStringLiteral("   7"));
    g.SetLeadingZeros(true);
    EXPECT_EQ(g.FormatLineNumber(7), QStringLiteral("0007"));
    EXPECT_EQ(g.FormatLineNumber(12345), QStringLiteral("12345")); // wider than the digit count
    g.SetLeadingZeros(false);

    g.SetLineNumberStart(0);
    EXPECT_TRUE(g.ZeroStart());
    EXPECT_EQ(g.FormatLineNumber(1), QStringLiteral("   0"));
    g.SetLineNumberStart(5);
    EXPECT_FALSE(g.ZeroStart());
    EXPECT_EQ(g.FormatLineNumber(1), QStringLiteral("   5"));
    EXPECT_EQ(g.FormatLineNumber(3), QStringLiteral("   7"));
    g.SetLineNumberStart(1);
    g.SetZeroStart(true);
    EXPECT_EQ(g.FormatLineNumber(10), QStringLiteral("   9"));
}

TEST(Gutter, AutoSizeAndWidth)
{
    TVeGutter g;
    ChangeCounter changes;
    changes.Attach(g);
    g.SetAutoSize(true);
    g.SetShowLineNumbers(true);
    changes.count = 0;

    // 10000 lines need 5 digits, so the count grows and fires. 99999 still fits in 5 and fires
    // nothing. 120 drops back to 4, the DigitCount floor, and fires.
    g.AutoSizeDigitCount(10000);
    EXPECT_EQ(g.AutoSizeDigitCountValue(), 5);
    EXPECT_EQ(changes.count, 1);
    g.AutoSizeDigitCount(99999);
    EXPECT_EQ(changes.count, 1);
    g.AutoSizeDigitCount(120);
    EXPECT_EQ(g.AutoSizeDigitCountValue(), 4); // never below DigitCount
    EXPECT_EQ(changes.count, 2);

    // The shown number of the last line decides: with a start of 9995, 5 lines need 5 digits.
    g.SetLineNumberStart(9995);
    changes.count = 0;
    // With start 9995, 5 lines end at 9999 (4 digits) and 6 lines end at 10000 (5 digits).
    g.AutoSizeDigitCount(5);
    EXPECT_EQ(g.AutoSizeDigitCountValue(), 4);
    g.AutoSizeDigitCount(6);
    EXPECT_EQ(g.AutoSizeDigitCountValue(), 5);
    // With a 5-digit count and 8-pixel digits: LeftOffset 16 + RightOffset 2 + 5 × 8 + 2 = 60
    // pixels.
    EXPECT_EQ(g.RealGutterWidth(8), 16 + 2 + 5 * 8 + 2);

    // Without automatic sizing the count returns to DigitCount, silently.
    g.SetAutoSize(false);
    changes.count = 0;
    g.AutoSizeDigitCount(100000);
    EXPECT_EQ(g.AutoSizeDigitCountValue(), 4);
    EXPECT_EQ(changes.count, 0);

    EXPECT_EQ(g.RealGutterWidth(8), 16 + 2 + 4 * 8 + 2);
    g.SetShowLineNumbers(false);
    // With line numbers hidden, the fixed Width of 30 applies. An invisible gutter is 0 wide.
    EXPECT_EQ(g.RealGutterWidth(8), 30);
    g.SetVisible(false);
    EXPECT_EQ(g.RealGutterWidth(8), 0);
}

TEST(Gutter, AssignCopiesAllButTheCursor)
{
    TVeGutter source;
    source.SetAutoSize(true);
    source.SetShowLineNumbers(true);
    source.SetDigitCount(3);
    source.AutoSizeDigitCount(123456);
    source.SetBorderStyle(gbsRight);
    source.SetColor(clYellow);
    source.SetBorderColor(clNavy);
    source.SetCursor(Qt::PointingHandCursor);
    source.SetFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    source.SetLeadingZeros(true);
    source.SetLeftOffset(3);
    source.SetRightOffset(4);
    source.SetUseFontStyle(false);
    source.SetWidth(44);
    source.SetLineNumberStart(0);
    source.SetGradient(true);
    source.SetGradientStartColor(clRed);
    source.SetGradientEndColor(clBlue);
    source.SetGradientSteps(9);

    TVeGutter target;
    ChangeCounter changes;
    changes.Attach(target);
    // Assign copies every differing property but reports one change in total. The target keeps its
    // default arrow cursor.
    target.Assign(source);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(target.Cursor(), Qt::ArrowCursor);
    EXPECT_EQ(target.AutoSizeDigitCountValue(), 6);
    EXPECT_EQ(target.DigitCount(), 3);
    EXPECT_EQ(target.BorderStyle(), gbsRight);
    EXPECT_EQ(target.Color(), clYellow);
    EXPECT_EQ(target.BorderColor(), clNavy);
    EXPECT_EQ(target.Font(), source.Font());
    EXPECT_TRUE(target.LeadingZeros());
    EXPECT_EQ(target.LeftOffset(), 3);
    EXPECT_EQ(target.RightOffset(), 4);
    EXPECT_FALSE(target.UseFontStyle());
    EXPECT_EQ(target.Width(), 44);
    EXPECT_TRUE(target.ZeroStart());
    EXPECT_EQ(target.LineNumberStart(), 0);
    EXPECT_TRUE(target.Gradient());
    EXPECT_EQ(target.GradientStartColor(), clRed);
    EXPECT_EQ(target.GradientEndColor(), clBlue);
    EXPECT_EQ(target.GradientSteps(), 9);
    EXPECT_EQ(target.FormatLineNumber(8), source.FormatLineNumber(8));
}

} // namespace gutter_test
