#include "platform/Color.h"
#include "platform/MulDiv.h"
#include "platform/VeAssert.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(MulDiv, RoundsToNearestAndRejectsBadInput)
{
    struct Case {
        int a, b, c, want;
    } cases[] = {
        {10, 3, 4, 8},           // 7.5 rounds away from zero
        {-10, 3, 4, -8},         // and symmetrically below zero
        {10, -3, 4, -8},
        {7, 1, 2, 4},            // 3.5
        {5, 1, 3, 2},            // 1.67
        {0, 100, 7, 0},
        {1, 1, 0, -1},           // denominator zero
        {INT_MAX, 2, 1, -1},     // overflow
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // 64-bit intermediate
        {2, 255, 3, 170},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Color, EncodingAndSystemColours)
{
    EXPECT_EQ(RGBColor(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetGValue(0x563412), 0x34);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    EXPECT_TRUE(IsSystemColor(clWindow));
    EXPECT_FALSE(IsSystemColor(clNone));
    EXPECT_EQ(std::uint32_t(clWindow), 0xFF000005u);
    EXPECT_FALSE(IsSystemColor(ColorFromBits(0x80000005u)));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clRed), clRed);

    SetSystemColorResolver([](int index) { return index == 5 ? RGBColor(1, 2, 3) : clBlack; });
    EXPECT_EQ(ColorToRGB(clWindow), RGBColor(1, 2, 3));
    SetSystemColorResolver({});
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
}

TEST(VeAssert, RaisesAssertionFailureWithPosition)
{
    try {
        VE_ASSERT(1 + 1 == 3);
        FAIL() << "no exception";
    } catch (const EVeAssertion &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u);
        EXPECT_NE(std::string(e.what()).find("basics_test.cpp"), std::string::npos);
        EXPECT_GT(e.Line(), 0);
    }
    EXPECT_NO_THROW(VE_ASSERT(true));
}
