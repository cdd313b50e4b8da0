// Properties every language highlighter keeps (see support/HighlighterChecks.h),
// over random UTF-16 lines salted with each language's own constructs.

#include "highlight/VeCssSyn.h"
#include "highlight/VeHighlighterList.h"
#include "highlight/VeJScriptSyn.h"
#include "highlight/VeJavaSyn.h"
#include "highlight/VePerlSyn.h"
#include "highlight/VePythonSyn.h"
#include "highlight/VeRubySyn.h"
#include "highlight/VeSQLSyn.h"
#include "highlight/VeXMLSyn.h"
#include "support/FullPhpHtmlMulti.h"
#include "support/HighlighterChecks.h"
#include "support/HighlighterFactories.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace langs_property_test {

namespace {

// Wraps a default-constructed T in the single-highlighter adapter from the checks support, so it
// fits TLanguage::Make with no extra setup.
template <class T>
std::unique_ptr<hlcheck::THighlighterUnderTest> Single()
{
    return std::make_unique<hlcheck::TSingleHighlighter<T>>();
}

// Configures the SQL highlighter for one dialect before handing it out, so each dialect runs
// through the suite as a language of its own while sharing one fragment list.
template <TSQLDialect dialect>
std::unique_ptr<hlcheck::THighlighterUnderTest> Sql()
{
    auto under = std::make_unique<hlcheck::TSingleHighlighter<TVeSQLSyn>>();
    under->Instance.SetSQLDialect(dialect);
    return under;
}

// Shared by all nine SQL entries: comment openers and closers, quote and escape forms, brackets,
// variable sigils and keywords, so that every dialect sees the same state-opening pieces.
const std::vector<const char *> kSqlFragments = {"/*", "*/",   "/*!",    "--",  "#",        "'",       "\\'",
                                                 "\"", "[",    "]",      "`",   "@",        "@@error", ":x",
                                                 "-",  "1..2", "select", "REM", "varchar2", "$",       "a-b"};

// One test parameter; Name also becomes the suffix of each generated test name, so it may hold
// only letters, digits and underscores and must be unique in the list.
struct TLanguage
{
    std::string Name;
    // Called once at the start of each test, so every test works on a fresh highlighter with no
    // state left over from another.
    std::function<std::unique_ptr<hlcheck::THighlighterUnderTest>()> Make;
    // Pieces of the language that open and close its states.
    std::vector<const char *> Fragments;
};

// Built once on first call as a function-local static and returned by reference; the suite
// instantiation below reads its parameters from this list.
const std::vector<TLanguage> &Languages()
{
    static const std::vector<TLanguage> languages = {
        {"CSS",
         Single<TVeCssSyn>,
         {"/*", "*/", "{", "}", ":", ";", ",", "\"", "#f0a", "-2px", "1..2", "color", "COLOR", "font-family", "a:hover",
          "/", ".5", "-x"}},
        {"JavaScript",
         Single<TVeJScriptSyn>,
         {"/*", "*/", "//", "'", "\"", "\\", "'''", "0x1F", "1..5", "...", "onClick", "null", "->", "&&=", "$"}},
        {"XML", Single<TVeXMLSyn>, {"<", ">", "</", "/>", "<!--", "-->",   "<?", "?>", "<![CDATA[", "]]>", "<!DOCTYPE",
                                    "[", "]", "=",  "'",  "\"",   "&amp;", "&",  ";",  "xmlns:p",   "a",   " "}},
        {"SQLStandard", Sql<sqlStandard>, kSqlFragments},
        {"SQLInterbase6", Sql<sqlInterbase6>, kSqlFragments},
        {"SQLMSSQL7", Sql<sqlMSSQL7>, kSqlFragments},
        {"SQLMySQL", Sql<sqlMySQL>, kSqlFragments},
        {"SQLOracle", Sql<sqlOracle>, kSqlFragments},
        {"SQLSybase", Sql<sqlSybase>, kSqlFragments},
        {"SQLIngres", Sql<sqlIngres>, kSqlFragments},
        {"SQLMSSQL2K", Sql<sqlMSSQL2K>, kSqlFragments},
        {"SQLPostgres", Sql<sqlPostgres>, kSqlFragments},
        {"Python",
         Single<TVePythonSyn>,
         {"'", "\"", "'''", "\"\"\"", "\\", "r'", "ur\"", "#", "0x1F", "08", "1e", "1..2", "...", "__init__", "self",
          "@", "\\'"}},
        {"Perl",
         Single<TVePerlSyn>,
         {"$", "$^", "$^W", "%", "x", "x=", "@", "\"", "'", "\\", "\"\"\"", "#", ".", "..", "1-e", "<=>", "$ENV",
          "qw"}},
        {"Java",
         Single<TVeJavaSyn>,
         {"/*", "/**", "/**/", "*/", "//", "\"", "'", "\\", "\"\"\"", "@", "#", ">>>=", ".5", "x-1", "$a", "\u00f6",
          "class"}},
        {"Ruby",
         Single<TVeRubySyn>,
         {"<<EOS", "<<-EOS", "<<\"EOS\"", "<<'e", "EOS", "eos", "  EOS", "\t", "<<", "#", "\"", "'", "1..5", "end"}},
        {"PHP_HTML_XML_CSS_JS",
         [] { return std::make_unique<hlcheck::TFullPhpHtmlMulti>(); },
         {"<?php",  "?>",   "<?xml",     "<script>", "</script>",     "<style>", "</style>", "style=\"", "\"",
          "'",      "/*",   "*/",        "<!--",     "-->",           "{",       "}",        ":",        ";",
          "<<<EOT", "EOT;", "<![CDATA[", "&amp;",    "<!DOCTYPE x [", "]>"}},
    };
    return languages;
}

// Random lines from the shared generator with the language's fragments mixed in.
class TLanguageText
{
public:
    // Both generators start from the same seed, but the fragment generator's seed is transformed
    // (99 becomes 99*7+1 = 694), so fragment choices do not simply repeat the draws of the random
    // text.
    TLanguageText(const TLanguage &language, std::uint32_t seed)
        : m_language(language), m_random(seed), m_rng(seed * 7 + 1)
    {
    }

