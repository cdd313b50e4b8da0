// The plain and the regular-expression search engines.

#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"
#include "text/VeUnicode.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace search_engines_test {

namespace {

// Runs FindAll on the line, then reads each match's column with GetResult. Columns are 1-based, so
// "ab" in "xabab" gives {2, 4}; a line without a match gives an empty vector.
std::vector<int> Columns(TVeEditSearchCustom &engine, QStringView line)
{
    std::vector<int> result;
    const int count = engine.FindAll(line);
    for (int i = 0; i < count; ++i)
        result.push_back(engine.GetResult(i));
    return result;
}

// A unit is a word break if it is below '0', one of the ASCII punctuation runs 0x3A–0x40,
// 0x5B–0x5E and 0x7B–0x7E, the backtick 0x60, or one of three listed units above 0x7F. Digits,
// letters, '_' (0x5F) and letters outside ASCII such as 0xE9 are all part of a word, so "_ab"
// holds no whole word "ab".
bool NaiveBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x30 || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x5E) || u == 0x60 || (u >= 0x7B && u <= 0x7E)
           || u == 0xA7 || u == 0xB0 || u == 0xB4;
}

// Leftmost matches without overlap, the slow way.
std::vector<int> NaiveFind(const QString &text, const QString &pattern, bool matchCase, bool wholeWord)
{
    // Without match case, text and pattern are both lowered with VeWideLowerCase, so the Kelvin
    // sign in either one meets a plain 'k'.
    const QString t = matchCase ? text : VeWideLowerCase(text);
    const QString p = matchCase ? pattern : VeWideLowerCase(pattern);
    std::vector<int> result;
    const qsizetype m = p.size();
    qsizetype i = 0;
    // Every start position is tried from left to right. After a hit the scan jumps past it, so
    // matches never overlap: "aa" in "aaaa" gives 1 and 3, not 1, 2 and 3.
    while (i + m <= t.size()) {
        bool hit = QStringView(t).mid(i, m) == p;
        // For a whole word, the units on both sides must be breaks, and the line's two ends count
        // as breaks. In "ab.ab1 ab" the "ab" at column 4 fails because '1' follows it, which
        // leaves 1 and 8.
        if (hit && wholeWord)
            hit = (i == 0 || NaiveBreak(t[i - 1])) && (i + m == t.size() || NaiveBreak(t[i + m]));
        if (hit) {
            // The 0-based index becomes the 1-based column that the engines report.
            result.push_back(int(i + 1));
            i += m;
        } else {
            ++i;
        }
    }
    return result;
}

// Each option goes into the set only when asked for, so (false, false) gives the empty default
// set.
TVeSearchOptions Options(bool matchCase, bool wholeWord)
{
    TVeSearchOptions o;
    if (matchCase)
        o.Include(soMatchCase);
    if (wholeWord)
        o.Include(soWholeWord);
    return o;
}

} // namespace

// Two engines, one with the default vector scan and one with SetVectorScan(false), must both agree
// with NaiveFind on every random text, pattern and option mix.
TEST(PlainSearch, AgreesWithNaiveSearchOnRandomTexts)
{
    // Few letters so that matches and near-misses are frequent; case pairs
    // inside and outside ASCII, word breaks of both kinds, the Kelvin sign
    // (lower-cases to k) and the unit after the window at the line's end.
    const char16_t alphabet[] = {u'a', u'b', u'A', u'B', u'k', 0x212A, u' ', u'_', u'(', u'1', 0xE9, 0xC9, 0xB0, 0x3A3};
    // The fixed seed makes each run draw the same rounds, so any failure can be repeated.
    std::mt19937 rng(7);
    auto pick = [&] { return QChar(alphabet[rng() % std::size(alphabet)]); };
    TVeEditSearch engine, tableOnly;
    tableOnly.SetVectorScan(false);
    for (int round = 0; round < 3000; ++round) {
        QString text, pattern;
        // Texts are 0 to 59 units long, so empty lines are covered. Patterns are 1 to 12 units,
        // never empty, because an empty pattern throws.
        const int textLength = int(rng() % 60);
        for (int i = 0; i < textLength; ++i)
            text += pick();
        const int patternLength = 1 + int(rng() % 12);
        for (int i = 0; i < patternLength; ++i)
            pattern += pick();
        // Patterns cut from the text find something more often.
        if (round % 2 && textLength > patternLength)
            pattern = text.mid(int(rng() % (textLength - patternLength)), patternLength);
        // Each round draws one of the four mixes of match case and whole word, and both engines
        // get the same mix.
        const bool matchCase = rng() % 2, wholeWord = rng() % 2;
        engine.SetOptions(Options(matchCase, wholeWord));
        engine.SetPattern(pattern);
        tableOnly.SetOptions(Options(matchCase, wholeWord));
        tableOnly.SetPattern(pattern);
        const std::vector<int> expected = NaiveFind(text, pattern, matchCase, wholeWord);
        // ASSERT ends the test at the first mismatch and prints the inputs, so the failing round
        // is easy to read.
        ASSERT_EQ(Columns(engine, text), expected) << "text '" << text.toStdString() << "' pattern '"
                                                   << pattern.toStdString() << "' case " << matchCase
                                                   << " whole " << wholeWord;
        ASSERT_EQ(Columns(tableOnly, text), expected) << "table scan";
    }
}

