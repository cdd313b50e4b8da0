// The Ruby highlighter: token dumps, here-documents over lines, keywords and second keywords.

#include "highlight/VeRubySyn.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"
#include "text/VeEditMiscProcs.h"

#include <gtest/gtest.h>

namespace ruby_test {

namespace {

using namespace std::string_view_literals;

// Short names that DumpLine writes before each token's text, as in key(end) or sp( ). Every
// expected dump in this file is spelled with them.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"comment", "ident", "key", "null", "num", "second", "sp", "str", "sym", "unk"});

// One line scanned by a fresh highlighter: the source, the expected dump, and the range state the
// line must leave for the next line.
struct DumpCase
{
    std::u16string_view line;
    std::u16string_view tokens;
    TVeRubyRangeState end;
};

// Lets gtest name a parameterised case by its source line.
void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Visible(hlcheck::Q(c.line)).toStdString(); }

class RubyDump : public ::testing::TestWithParam<DumpCase>
{
};

TEST_P(RubyDump, Line)
{
    const DumpCase &c = GetParam();
    TVeRubySyn ruby;
    EXPECT_EQ(hlcheck::DumpLine(ruby, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(ruby.RangeState(), c.end);
}

// Worked readings. Keywords match in any case (end, END, End), while Foo stays an identifier. 0x1F
// gives num(0) then ident(x1F). A backslash does not escape a quote. An unclosed 'open ends with
// the line in rsRubyNormal. A here-document opener is <<, an optional -, and a bare or fully
// quoted name, and the rest of its line scans as a string. An unclosed quote, a following space,
// or a missing name leaves << as a plain token.
const DumpCase kDumpCases[] = {
    {u"end END End Foo", u"key(end) sp( ) key(END) sp( ) key(End) sp( ) ident(Foo)", rsRubyNormal},
    {u"a = b + c.d(1, 2); {x}",
     u"ident(a) sp( ) unk(=) sp( ) ident(b) sp( ) unk(+) sp( ) ident(c) unk(.) ident(d) "
     u"sym(() num(1) unk(,) sp( ) num(2) unk()) sym(;) sp( ) sym({) ident(x) unk(})",
     rsRubyNormal},
    {u"1.5e3 1E5 1..5 0x1F", u"num(1.5e3) sp( ) num(1E5) sp( ) num(1) unk(.) unk(.) num(5) sp( ) num(0) ident(x1F)",
     rsRubyNormal},
    {u"x # a \"b", u"ident(x) sp( ) comment(# a \"b)", rsRubyNormal},
    {u"/re/ $x @y \u00e9", u"sym(/) ident(re) sym(/) sp( ) unk($) ident(x) sp( ) unk(@) ident(y) sp( ) unk(\u00e9)",
     rsRubyNormal},
    {u"\"a\\\"b\" 'c'", u"str(\"a\\\") ident(b) str(\" 'c')", rsRubyNormal},
    {u"\"\"\"x\" \"\" \"\"\"", u"str(\"\"\"x\") sp( ) str(\"\") sp( ) str(\"\"\")", rsRubyNormal},
    {u"'open", u"str('open)", rsRubyNormal},
    // here-document openers
    {u"print <<EOS", u"key(print) sp( ) str(<<EOS)", rsRubyHeredoc},
    {u"x = <<-EOS; y", u"ident(x) sp( ) unk(=) sp( ) str(<<-EOS) str(; y)", rsRubyIndentedHeredoc},
    {u"f(<<\"EOS\") + 1", u"ident(f) sym(() str(<<\"EOS) str(\") + 1)", rsRubyHeredoc},
    {u"f(<<-'EOS')", u"ident(f) sym(() str(<<-'EOS) str('))", rsRubyIndentedHeredoc},
    {u"f(<<\"EOS) x", u"ident(f) sym(() unk(<<) str(\"EOS) x)", rsRubyNormal},
    {u"a << b <c <<", u"ident(a) sp( ) sym(<<) sp( ) ident(b) sp( ) sym(<) ident(c) sp( ) sym(<<)", rsRubyNormal},
    {u"<<-", u"sym(<<) unk(-)", rsRubyNormal},
    // line breaks and NUL inside the text
    {u"a\r\nb\u0000c"sv, u"ident(a) sp(\\r\\n) ident(b) sp(\\0) ident(c)", rsRubyNormal},
};

INSTANTIATE_TEST_SUITE_P(Lines, RubyDump, ::testing::ValuesIn(kDumpCases));

// Lines scanned in a row from the reset state.
QStringList Scan(TVeRubySyn &ruby, const QStringList &lines)
{
    QStringList dumps;
    // Resetting first makes each call independent of what an earlier Scan left on the same object.
    // After that, each line's end state feeds the next line.
    ruby.ResetRange();
    for (const QString &line : lines)
        dumps << hlcheck::DumpLine(ruby, line, kKinds);
    return dumps;
}

// A plain <<EOS body ends only on a line holding just the name, matched without case. "  EOS" and
// "EOS " stay strings, "eos" closes the body and is itself shown as a string, and "end" after it
// is code again.
TEST(Ruby, HereDocumentRunsToItsTerminator)
{
    TVeRubySyn ruby;
    EXPECT_EQ(Scan(ruby, {"print <<EOS", "body # not a comment", "", "  EOS", "EOS ", "eos", "end"}),
              QStringList({"key(print) sp( ) str(<<EOS)", "str(body # not a comment)", "", "str(  EOS)", "str(EOS )",
                           "str(eos)", "key(end)"}));
    // With <<- the terminator may follow leading spaces and tabs, so " \tEOS" closes the body.
    EXPECT_EQ(Scan(ruby, {"x = <<-EOS", "\t body", " \tEOS", "y"}),
              QStringList({"ident(x) sp( ) unk(=) sp( ) str(<<-EOS)", "str(\\t body)", "str( \\tEOS)", "ident(y)"}));
    // Indentation is the only slack: "EOS x" has text after the name and stays inside the body.
    EXPECT_EQ(Scan(ruby, {"x = <<-EOS", "EOS x", "EOS"}),
              QStringList({"ident(x) sp( ) unk(=) sp( ) str(<<-EOS)", "str(EOS x)", "str(EOS)"}));
    EXPECT_EQ(ruby.RangeState(), rsRubyNormal);
}

// The range packs the state in the low byte, the name's length in bits 8 to 15, and above them a
// checksum of the name's UTF-16 little-endian units. For "Stop" that is 4u << 8 = 0x400 plus
// CalcFCS over the eight bytes of lower-case "stop".
TEST(Ruby, HereDocumentIdentifierTravelsInTheRange)
{
    TVeRubySyn ruby;
    ruby.ResetRange();
    hlcheck::DumpLine(ruby, QStringLiteral("a <<Stop"), kKinds);
    const TVeRange range = ruby.GetRange();
    const QByteArray units("s\0t\0o\0p\0", 8);
    EXPECT_EQ(range, TVeRange(rsRubyHeredoc) | (4u << 8) | (TVeRange(CalcFCS(units.data(), 8)) << 16));
    TVeRubySyn other;
    // A second object given only that range takes "STOP" as the terminator, so the range alone
    // carries the here-document to the next line.
    other.SetRange(range);
    EXPECT_EQ(hlcheck::DumpLine(other, QStringLiteral("STOP"), kKinds), QStringLiteral("str(STOP)"));
    EXPECT_EQ(other.GetRange(), TVeRange(rsRubyNormal));
    // A foreign state is code, and a state without a here-document carries nothing.
    other.SetRange(0xFFFFFF03);
    EXPECT_EQ(other.GetRange(), TVeRange(rsRubyNormal));
}

// 255 is the most the 8-bit length field holds. A 256-character name is refused, leaving unk(<<)
// and an identifier, while 255 characters open a body that the upper-case name closes.
TEST(Ruby, LongHereDocumentIdentifiers)
{
    TVeRubySyn ruby;
    const QString name255(255, QLatin1Char('a'));
    const QString name256(256, QLatin1Char('a'));
    EXPECT_EQ(Scan(ruby, {"<<" + name256 + " x"}).first(),
              QStringLiteral("unk(<<) ident(%1) sp( ) ident(x)").arg(name256));
    EXPECT_EQ(Scan(ruby, {"<<" + name255, name255.toUpper(), "x"}),
              QStringList({"str(<<" + name255 + ")", "str(" + name255.toUpper() + ")", "ident(x)"}));
}

TEST(Ruby, KeywordsAndSecondKeywords)
{
    const auto words = TVeRubySyn::ReservedWords();
    ASSERT_EQ(words.size(), 43u);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end(), [](const char16_t *a, const char16_t *b) {
        return std::u16string_view(a) < std::u16string_view(b);
    }));
    TVeRubySyn ruby;
    // Each word is found by IsKeyword in upper case and scans as tkKey in both cases. The near
    // misses (word plus '_', word minus its last letter) must be identifiers unless they are
    // keywords or empty.
    for (const char16_t *w : words) {
        const QString word = QString::fromUtf16(w);
        EXPECT_TRUE(ruby.IsKeyword(word.toUpper())) << word.toStdString();
        for (const QString &form : {word, word.toUpper()}) {
            ruby.SetLine(form, 0);
            EXPECT_EQ(ruby.GetTokenKind(), TVeRubySyn::tkKey) << form.toStdString();
        }
        for (const QString &miss : {word + QLatin1Char('_'), word.chopped(1)}) {
            if (ruby.IsKeyword(miss) || miss.isEmpty())
                continue;
            ruby.SetLine(miss, 0);
            EXPECT_EQ(ruby.GetTokenKind(), TVeRubySyn::tkIdentifier) << miss.toStdString();
        }
    }
    int calls = 0;
    int receiver = 0;
    ruby.HookAttrChangeEvent(TNotifyEvent(&receiver, 1, [&](TVePersistent *) { ++calls; }));
    // From a sorted list, which is left as it is.
    TUnicodeStringList given;
    given.SetSorted(true);
    given.Assign(QStringList({"attr_reader", "Attr_Reader2", "puts_x", "a_b", "ab"}));
    ruby.SetSecondKeyWords(given);
    EXPECT_EQ(calls, 1);
    QStringList taken;
    ruby.SecondKeyWords().AssignTo(taken);
    // The stored copy is upper-cased and puts A_B before AB, which is not code-unit order, where
    // '_' (0x5F) follows 'B' (0x42). The given list keeps its own spelling and order.
    EXPECT_EQ(taken, QStringList({"A_B", "AB", "ATTR_READER", "ATTR_READER2", "PUTS_X"}));
    EXPECT_EQ(given.Get(2), QStringLiteral("attr_reader"));
    for (const QString &word : taken)
        EXPECT_TRUE(ruby.IsSecondKeyWord(word.toLower())) << word.toStdString();
    // Second words match in any case; attr is not in the list and keeps its reserved-word kind.
    EXPECT_EQ(hlcheck::DumpLine(ruby, QStringLiteral("attr_reader ATTR_READER attr end"), kKinds),
              QStringLiteral("second(attr_reader) sp( ) second(ATTR_READER) sp( ) key(attr) sp( ) key(end)"));
    EXPECT_TRUE(ruby.IsSecondKeyWord(QStringLiteral("Puts_X")));
    // Whole words only: puts, a prefix of PUTS_X, does not match.
    EXPECT_FALSE(ruby.IsSecondKeyWord(QStringLiteral("puts")));
    // Replacing the list from a QStringList fires another notification and drops the earlier
    // words.
    ruby.SetSecondKeyWords(QStringList{"X"});
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(ruby.IsSecondKeyWord(QStringLiteral("puts_x")));
}

// There are eight attributes in name order, no default Symbol attribute, and a sample of 9
// CRLF-separated lines.
TEST(Ruby, Description)
{
    TVeRubySyn ruby;
    EXPECT_EQ(ruby.GetLanguageName(), QStringLiteral("Ruby"));
    EXPECT_EQ(ruby.GetFriendlyLanguageName(), QStringLiteral("Ruby"));
    EXPECT_EQ(ruby.GetDefaultFilter(), QStringLiteral("Ruby Files (*.rb;*.rbw)|*.rb;*.rbw"));
    QStringList names;
    for (int i = 0; i < ruby.GetAttribCount(); ++i)
        names << ruby.GetAttribute(i)->Name();
    EXPECT_EQ(names, QStringList({"Comment", "Identifier", "Number", "ReservedWord", "SecondReservedWord", "Space",
                                  "String", "Symbol"}));
    EXPECT_EQ(ruby.CommentAttri->Foreground(), clMaroon);
    EXPECT_EQ(ruby.NumberAttri->Foreground(), clGreen);
    EXPECT_EQ(ruby.GetDefaultAttribute(VE_ATTRIB_SYMBOL), nullptr);
    EXPECT_EQ(ruby.GetDefaultAttribute(VE_ATTRIB_KEYWORD), ruby.KeyAttri);
    EXPECT_EQ(ruby.GetSampleSource().split(QStringLiteral("\r\n")).size(), 9);
}

} // namespace

} // namespace ruby_test
