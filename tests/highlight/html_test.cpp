// The HTML highlighter: token dumps across states, tag names, entities, ranges.

#include "highlight/VeHTMLSyn.h"
#include "support/HighlighterChecks.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <set>

namespace html_test {

namespace {

using namespace std::string_view_literals;

// Short kind names that DumpLine prints in front of each token, as in sym(<); the dump strings
// below are written with them.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"amp", "comment", "ident", "key", "null", "sp", "sym", "text", "undef", "value"});

// One line scan: the range state to start in, the line, the expected dump, and the state the
// highlighter must be left in.
struct DumpCase
{
    TVeHTMLRangeState start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVeHTMLRangeState end;
};

// Lets gtest show the scanned line in a readable form when a case fails.
void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Describe(hlcheck::Q(c.line)); }

class HtmlDump : public ::testing::TestWithParam<DumpCase>
{
};

TEST_P(HtmlDump, Line)
{
    const DumpCase &c = GetParam();
    TVeHTMLSyn html;
    // Every case starts from its own range, so the table also checks the state carried from one
    // line to the next.
    html.SetRange(c.start);
    EXPECT_EQ(hlcheck::DumpLine(html, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(html.RangeState(), c.end);
}

// Some cases worth noting. Known closing tags such as /p are keys, while /br and BR/ are
// undefined. A line ending right after = leaves rsHtmlValue. An open quoted value carries its
// quote state to the next line. Numeric references without a semicolon stay text. Inside a comment
// a lone > does not end it, but --> does.
const DumpCase kDumpCases[] = {
    // tags
    {rsHtmlText, u"<BR/>", u"sym(<) undef(BR/) sym(>)", rsHtmlText},
    {rsHtmlText, u"<a href=x.htm title='t'>",
     u"sym(<) key(a) sp( ) ident(href) sym(=) value(x.htm) sp( ) ident(title) sym(=) value('t') sym(>)", rsHtmlText},
    {rsHtmlText, u"<p class=\"a b\">t</p>",
     u"sym(<) key(p) sp( ) ident(class) sym(=) value(\"a b\") sym(>) text(t) sym(<) key(/p) sym(>)", rsHtmlText},
    {rsHtmlText, u"<!DOCTYPE html></br>", u"sym(<) key(!DOCTYPE) sp( ) ident(html) sym(>) sym(<) undef(/br) sym(>)",
     rsHtmlText},
    {rsHtmlText, u"< a><>", u"sym(<) sp( ) key(a) sym(>) sym(<) sym(>)", rsHtmlText},
    {rsHtmlText, u"<a b'c=d e=x\"y>", u"sym(<) key(a) sp( ) ident(b'c) sym(=) value(d) sp( ) ident(e) sym(=) "
                                      u"value(x\"y) sym(>)", rsHtmlText},
    {rsHtmlText, u"<a \"q\" =>", u"sym(<) key(a) sp( ) ident(\"q) ident(\") sp( ) sym(=) sym(>)", rsHtmlText},
    {rsHtmlText, u"<&x>", u"sym(<) text(&) text(x>)", rsHtmlText},
    {rsHtmlText, u"<div\r\nid\t=\u0000"sv, u"sym(<) key(div) sp(\\r\\n) ident(id) sp(\\t) sym(=) sp(\\0)",
     rsHtmlValue},
    // quoted values across lines
    {rsHtmlText, u"<input value=\"any", u"sym(<) key(input) sp( ) ident(value) sym(=) value(\"any)",
     rsHtmlDoubleQuoted},
    {rsHtmlDoubleQuoted, u"  value\">", u"value(  value\") sym(>)", rsHtmlText},
    {rsHtmlDoubleQuoted, u"", u"", rsHtmlDoubleQuoted},
    {rsHtmlSingleQuoted, u"x' y", u"value(x') sp( ) ident(y)", rsHtmlTag},
    {rsHtmlTag, u"b='", u"ident(b) sym(=) value(')", rsHtmlSingleQuoted},
    // text and references
    {rsHtmlText, u"a &amp; b", u"text(a ) amp(&amp;) text( b)", rsHtmlText},
    {rsHtmlText, u"&AMP;&amq;", u"amp(&AMP;) text(&amq;)", rsHtmlText},
    {rsHtmlText, u"&copy; 2001", u"amp(&copy;) text( 2001)", rsHtmlText},
    {rsHtmlText, u"&#169;&#xA9;&#;", u"amp(&#169;) amp(&#xA9;) amp(&#;)", rsHtmlText},
    {rsHtmlText, u"x&#169y &#x;", u"text(x&#169) text(y &#) text(x;)", rsHtmlText},
    {rsHtmlText, u"&Sigma;&sigmaf;&thetasym", u"amp(&Sigma;) amp(&sigmaf;) text(&thetasym)", rsHtmlText},
    {rsHtmlText, u"a\tb\u0000c  d"sv, u"text(a) sp(\\t) text(b) sp(\\0) text(c  d)", rsHtmlText},
    {rsHtmlEntity, u"&amp;", u"text(&) text(amp;)", rsHtmlText},
    // comments
    {rsHtmlText, u"<!-->", u"comment(<!--) comment(>)", rsHtmlText},
    {rsHtmlText, u"x<!-- a -- b", u"text(x) comment(<!--) comment( a -- b)", rsHtmlComment},
    {rsHtmlComment, u"> still", u"comment(> still)", rsHtmlComment},
    {rsHtmlComment, u"a -->c", u"comment(a -->) text(c)", rsHtmlText},
    {rsHtmlComment, u"", u"", rsHtmlComment},
};

// Runs HtmlDump once for each row of kDumpCases.
INSTANTIATE_TEST_SUITE_P(Table, HtmlDump, ::testing::ValuesIn(kDumpCases));

TEST(Html, TagNameListIsExactAndMatchesInAnyCase)
{
    const auto &names = TVeHTMLSyn::TagNames();
    // The tag list must hold exactly 202 entries, and the set below proves that none of them is
    // repeated.
    ASSERT_EQ(names.size(), 202u);
    EXPECT_EQ(QString::fromUtf16(names.front()), QStringLiteral("!doctype"));
    EXPECT_EQ(QString::fromUtf16(names.back()), QStringLiteral("xmp"));
    std::set<QString> all;
    for (const char16_t *n : names)
        all.insert(QString::fromUtf16(n));
    ASSERT_EQ(all.size(), 202u);

    TVeHTMLSyn html;
    // The range is reset for each name so an unfinished tag cannot carry over. Next steps past the
    // < token, leaving the name as the current token.
    auto kindOf = [&](const QString &name) {
        html.ResetRange();
        html.SetLine(QLatin1Char('<') + name, 0);
        html.Next();
        EXPECT_EQ(html.GetToken(), name);
        return html.GetTokenKind();
    };
    for (const QString &n : all) {
        SCOPED_TRACE(n.toStdString());
        EXPECT_EQ(kindOf(n), TVeHTMLSyn::tkKey);
        EXPECT_EQ(kindOf(n.toUpper()), TVeHTMLSyn::tkKey);
        // Variants are built by appending x, dropping the last unit or putting / in front. Any
        // variant that is not itself in the list must scan as an undefined key.
        for (const QString &near : {n + QLatin1Char('x'), n.left(n.size() - 1), QLatin1Char('/') + n}) {
            if (!near.isEmpty() && !all.count(near)) {
                EXPECT_EQ(kindOf(near), TVeHTMLSyn::tkUndefKey) << near.toStdString();
            }
        }
    }
}

TEST(Html, EntityListIsExactAndMatchesByLowerCaseForm)
{
    const auto &entities = TVeHTMLSyn::Entities();
    ASSERT_EQ(entities.size(), 249u);
    EXPECT_EQ(QString::fromUtf16(entities.front()), QStringLiteral("&Alpha;"));
    EXPECT_EQ(QString::fromUtf16(entities.back()), QStringLiteral("&circ;"));
    TVeHTMLSyn html;
    for (const char16_t *e : entities) {
        const QString name = QString::fromUtf16(e);
        SCOPED_TRACE(name.toStdString());
        // Original, lower and upper spellings all scan as one amp token followed by text(x). An
        // entity missing its semicolon is plain text.
        for (const QString &written : {name, name.toLower(), name.toUpper()}) {
            html.ResetRange();
            EXPECT_EQ(hlcheck::DumpLine(html, written + QLatin1Char('x'), kKinds),
                      QStringLiteral("amp(%1) text(x)").arg(written));
        }
        const QString unterminated = name.left(name.size() - 1);
        html.ResetRange();
        EXPECT_EQ(hlcheck::DumpLine(html, unterminated, kKinds), QStringLiteral("text(%1)").arg(unterminated));
    }
}

TEST(Html, AttributesRangesAndDescription)
{
    TVeHTMLSyn html;
    QStringList names;
    for (int i = 0; i < html.GetAttribCount(); ++i)
        names << html.GetAttribute(i)->Name();
    // Attributes come back sorted by name.
    EXPECT_EQ(names, (QStringList{"Comment", "EscapeAmpersand", "Identifier", "ReservedWord", "Space", "Symbol",
                                  "Text", "UnknownWord", "Value"}));
    EXPECT_EQ(html.AndAttri->Foreground(), clLime);
    EXPECT_EQ(html.KeyAttri->Foreground(), TColor(16711808));
    EXPECT_EQ(html.UndefKeyAttri->Foreground(), clRed);
    EXPECT_EQ(html.ValueAttri->Foreground(), TColor(16744448));
    // HTML registers no string attribute, so that default lookup returns nullptr.
    EXPECT_EQ(html.GetDefaultAttribute(VE_ATTRIB_STRING), nullptr);
    EXPECT_EQ(html.GetDefaultAttribute(VE_ATTRIB_KEYWORD), html.KeyAttri);
    EXPECT_EQ(html.GetLanguageName(), QStringLiteral("HTML"));
    EXPECT_EQ(html.GetExportName(), QStringLiteral("HTML"));
    EXPECT_EQ(html.GetDefaultFilter(), QStringLiteral("HTML Documents (*.htm;*.html)|*.htm;*.html"));

    html.SetRange(5);
    EXPECT_EQ(html.GetRange(), TVeRange(rsHtmlText)); // never produced: text
    // The extra 0x100 bit is ignored and the value state survives. ResetRange brings the range
    // back to text.
    html.SetRange(0x100 | rsHtmlValue);
    EXPECT_EQ(html.GetRange(), TVeRange(rsHtmlValue));
    html.ResetRange();
    EXPECT_EQ(html.GetRange(), TVeRange(rsHtmlText));
}

TEST(Html, SampleSourceScansAcrossLines)
{
    TVeHTMLSyn html;
    const QStringList lines = html.GetSampleSource().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 11);
    html.ResetRange();
    QStringList dumps;
    for (const QString &line : lines)
        dumps << hlcheck::DumpLine(html, line, kKinds);
    EXPECT_EQ(dumps[5], QStringLiteral("text(    ) sym(<) key(input) sp( ) ident(name) sym(=) value(\"user\") sp( ) "
                                       "ident(value) sym(=) value('any)"));
    EXPECT_EQ(dumps[6], QStringLiteral("value(      value') sym(>)"));
    EXPECT_EQ(dumps[8], QStringLiteral("text(  ) sym(<) undef(invalid) sym(>) text(Sample HTML code ) amp(&copy;) "
                                       "text( 2001) sym(<) undef(/invalid) sym(>)"));
}

} // namespace

} // namespace html_test