TEST(PlainSearch, Cases)
{
    struct Case {
        const char *line;
        const char *pattern;
        bool matchCase;
        bool wholeWord;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {"xabab", "ab", false, false, {2, 4}},
        {"aaaa", "aa", true, false, {1, 3}},
        {"abc", "ab", false, true, {}},
        {"_ab", "ab", false, true, {}},
        {"(ab)", "ab", false, true, {2}},
        {"x ab", "ab", false, true, {3}},
        {"ab.ab1 ab", "ab", false, true, {1, 8}},
        {"aB", "Ab", false, false, {1}},
        {"aB", "Ab", true, false, {}},
        {"a", "ab", false, false, {}},
        {"", "ab", false, false, {}},
    };
    TVeEditSearch engine;
    for (const Case &c : cases) {
        engine.SetOptions(Options(c.matchCase, c.wholeWord));
        engine.SetPattern(QString::fromLatin1(c.pattern));
        EXPECT_EQ(Columns(engine, QString::fromLatin1(c.line)), c.columns) << c.line << " / " << c.pattern;
        // GetLength reports the pattern's length even when the line had no match, as with the
        // empty line.
        EXPECT_EQ(engine.GetLength(0), int(strlen(c.pattern)));
    }
    // Indexes outside the results give 0 and do not fail. The last case found nothing, so both -1
    // and 5 are out of range.
    EXPECT_EQ(engine.GetResult(-1), 0);
    EXPECT_EQ(engine.GetResult(5), 0);
}

TEST(PlainSearch, CounterPatternAndReplace)
{
    TVeEditSearch engine;
    engine.SetPattern(QStringLiteral("ab"));
    // Count adds up across FindAll calls: 2 + 1 = 3.
    EXPECT_EQ(engine.FindAll(u"ab ab"), 2);
    EXPECT_EQ(engine.FindAll(u"ab"), 1);
    EXPECT_EQ(engine.Count(), 3);
    // Setting the pattern resets Count to 0, even when the text is the same.
    engine.SetPattern(QStringLiteral("ab"));
    EXPECT_EQ(engine.Count(), 0);
    EXPECT_EQ(engine.GetPattern(), QStringLiteral("ab"));
    // The case option re-derives the working pattern of the same text.
    engine.SetOptions(TVeSearchOptions(soMatchCase));
    EXPECT_EQ(engine.FindAll(u"AB ab"), 1);
    engine.SetOptions({});
    EXPECT_EQ(engine.FindAll(u"AB ab"), 2);
    // The plain engine returns the template as it is: neither "$0" nor "\n" is expanded.
    EXPECT_EQ(engine.Replace(QStringLiteral("ab"), QStringLiteral("$0\\n")), QStringLiteral("$0\\n"));
}

TEST(PlainSearch, EmptyPatternIsAnError)
{
    TVeEditSearch engine;
    // SetPattern takes the empty pattern without a complaint; the error only comes at FindAll.
    engine.SetPattern(QString());
    try {
        engine.FindAll(u"text");
        FAIL() << "no error";
    } catch (const EVeSearchError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Pattern is empty"));
    }
}

