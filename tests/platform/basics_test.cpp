/*
 * Checks four small helpers. MulDiv rounds to nearest and returns -1 for a zero divisor or an
 * out-of-range result. Colours pack into one word, with system colours resolved through a
 * replaceable callback. VE_ASSERT throws an exception that carries its position, and ByteHash
 * reacts to every byte, the length and the seed.
 */
#include "platform/ByteHash.h"
#include "platform/Color.h"
#include "platform/MulDiv.h"
#include "platform/VeAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace basics_test {

TEST(MulDiv, RoundsToNearestAndRejectsBadInput)
{
    struct Case {
        // want is a*b/c rounded, or -1 when rejected; e.g. 10*3/4 = 30/4 = 7.5 gives 8, and
        // 2*255/3 = 510/3 gives 170 exactly.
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
    // Red goes in the low byte and blue in the third, so 0x12, 0x34, 0x56 packs to 0x563412; the
    // Get*Value helpers take it apart again.
    EXPECT_EQ(RGBColor(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetGValue(0x563412), 0x34);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    EXPECT_TRUE(IsSystemColor(clWindow));
    EXPECT_FALSE(IsSystemColor(clNone));
    // A system colour has 0xFF in the top byte and its index below, so clWindow is index 5; a top
    // byte of 0x80 does not count.
    EXPECT_EQ(std::uint32_t(clWindow), 0xFF000005u);
    EXPECT_FALSE(IsSystemColor(ColorFromBits(0x80000005u)));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clRed), clRed);

    // The resolver gets the system index, 5 for clWindow; installing an empty one restores the
    // default white, so no global state outlives the test.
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
        // rfind from position 0 tests for a prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u);
        EXPECT_NE(std::string(e.what()).find("basics_test.cpp"), std::string::npos);
        EXPECT_GT(e.Line(), 0);
    }
    EXPECT_NO_THROW(VE_ASSERT(true));
}

TEST(ByteHash, EveryByteCountsAndLowBitsSpread)
{
    // A change of any one byte, of the length or of the seed gives another hash.
    const std::string base = "    return $this->value; // a line of code";
    // seen starts with the base hash; each later insert must add a new value, so a collision with
    // any earlier variant fails.
    std::set<std::uint64_t> seen{ByteHash(base.data(), base.size())};
    for (std::size_t i = 0; i < base.size(); ++i) {
        std::string changed = base;
        changed[i] = char(changed[i] ^ 1);
        EXPECT_TRUE(seen.insert(ByteHash(changed.data(), changed.size())).second) << "byte " << i;
        // The first i bytes cover every shorter length, the empty one included.
        EXPECT_TRUE(seen.insert(ByteHash(base.data(), i)).second) << "length " << i;
    }
    EXPECT_TRUE(seen.insert(ByteHash(base.data(), base.size(), 1)).second);
    EXPECT_EQ(ByteHash(base.data(), base.size()), ByteHash(std::string(base).data(), base.size()));
    EXPECT_NE(ByteHash("", 0, 0), ByteHash("", 0, 1));

    // Short, similar keys (as lines of code are) fill a 1024-slot table
    // evenly through its low bits.
    std::vector<int> table(1024);
    // 65536 keys over 1024 slots average 64 per slot; the bounds allow half to twice that.
    for (int i = 0; i < 64 * 1024; ++i) {
        const std::string key = "}" + std::to_string(i);
        ++table[ByteHash(key.data(), key.size()) % table.size()];
    }
    EXPECT_LT(*std::max_element(table.begin(), table.end()), 64 * 2);
    EXPECT_GT(*std::min_element(table.begin(), table.end()), 64 / 2);
}

} // namespace basics_test