    // Draws 0 to 7 pieces, so an empty line is possible; each piece is either one of the
    // language's fragments or a random line asked for with maxUnits/4 units. The length is checked
    // only before a piece is added, so with maxUnits 80 a line can run past 80 by the size of its
    // last piece.
    QString Line(int maxUnits)
    {
        QString s;
        const int pieces = int(m_rng() % 8);
        for (int i = 0; i < pieces && s.size() < maxUnits; ++i) {
            // Fair coin between a fragment and random text, so constructs that open states are
            // frequent enough to be closed or left open across lines.
            if (m_rng() % 2)
                s += QLatin1String(m_language.Fragments[m_rng() % m_language.Fragments.size()]);
            else
                s += m_random.Line(maxUnits / 4);
        }
        return s;
    }

    QStringList Lines(int count, int maxUnits)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << Line(maxUnits);
        return lines;
    }

    // Passes the range value straight through from the shared generator; the language fragments
    // play no part in it.
    TVeRange Range() { return m_random.Range(); }

private:
    // Held by reference: a TLanguageText must not outlive the TLanguage it was built from, which
    // the tests ensure by using GetParam() within the same test body.
    const TLanguage &m_language;
    hlcheck::TRandomText m_random;
    std::mt19937 m_rng;
};

class LanguageProperties : public ::testing::TestWithParam<TLanguage>
{
};

// 200 rounds of 8 lines of about 80 units each; CheckLines returns an empty string when every
// property holds, otherwise a message, which the round number helps locate.
TEST_P(LanguageProperties, TokensTileAndRangesContinueTheScan)
{
    auto under = GetParam().Make();
    TVeCustomHighlighter *hl = under->Highlighter;
    // Fixed seed, so a failing round comes back the same on every run.
    TLanguageText text(GetParam(), 20240601);
    for (int round = 0; round < 200; ++round) {
        const QStringList lines = text.Lines(8, 80);
        ASSERT_EQ(hlcheck::CheckLines(*hl, lines), "") << "round " << round;
    }
}

// Feeds each random range value together with a fresh 40-unit line to CheckAnyRange, 800 times per
// language; the range is printed on failure so it can be replayed.
TEST_P(LanguageProperties, AnyRangeValueIsSafe)
{
    auto under = GetParam().Make();
    TVeCustomHighlighter *hl = under->Highlighter;
    TLanguageText text(GetParam(), 99);
    for (int round = 0; round < 800; ++round) {
        const TVeRange range = text.Range();
        ASSERT_EQ(hlcheck::CheckAnyRange(*hl, range, text.Line(40)), "") << "round " << round << " range " << range;
    }
}

// After a reset, an empty line must be at end of line straight away, and a further Next must leave
// it there rather than step past the end.
TEST_P(LanguageProperties, EmptyLineHasNoVisibleToken)
{
    auto under = GetParam().Make();
    TVeCustomHighlighter *hl = under->Highlighter;
    hl->ResetRange();
    hl->SetLine(QString(), 0);
    EXPECT_TRUE(hl->GetEol());
    hl->Next(); // past the end it stays there
    EXPECT_TRUE(hl->GetEol());
}

// The lambda turns each TLanguage's Name into the test-name suffix, for example
// LanguageProperties.AnyRangeValueIsSafe/Python.
INSTANTIATE_TEST_SUITE_P(All, LanguageProperties, ::testing::ValuesIn(Languages()),
                         [](const auto &info) { return info.param.Name; });

} // namespace

namespace {

// Each pair is a highlighter class name and the language name its instance must report; the list
// is looked up by class name and an instance is created through it.
TEST(LanguageRegistry, EveryLanguageRegistersItsClass)
{
    const std::pair<const char *, std::string> classes[] = {{TVeCssSyn::StaticClassName, "CascadingStyleSheet"},
                                                            {TVeJScriptSyn::StaticClassName, "JavaScript"},
                                                            {TVeXMLSyn::StaticClassName, "XML"},
                                                            {TVeSQLSyn::StaticClassName, "SQL"},
                                                            {TVePythonSyn::StaticClassName, "Python"},
                                                            {TVePerlSyn::StaticClassName, "Perl"},
                                                            {TVeJavaSyn::StaticClassName, "Java"},
                                                            {TVeRubySyn::StaticClassName, "Ruby"}};
    const TVeHighlighterList &list = GetPlaceableHighlighters();
    for (const auto &[className, language] : classes) {
        const int index = list.IndexOf(className);
        // ASSERT rather than EXPECT, so a missing class ends the test before Items is called with
        // index -1.
        ASSERT_GE(index, 0) << className;
        // Created with a null owner, so the unique_ptr is what frees the instance at the end of
        // each iteration.
        std::unique_ptr<TVeCustomHighlighter> made(list.Items(index).Create(nullptr));
        EXPECT_STREQ(made->ClassName(), className);
        EXPECT_EQ(made->GetLanguageName().toStdString(), language);
    }
}

} // namespace

} // namespace langs_property_test
