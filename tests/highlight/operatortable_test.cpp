// The operator table the code scanners share: the longest operator at a place,
// bounded by the readable text, and the tables it refuses.

#include "highlight/VeOperatorTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <iterator>

namespace operatortable_test {

namespace {

struct TMatchCase
{
    const char16_t *Text;
    int Readable; // units readable at the start of Text
    int Expected;
};

TEST(OperatorTable, TakesTheLongestOperatorThatFitsTheReadableText)
{
    // "..." without "..", ">>>=" over its prefixes, and ";" with no longer form.
    const TVeOperatorTable table(u"; . ... > >= >> >>= >>> >>>= - -> --");
    const TMatchCase cases[] = {
        {u";;", 2, 1},      {u". .", 3, 1},     {u"..x", 3, 1},   {u"...", 3, 3},  {u"....", 4, 3},
        {u"...", 2, 1},     {u">>>=", 4, 4},    {u">>>=", 3, 3},  {u">>>x", 4, 3}, {u">>=>", 4, 3},
        {u">=", 1, 1},      {u"->-", 3, 2},     {u"--", 2, 2},    {u"x;", 2, 0},   {u"=", 1, 0},
        {u"\u00e9;", 2, 0}, {u"\u0100>", 2, 0}, {u"\0>", 2, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(table.Match(cases[i].Text, cases[i].Readable), cases[i].Expected) << "case " << i;
}

TEST(OperatorTable, ReadsExtraSpacesAndAnEmptyTextAsNoOperators)
{
    const TVeOperatorTable empty(u"");
    EXPECT_EQ(empty.Match(u"+", 1), 0);
    const TVeOperatorTable spaced(u"  +   ++  ");
    EXPECT_EQ(spaced.Match(u"++", 2), 2);
    EXPECT_EQ(spaced.Match(u"+-", 2), 1);
}

TEST(OperatorTable, RefusesOperatorsItCannotHold)
{
    EXPECT_THROW(TVeOperatorTable(u"<<<<="), std::invalid_argument);
    EXPECT_THROW(TVeOperatorTable(u"+ \u00d7"), std::invalid_argument);
    EXPECT_THROW(TVeOperatorTable(u"\u00d7="), std::invalid_argument);
}

} // namespace

} // namespace operatortable_test
