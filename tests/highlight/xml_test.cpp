// The XML highlighter: token dumps across states, ranges, description.

#include "highlight/VeXMLSyn.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

namespace xml_test {

namespace {

using namespace std::string_view_literals;

// Position i in this list names token kind i, because KindTable indexes it by GetTokenKind, so the
// order must follow the highlighter's kind values; a kind past the end dumps as ?k.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"aposval",   "aposref", "attr",    "cdata",     "comment",   "elem",   "ref",  "eq",
                        "null",      "pi",      "quotval", "quotref",   "sp",        "sym",    "text", "nsaposval",
                        "nsaposref", "nsattr",  "nseq",    "nsquotval", "nsquotref", "doctype"});

// One row of the dump table: the state set before the line, the line, its expected dump and the
// state the scan must end in.
struct DumpCase
{
    TVeXMLRangeState start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVeXMLRangeState end;
};

// Lets gtest name a failing parameter by its line, with control characters escaped so the test
// output stays on one line.
void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Visible(hlcheck::Q(c.line)).toStdString(); }

class XmlDump : public ::testing::TestWithParam<DumpCase>
{
};

// Each case gets a fresh highlighter, so nothing from an earlier case can leak into its start
// state.
TEST_P(XmlDump, Line)
{
    const DumpCase &c = GetParam();
    TVeXMLSyn xml;
    xml.SetRange(c.start);
    // The dump only starts from c.start if SetLine keeps the range just set, so this check covers
    // that too.
    EXPECT_EQ(hlcheck::DumpLine(xml, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    // DumpLine stops at GetEol, so this is the state handed on to the next line.
    EXPECT_EQ(xml.RangeState(), c.end);
}

// Rows whose construct is left open pass on their end state, and a later row starting from it
// checks the continuation: "<a b=\"open" ends in rsXmlQuotValue and "still\" c" picks up there.
// Lowercase "<!doctype html>" is scanned as an element with an attribute, not as a DOCTYPE.
const DumpCase kDumpCases[] = {
    // elements and attributes
    {rsXmlText, u"<a href='x'>", u"sym(<) elem(a) sp( ) attr(href) eq(=') aposval(x) sym(') sym(>)", rsXmlText},
    {rsXmlText, u"<x xmlns:p='u'>", u"sym(<) elem(x) sp( ) nsattr(xmlns:p) nseq(=') nsaposval(u) sym(') sym(>)",
     rsXmlText},
    {rsXmlText, u"<br/>", u"sym(<) elem(br) sym(/) sym(>)", rsXmlText},
    {rsXmlText, u"</p:t\u00e9>", u"sym(</) elem(p:t\u00e9) sym(>)", rsXmlText},
    {rsXmlText, u"<a b = \"1 2\" c=\"\">",
     u"sym(<) elem(a) sp( ) attr(b) sp( ) eq(= \") quotval(1 2) sym(\") sp( ) attr(c) eq(=\") sym(\") sym(>)",
     rsXmlText},
    {rsXmlText, u"<a b=\"x&amp;y&#9;\">",
     u"sym(<) elem(a) sp( ) attr(b) eq(=\") quotval(x) quotref(&amp;) quotval(y) quotref(&#9;) sym(\") sym(>)",
     rsXmlText},
    {rsXmlText, u"<a xmlns='&q;'", u"sym(<) elem(a) sp( ) nsattr(xmlns) nseq(=') nsaposref(&q;) sym(')",
     rsXmlAttribute},
    {rsXmlText, u"<a b=\"open", u"sym(<) elem(a) sp( ) attr(b) eq(=\") quotval(open)", rsXmlQuotValue},
    {rsXmlQuotValue, u"still\" c", u"quotval(still) sym(\") sp( ) attr(c)", rsXmlEqual},
    {rsXmlText, u"<a b c", u"sym(<) elem(a) sp( ) attr(b) sp( ) eq(c)", rsXmlEqual},
    {rsXmlText, u"<a  \tb>", u"sym(<) elem(a) sp(  ) sp(\\t) attr(b) sym(>)", rsXmlText},
    // text and references
    {rsXmlText, u"a &amp; b", u"text(a ) ref(&amp;) text( b)", rsXmlText},
    {rsXmlText, u"&lt;x&gt", u"ref(&lt;) text(x) ref(&gt)", rsXmlText},
    {rsXmlText, u"a > b", u"text(a > b)", rsXmlText},
    {rsXmlText, u"\tx", u"sp(\\t) text(x)", rsXmlText},
    // comments, instructions, sections, declarations
    {rsXmlText, u"<!-- a -- b -->c", u"sym(<!--) comment( a -- b ) sym(-->) text(c)", rsXmlText},
    {rsXmlText, u"<!-- open", u"sym(<!--) comment( open)", rsXmlComment},
    {rsXmlComment, u"", u"", rsXmlComment},
    {rsXmlComment, u"-->", u"sym(-->)", rsXmlText},
    {rsXmlComment, u"a\u0000b --> x"sv, u"comment(a\\0b ) sym(-->) text( x)", rsXmlText},
    {rsXmlText, u"<?xml version=\"1.0\"?>x", u"pi(<?) pi(xml version=\"1.0\"?>) text(x)", rsXmlText},
    {rsXmlText, u"<?a > b", u"pi(<?) pi(a > b)", rsXmlProcessingInstruction},
    {rsXmlProcessingInstruction, u"?>", u"pi(?>)", rsXmlText},
    {rsXmlText, u"<![CDATA[ <a> ]]>", u"cdata(<![CDATA[) cdata( <a> ]]>)", rsXmlText},
    {rsXmlCData, u"x ]> y", u"cdata(x ]>) text( y)", rsXmlText},
    {rsXmlText, u"<!DOCTYPE root [", u"doctype(<!DOCTYPE) doctype( root [)", rsXmlDocTypeSubset},
    {rsXmlDocTypeSubset, u"<!ENTITY a 'b'>", u"doctype(<!ENTITY a 'b'>)", rsXmlDocTypeSubset},
    {rsXmlDocTypeSubset, u"]>", u"doctype(]) doctype(>)", rsXmlText},
    {rsXmlText, u"<!DOCTYPE a [<!x>] x>", u"doctype(<!DOCTYPE) doctype( a [<!x>]) doctype( x>)", rsXmlText},
    {rsXmlText, u"<!doctype html>", u"sym(<!) elem(doctype) sp( ) attr(html) sym(>)", rsXmlText},
    {rsXmlText, u"<!DOCTYPE", u"doctype(<!DOCTYPE)", rsXmlDocType},
    // line breaks and NUL inside the text
    {rsXmlText, u"a\r\nb\u0000c"sv, u"text(a) sp(\\r\\n) text(b) sp(\\0) text(c)", rsXmlText},
    {rsXmlElementName, u"\u0000"sv, u"sp(\\0)", rsXmlElementName},
};

// Turns each table row into its own test instance.
INSTANTIATE_TEST_SUITE_P(Lines, XmlDump, ::testing::ValuesIn(kDumpCases));

// Scans three lines on one highlighter with no SetRange between them, so only the state the
// scanner carries links them.
TEST(Xml, CommentOverThreeLinesKeepsItsState)
{
    TVeXMLSyn xml;
    // Starts from the text state, so the first line must open the comment itself.
    xml.ResetRange();
    const QStringList lines = {"<!-- one", "two", "three -->"};
    QStringList dumps;
    QList<TVeXMLRangeState> states;
    for (const QString &line : lines) {
        dumps << hlcheck::DumpLine(xml, line, kKinds);
        states << xml.RangeState();
    }
    EXPECT_EQ(dumps, QStringList({"sym(<!--) comment( one)", "comment(two)", "comment(three ) sym(-->)"}));
    EXPECT_EQ(states, QList<TVeXMLRangeState>({rsXmlComment, rsXmlComment, rsXmlText}));
}

TEST(Xml, Description)
{
    TVeXMLSyn xml;
    EXPECT_EQ(xml.GetLanguageName(), QStringLiteral("XML"));
    EXPECT_EQ(xml.GetFriendlyLanguageName(), QStringLiteral("XML"));
    EXPECT_EQ(xml.GetDefaultFilter(),
              QStringLiteral("XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd"));
    QStringList names;
    for (int i = 0; i < xml.GetAttribCount(); ++i)
        names << xml.GetAttribute(i)->Name();
    // Attribute names are expected in this exact order, from index 0 to GetAttribCount() - 1.
    EXPECT_EQ(names, QStringList({"AttributeName", "AttributeValue", "CDATA-Section", "Comment", "DOCTYPE-Section",
                                  "ElementName", "EntityReference", "NamespaceAttributeName", "NamespaceAttributeValue",
                                  "ProcessingInstruction", "Symbol", "Text", "Whitespace"}));
    EXPECT_EQ(xml.CommentAttri->Background(), clSilver);
    EXPECT_EQ(xml.CommentAttri->Style(), TFontStyles({fsBold, fsItalic}));
    // Keyword colouring falls back to the element attribute, and no attribute stands in for
    // strings.
    EXPECT_EQ(xml.GetDefaultAttribute(VE_ATTRIB_KEYWORD), xml.ElementAttri);
    EXPECT_EQ(xml.GetDefaultAttribute(VE_ATTRIB_STRING), nullptr);
    // The sample source uses CRLF line breaks; splitting there gives the seven lines expected,
    // with the CDATA section on the sixth.
    const QStringList sample = xml.GetSampleSource().split(QStringLiteral("\r\n"));
    ASSERT_EQ(sample.size(), 7);
    EXPECT_EQ(sample[5], QStringLiteral("  <![CDATA[ **CDATA section** ]]>"));
    // An unknown state read back as GetRange gives the text state, so SetRange never leaves the
    // scanner in a state it lacks.
    xml.SetRange(0x113); // the low byte, 19: no such state
    EXPECT_EQ(xml.GetRange(), TVeRange(rsXmlText));
    // Only the low byte chooses the state: the bits above it in 0x104 are dropped and the value
    // reads back as the comment state.
    xml.SetRange(0x104);
    EXPECT_EQ(xml.GetRange(), TVeRange(rsXmlComment));
}

} // namespace

} // namespace xml_test
