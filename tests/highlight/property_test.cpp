// Properties every highlighter keeps, over random UTF-16 lines.

#include "support/HighlighterChecks.h"
#include "support/HighlighterFactories.h"

#include <gtest/gtest.h>

namespace property_test {

namespace {

// Runs every check below once for each factory that AllHighlighterFactories returns.
class HighlighterProperties : public ::testing::TestWithParam<hlcheck::THighlighterFactory>
{
};

TEST_P(HighlighterProperties, TokensTileAndRangesContinueTheScan)
{
    auto under = GetParam().Make();
    // A fixed seed draws the same lines on every run, so a failing round number reproduces the
    // failure.
    hlcheck::TRandomText random(20240501);
    for (int round = 0; round < 300; ++round) {
        const QStringList lines = random.Lines(6, 60);
        // CheckLines returns an empty string when all properties hold and a description of the
        // failure otherwise; ASSERT stops at the first failing round.
        const std::string error = hlcheck::CheckLines(*under->Highlighter, lines);
        ASSERT_EQ(error, "") << "round " << round;
    }
}

TEST_P(HighlighterProperties, AnyRangeValueIsSafe)
{
    auto under = GetParam().Make();
    hlcheck::TRandomText random(77);
    for (int round = 0; round < 1500; ++round) {
        // Any random range value, not only values the highlighter itself produced, is paired with
        // a random line; CheckAnyRange reports a failure as text.
        const TVeRange range = random.Range();
        const QString line = random.Line(40);
        const std::string error = hlcheck::CheckAnyRange(*under->Highlighter, range, line);
        ASSERT_EQ(error, "") << "round " << round;
    }
}

TEST_P(HighlighterProperties, EmptyLineHasNoVisibleToken)
{
    auto under = GetParam().Make();
    under->Highlighter->ResetRange();
    under->Highlighter->SetLine(QString(), 0);
    EXPECT_TRUE(under->Highlighter->GetEol());
}

// gtest test names allow only letters, digits and underscores, so the factory name keeps just its
// ASCII letters and digits: "Ve PHP" would become "VePHP". The cast keeps isalnum from receiving a
// negative char.
INSTANTIATE_TEST_SUITE_P(All, HighlighterProperties, ::testing::ValuesIn(hlcheck::AllHighlighterFactories()),
                         [](const auto &info) {
                             std::string name;
                             for (char c : info.param.Name)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

} // namespace

} // namespace property_test