TEST(RegexSearch, MatchesAndCaptureTemplates)
{
    struct Case {
        const char16_t *pattern;
        const char16_t *line;
        const char16_t *tmpl;
        std::vector<int> columns;
        std::vector<int> lengths;
        // Expected text after Replace with the same template for each match, in match order. The
        // templates show that "$10" is group 10 while "${1}0" is group 1 followed by '0'. "$$"
        // gives '$', groups that are missing or not set give nothing, and malformed forms stay
        // literal.
        std::vector<const char16_t *> replaced; // per match
    };
    const Case cases[] = {
        {u"(\\w+)@(\\w+)", u"mail bob@host now", u"$2 at $1", {6}, {8}, {u"host at bob"}},
        {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", u"abcdefghij", u"$10|${1}0|$0", {1}, {10}, {u"j|a0|abcdefghij"}},
        {u"(x)", u"x", u"$$1 \\n\\t\\\\ \\q $ ${z} ${1", {1}, {1}, {u"$1 \n\t\\ \\q $ ${z} ${1"}},
        {u"(x)", u"x", u"[$7][${12}][$1]", {1}, {1}, {u"[][][x]"}},
        {u"(a)|(b)", u"ab", u"1=$1,2=$2", {1, 2}, {1, 1}, {u"1=a,2=", u"1=,2=b"}},
        // Look-behind, \b and anchors see the whole line, and so does the
        // replacement: the captures are those of the match found in the line.
        {u"(?<=x)(a)", u"xa ya", u"<$1>", {2}, {1}, {u"<a>"}},
        {u"\\bab", u"ab cab ab", u"$0", {1, 8}, {2, 2}, {u"ab", u"ab"}},
        {u"^a", u"aaa", u"b", {1}, {1}, {u"b"}},
        {u"a$", u"aaa", u"b", {3}, {1}, {u"b"}},
        {u"(?=(\\d+))\\d", u"a12", u"$1", {2, 3}, {1, 1}, {u"12", u"2"}},
        // Empty matches step on by one.
        {u"x*", u"ab", u"-", {1, 2, 3}, {0, 0, 0}, {u"-", u"-", u"-"}},
        {u"a*", u"baa", u"<$0>", {1, 2, 4}, {0, 2, 0}, {u"<>", u"<aa>", u"<>"}},
    };
    // Match case is on, so only the patterns' own constructs decide case.
    TVeEditRegexSearch engine;
    engine.SetOptions(TVeSearchOptions(soMatchCase));
    for (const Case &c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        engine.SetPattern(pattern);
        const QString line = QString::fromUtf16(c.line);
        // ASSERT on the count keeps the indexing of columns, lengths and replaced in range below.
        ASSERT_EQ(engine.FindAll(line), int(c.columns.size())) << pattern.toStdString();
        for (int i = 0; i < engine.GetResultCount(); ++i) {
            EXPECT_EQ(engine.GetResult(i), c.columns[i]) << pattern.toStdString() << " #" << i;
            EXPECT_EQ(engine.GetLength(i), c.lengths[i]) << pattern.toStdString() << " #" << i;
            // The 1-based column less one is the occurrence's offset in the line.
            const QString occurrence = line.mid(engine.GetResult(i) - 1, engine.GetLength(i));
            // With an index, Replace expands the template from the captures of that match in the
            // whole line, not from a new match on the occurrence alone.
            EXPECT_EQ(engine.Replace(occurrence, QString::fromUtf16(c.tmpl), i), QString::fromUtf16(c.replaced[i]))
                << pattern.toStdString() << " #" << i;
        }
    }
}

TEST(RegexSearch, ReplaceWithoutIndexMatchesTheOccurrenceItself)
{
    TVeEditRegexSearch engine;
    engine.SetPattern(QStringLiteral("(\\d)"));
    // Without an index, Replace matches the pattern afresh in the string it is given and replaces
    // every match: "a1b2" becomes "a<1>b<2>".
    EXPECT_EQ(engine.Replace(QStringLiteral("a1b2"), QStringLiteral("<$1>")), QStringLiteral("a<1>b<2>"));
    // Out of the line's context a look-behind no longer matches.
    engine.SetPattern(QStringLiteral("(?<=x)a"));
    ASSERT_EQ(engine.FindAll(u"xa"), 1);
    EXPECT_EQ(engine.Replace(QStringLiteral("a"), QStringLiteral("b"), 0), QStringLiteral("b"));
    // "a" alone has no 'x' before it, so nothing matches and the string comes back unchanged.
    EXPECT_EQ(engine.Replace(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
}

TEST(RegexSearch, CaseOptionAndNoWholeWord)
{
    TVeEditRegexSearch engine;
    engine.SetPattern(QStringLiteral("ab"));
    // The regex engine ignores whole word: "ab" is still found inside "xAbc", at column 2,
    // caselessly.
    engine.SetOptions(TVeSearchOptions{soWholeWord});
    EXPECT_EQ(Columns(engine, u"xAbc"), std::vector<int>{2});
    engine.SetOptions(TVeSearchOptions{soWholeWord, soMatchCase});
    EXPECT_EQ(Columns(engine, u"xAbc"), std::vector<int>{});
    EXPECT_EQ(Columns(engine, u"xabc"), std::vector<int>{2});
}

TEST(RegexSearch, WordsFollowUnicodeRules)
{
    // A letter of any script is a word character: "int" inside "ţintă" is no
    // word, in either case mode.
    struct Case {
        const char16_t *pattern;
        const char16_t *line;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {u"\\bint\\b", u"\u0163int\u0103 int", {7}},
        {u"\\w+", u"\u0163int\u0103 \u0416\u0443\u043a x", {1, 7, 11}},
        {u"\\Bnt", u"\u00e9nt int", {2, 6}},
        {u"\\b\u00c4rger\\b", u"\u00c4rger \u00e4rgern", {1}},
    };
    TVeEditRegexSearch engine;
    // Every case is run in both case modes and must give the same columns.
    for (const bool matchCase : {true, false}) {
        engine.SetOptions(matchCase ? TVeSearchOptions(soMatchCase) : TVeSearchOptions());
        for (const Case &c : cases) {
            engine.SetPattern(QString::fromUtf16(c.pattern));
            EXPECT_EQ(Columns(engine, c.line), c.columns) << QString::fromUtf16(c.pattern).toStdString() << matchCase;
        }
    }
    // Without case, the word ends the same way.
    engine.SetPattern(QStringLiteral("\\b\u00e4rger\\b"));
    // Caselessly, the lower-case pattern finds the upper-case word at column 1. The \b after it
    // still refuses "ärgern".
    EXPECT_EQ(Columns(engine, u"\u00c4rger \u00e4rgern"), std::vector<int>{1});
}

TEST(RegexSearch, ErrorsAreNotNoMatch)
{
    TVeEditRegexSearch engine;
    engine.SetPattern(QStringLiteral("(ab"));
    try {
        // A pattern that will not compile throws at FindAll with a prefixed message, rather than
        // reporting no match.
        engine.FindAll(u"ab");
        FAIL() << "no error";
    } catch (const EVeSearchError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid regular expression: "))) << e.what();
    }
    // Catastrophic backtracking hits the engine's limit: on the first attempt
    // of a line, and after matches already found in it.
    engine.SetPattern(QStringLiteral("(x+x+)+[yz]"));
    // Forty x's with no y or z at the end drive the nested quantifiers past the match limit, and
    // this is raised as an error.
    EXPECT_THROW(engine.FindAll(QString(40, u'x')), EVeSearchError);
    engine.SetPattern(QStringLiteral("a|(x+x+)+y"));
    // The 'a' matches first, then the next attempt in the same line hits the limit. The error
    // still comes through, and the earlier match does not hide it.
    EXPECT_THROW(engine.FindAll(QStringLiteral("a") + QString(40, u'x')), EVeSearchError);
    try {
        engine.FindAll(QString(40, u'x'));
        FAIL() << "no error";
    } catch (const EVeSearchError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The regular expression exceeded the match limit"));
    }
    // A sound pattern afterwards works again.
    engine.SetPattern(QStringLiteral("x"));
    // After a limit error, the same engine works normally once given a sound pattern.
    EXPECT_EQ(engine.FindAll(u"xx"), 2);
}

TEST(RegexSearch, UnpairedSurrogatesDoNotHideMatches)
{
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // Units by index: a b D800 a b, the pair at 5–6, then DC00 b. The lone high unit sits at 2 and
    // the lone low unit at 7.
    const QString line =
        QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("ab") + pair + QChar(0xDC00) + QStringLiteral("b");
    TVeEditRegexSearch engine;
    engine.SetPattern(QStringLiteral("b(.)a"));
    // '.' takes the lone unit at index 2, so "b(.)a" matches at column 2 with length 3.
    ASSERT_EQ(engine.FindAll(line), 1);
    EXPECT_EQ(engine.GetResult(0), 2);
    EXPECT_EQ(engine.GetLength(0), 3);
    // The capture is taken from the line as it is, the bad unit included.
    EXPECT_EQ(engine.Replace(line.mid(1, 3), QStringLiteral("$1"), 0), QString(QChar(0xD800)));
    engine.SetPattern(QStringLiteral("b"));
    // Each 'b', at indexes 1, 4 and 8, is found; the bad units beside them hide none.
    EXPECT_EQ(Columns(engine, line), (std::vector<int>{2, 5, 9}));

    QString storage;
    // A sound pair is not copied.
    EXPECT_EQ(VeMatchableText(QStringView(pair), storage).utf16(), QStringView(pair).utf16());
    // The fixed view has the same length as the line, with each lone unit replaced by U+FFFD. The
    // columns in it therefore stay the same as in the line, and the sound pair stays as it is.
    const QStringView fixed = VeMatchableText(line, storage);
    ASSERT_EQ(fixed.size(), line.size());
    EXPECT_EQ(fixed[2], QChar(0xFFFD));
    EXPECT_EQ(fixed[7], QChar(0xFFFD));
    EXPECT_EQ(fixed.mid(5, 2), pair);
}

TEST(RegexSearch, LiteralPrefixes)
{
    struct Case {
        const char *pattern;
        bool matchCase;
        const char *prefix;
    };
    // Each row gives a pattern and the literal text that VeRegexLiteralPrefix must return for it.
    // A quantifier on the next character cuts the prefix before that character ("ab*c" gives "a").
    // A top-level '|', an inline option or a quoted run gives an empty prefix. Caseless rows keep
    // a shorter prefix or none at all.
    const Case cases[] = {
        {"foo\\.bar[0-9]+", true, "foo.bar"},
        {"^abc$", true, "abc"},
        {"ab*c", true, "a"},
        {"ab{2}", true, "a"},
        {"ab?", true, "a"},
        {"a\\dz", true, "a"},
        {"x(a|b)", true, "x"},
        {"ab[|]", true, "ab"},
        {"ab(?<n>c)", true, "ab"},
        {"foo|bar", true, ""},
        {"a[]|]b", true, "a"},
        {"(?i)abc", true, ""},
        {"ab(?x)c", true, ""},
        {"\\Qa|b\\E", true, ""},
        {"[ab]c", true, ""},
        {"Cases", false, "Ca"},
        {"KETTLE", false, "KETTLE"},
        {"\xc3\xa9t\xc3\xa9", false, ""},
        {"\xc3\xa9t\xc3\xa9", true, "\xc3\xa9t\xc3\xa9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VeRegexLiteralPrefix(QString::fromUtf8(c.pattern), c.matchCase), QString::fromUtf8(c.prefix))
            << c.pattern;
}

// The engine's columns must equal plain QRegularExpression's matches for every random line, so any
// prefilter on the literal prefix never drops a match.
TEST(RegexSearch, PrefilterNeverLosesAMatch)
{
    // Lines with the case partners that caseless matching knows of (the
    // Kelvin sign, the long s) and the lines' own literal.
    const char16_t alphabet[] = {u'k', u'K', 0x212A, u's', u'S', 0x17F, u'e', u'E', u'.', u' ', u'|'};
    const char16_t *patterns[] = {u"kes", u"KE.s", u"k\\.e", u"e(k|s)", u"ek+", u"^kk", u"s$", u"\\|e"};
    std::mt19937 rng(3);
    TVeEditRegexSearch engine;
    for (const char16_t *p : patterns) {
        for (const bool matchCase : {false, true}) {
            const QString pattern = QString::fromUtf16(p);
            engine.SetOptions(Options(matchCase, false));
            engine.SetPattern(pattern);
            const QRegularExpression plain(pattern, matchCase ? QRegularExpression::NoPatternOption
                                                              : QRegularExpression::CaseInsensitiveOption);
            for (int round = 0; round < 200; ++round) {
                QString line;
                const int length = int(rng() % 12);
                for (int i = 0; i < length; ++i)
                    line += QChar(alphabet[rng() % std::size(alphabet)]);
                std::vector<int> expected;
                // globalMatch walks the matches left to right without overlap, as FindAll does;
                // capturedStart + 1 turns each start into a column.
                for (auto it = plain.globalMatch(line); it.hasNext();)
                    expected.push_back(int(it.next().capturedStart()) + 1);
                ASSERT_EQ(Columns(engine, line), expected) << pattern.toStdString() << " case " << matchCase;
            }
        }
    }
}

} // namespace search_engines_test
