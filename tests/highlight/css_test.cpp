// The CSS highlighter: token dumps across states, the property list, ranges.

#include "highlight/VeCssSyn.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

namespace css_test {

namespace {

using namespace std::string_view_literals;

// Names the token kinds the way the expected dumps spell them, for example prop(color) or
// undef(colour) in the cases below.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"comment", "prop", "key", "null", "sp", "str", "sym", "text", "undef", "val", "color", "num"});

// One line scanned from the range state start. tokens is the expected dump, written as kind(text)
// pairs separated by spaces, with tabs, line breaks and NULs escaped as \t, \r\n and \0. end is
// the state the line must leave behind.
struct DumpCase
{
    TVeCssRangeState start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVeCssRangeState end;
};

// Google Test finds this overload through the argument's namespace and uses it to name a failing
// case. It prints the line through Visible, so a tab or a NUL in it can still be read.
void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Visible(hlcheck::Q(c.line)).toStdString(); }

class CssDump : public ::testing::TestWithParam<DumpCase>
{
};

// Checks both the tokens and the range state left afterwards, because the next line of a document
// starts from that state.
TEST_P(CssDump, Line)
{
    const DumpCase &c = GetParam();
    TVeCssSyn css;
    css.SetRange(c.start);
    EXPECT_EQ(hlcheck::DumpLine(css, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(css.RangeState(), c.end);
}

const DumpCase kDumpCases[] = {
    // selectors and blocks
    {rsCssSelector, u"h1 { color: #f00; }",
     u"key(h1 ) sym({) sp( ) prop(color) sym(:) sp( ) color(#f00) sym(;) sp( ) sym(})", rsCssSelector},
    {rsCssSelector, u"p { colour: red }", u"key(p ) sym({) sp( ) undef(colour) sym(:) sp( ) val(red ) sym(})",
     rsCssSelector},
    {rsCssSelector, u"a { font-family: Tahoma, Arial }",
     u"key(a ) sym({) sp( ) prop(font-family) sym(:) sp( ) val(Tahoma) sym(,) sp( ) val(Arial ) sym(})", rsCssSelector},
    {rsCssSelector, u"div.x #id:hover, a>b{", u"key(div.x #id:hover, a>b) sym({)", rsCssBlockStart},
    {rsCssSelector, u"color:red", u"key(color:red)", rsCssSelector},
    {rsCssSelector, u"a\t{", u"key(a) sp(\\t) sym({)", rsCssBlockStart},
    // properties, values, numbers
    {rsCssBlockStart, u"margin: -2px", u"prop(margin) sym(:) sp( ) num(-2) val(px)", rsCssBlockStart},
    {rsCssBlockStart, u"-moz-x: 1.5.2", u"undef(-moz-x) sym(:) sp( ) num(1.5.2)", rsCssValue},
    {rsCssBlockStart, u"COLOR:Red;Width", u"prop(COLOR) sym(:) val(Red) sym(;) prop(Width)", rsCssPropertyStart},
    {rsCssBlockStart, u"color(x) z-index2", u"prop(color(x)) sp( ) undef(z-index2)", rsCssBlockStart},
    {rsCssValue, u"1..2 .5", u"num(1) num(..2) sp( ) num(.5)", rsCssValue},
    {rsCssValue, u"\"Times New\" 'x'", u"str(\"Times New\") sp( ) val('x')", rsCssBlockStart},
    {rsCssValue, u"\"open", u"str(\"open)", rsCssValue},
    {rsCssValue, u"#12zz", u"color(#12) val(zz)", rsCssBlockStart},
    {rsCssPropertyStart, u"a/b", u"undef(a/b)", rsCssPropertyStart},
    {rsCssBlockStart, u"/ }", u"sym(/) sp( ) sym(})", rsCssSelector},
    // comments
    {rsCssSelector, u"/* a", u"comment(/* a)", rsCssComment},
    {rsCssComment, u"b */ p {", u"comment(b */) key( p ) sym({)", rsCssBlockStart},
    {rsCssBlockStart, u"color/**/: x", u"prop(color/**/) sym(:) sp( ) val(x)", rsCssBlockStart},
    {rsCssValue, u"/*/ x */y", u"comment(/*/ x */) val(y)", rsCssBlockStart},
    {rsCssComment, u"", u"", rsCssComment},
    {rsCssComment, u"*/", u"comment(*/)", rsCssSelector},
    {rsCssSelector, u"/*", u"comment(/*)", rsCssComment},
    // line breaks and NUL inside the text
    {rsCssBlockStart, u"a\r\nb\rc\nd", u"undef(a) sp(\\r\\n) undef(b) sp(\\r) undef(c) sp(\\n) undef(d)",
     rsCssBlockStart},
    {rsCssSelector, u"a\u0000b"sv, u"key(a) sp(\\0) key(b)", rsCssSelector},
    {rsCssComment, u"a\u0000b"sv, u"comment(a\\0b)", rsCssComment},
    {rsCssBlockStart, u" \u0000 x"sv, u"sp( ) sp(\\0) sp( ) undef(x)", rsCssBlockStart},
};

INSTANTIATE_TEST_SUITE_P(Lines, CssDump, ::testing::ValuesIn(kDumpCases));

// There are 122 names, running from azimuth to z-index. Each must classify as a property both as
// written and upper-cased, so matching ignores case. Its near misses must classify as undefined,
// so matching is exact and never by prefix.
TEST(Css, PropertyListClassifiesEveryNameAndNoNearMiss)
{
    TVeCssSyn css;
    const QStringList names = TVeCssSyn::PropertyNames().split(QStringLiteral(", "));
    ASSERT_EQ(names.size(), 122);
    EXPECT_EQ(names.first(), QStringLiteral("azimuth"));
    EXPECT_EQ(names.last(), QStringLiteral("z-index"));
    // Resets to rsCssBlockStart before every word, since each scan can move the state. It also
    // requires the whole word to be one token, so the kind returned is never that of a prefix.
    const auto kindOf = [&css](const QString &word) {
        css.SetRange(rsCssBlockStart);
        css.SetLine(word, 0);
        EXPECT_EQ(css.GetTokenLen(), word.size()) << word.toStdString();
        return css.GetTokenKind();
    };
    for (const QString &name : names) {
        EXPECT_EQ(kindOf(name), TVeCssSyn::tkProperty) << name.toStdString();
        EXPECT_EQ(kindOf(name.toUpper()), TVeCssSyn::tkProperty) << name.toStdString();
        // For "color", the near misses are "colorx", "colo" and "_color".
        for (const QString &miss : {name + QLatin1Char('x'), name.chopped(1), QLatin1Char('_') + name})
            EXPECT_EQ(kindOf(miss), TVeCssSyn::tkUndefProperty) << miss.toStdString();
    }
}

TEST(Css, CommentKeepsTheStateToResumeInTheRange)
{
    // A comment opened in a value, continued over lines: the state after it comes
    // from the range, not from what the highlighter scanned last.
    TVeCssSyn css;
    css.SetRange(rsCssPropertyStart);
    // The comment is opened while in rsCssPropertyStart, and CommentResumeState then reports that
    // state.
    css.SetLine(QStringLiteral("/* note"), 0);
    css.NextToEol();
    const TVeRange inComment = css.GetRange();
    EXPECT_EQ(css.CommentResumeState(), rsCssPropertyStart);

    TVeCssSyn other;
    other.SetRange(rsCssValue);
    other.SetLine(QStringLiteral("/* x"), 0); // leaves a different resume state behind
    other.NextToEol();
    other.SetRange(inComment);
    EXPECT_EQ(hlcheck::DumpLine(other, QStringLiteral("*/ color"), kKinds),
              QStringLiteral("comment(*/) sp( ) prop(color)"));

    // Outside comments the range is the state alone, so equal states compare equal.
    css.SetLine(QStringLiteral("end */"), 1);
    css.NextToEol();
    EXPECT_EQ(css.GetRange(), TVeRange(rsCssPropertyStart));
}

TEST(Css, ForeignRangeValuesFallBackToTheSelectorState)
{
    TVeCssSyn css;
    // Each of these values ends in the selector state, either directly or as the state a comment
    // resumes in.
    for (TVeRange value : {TVeRange(1), TVeRange(6), TVeRange(0xF0), TVeRange(0x10), ~TVeRange(0)}) {
        css.SetRange(value);
        EXPECT_EQ(css.RangeState() == rsCssComment ? css.CommentResumeState() : css.RangeState(), rsCssSelector)
            << value;
    }
    css.SetRange(0x10); // a comment resuming in the comment state itself is not possible
    // The value 0x10 is not kept as set: GetRange then returns 0x30.
    EXPECT_EQ(css.GetRange(), TVeRange(0x30));
}

// The attribute names come back sorted. Only the keyword slot has a default attribute. '-' is an
// identifier character, so "font-family" is scanned as one word, while '.' is not.
TEST(Css, Description)
{
    TVeCssSyn css;
    EXPECT_EQ(css.GetLanguageName(), QStringLiteral("CascadingStyleSheet"));
    EXPECT_EQ(css.GetFriendlyLanguageName(), QStringLiteral("Cascading Style Sheet"));
    EXPECT_EQ(css.GetDefaultFilter(), QStringLiteral("Cascading Stylesheets (*.css)|*.css"));
    EXPECT_FALSE(css.IsFilterStored());
    css.SetDefaultFilter(QStringLiteral("*.css"));
    // IsFilterStored turns true only once SetDefaultFilter has been called.
    EXPECT_TRUE(css.IsFilterStored());
    QStringList names;
    for (int i = 0; i < css.GetAttribCount(); ++i)
        names << css.GetAttribute(i)->Name();
    EXPECT_EQ(names, QStringList({"ColorValue", "Comment", "Number", "Property", "ReservedWord", "Space", "String",
                                  "Symbol", "Text", "UndefinedProperty", "Value"}));
    EXPECT_EQ(css.KeyAttri->Foreground(), RGBColor(0x80, 0x00, 0xFF));
    EXPECT_EQ(css.ValueAttri->Foreground(), RGBColor(0x00, 0x80, 0xFF));
    EXPECT_EQ(css.GetDefaultAttribute(VE_ATTRIB_KEYWORD), css.KeyAttri);
    EXPECT_EQ(css.GetDefaultAttribute(VE_ATTRIB_IDENTIFIER), nullptr);
    EXPECT_EQ(css.GetDefaultAttribute(VE_ATTRIB_SYMBOL), nullptr);
    EXPECT_TRUE(css.IsIdentChar(QLatin1Char('-')));
    EXPECT_FALSE(css.IsIdentChar(QLatin1Char('.')));
}

} // namespace

} // namespace css_test
