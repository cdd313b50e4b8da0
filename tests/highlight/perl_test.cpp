// The Perl highlighter: token dumps, variables and operators, the keyword table.

#include "highlight/VePerlSyn.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <set>

namespace perl_test {

namespace {

using namespace std::string_view_literals;

// Names DumpLine prints for the token kinds; each expected dump below is written as name(text)
// pairs in these names, with a space between tokens.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"comment", "ident", "key", "null", "num", "op", "pragma", "sp", "str", "sym", "unk", "var"});

// One line of Perl and the dump its scan must give, token by token.
struct DumpCase
{
    std::u16string_view line;
    std::u16string_view tokens;
};

// Lets gtest show a failing parameter as its line, passed through hlcheck::Visible, rather than as
// raw bytes.
void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Visible(hlcheck::Q(c.line)).toStdString(); }

class PerlDump : public ::testing::TestWithParam<DumpCase>
{
};

// Scans each line in a fresh highlighter; the range must still be 0 afterwards, even after an
// unclosed string such as "\"open", because no case leaves any state for the next line.
TEST_P(PerlDump, Line)
{
    const DumpCase &c = GetParam();
    TVePerlSyn perl;
    EXPECT_EQ(hlcheck::DumpLine(perl, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(perl.GetRange(), TVeRange(0));
}

// Some cases pin choices in the scanner: "$10" reads as var($1) then num(0), so a digit variable
// takes one digit; "$," splits into ident($) and sym(,); a lone "x" at the line end, as in "xor x"
// or "x\r", is a symbol rather than a word; a spaced " . " comes out as num(.) while ".=" and
// "..." are symbols.
const DumpCase kDumpCases[] = {
    // variables and words
    {u"$_ $0 $@ $^W @ARGV $$", u"var($_) sp( ) var($0) sp( ) var($@) sp( ) var($^W) sp( ) var(@ARGV) sp( ) var($$)"},
    {u"$foo @foo %foo $ENV $env", u"ident($foo) sp( ) ident(@foo) sp( ) ident(%foo) sp( ) var($ENV) sp( ) "
                                  u"ident($env)"},
    {u"$10 $#list $, $^Q", u"var($1) num(0) sp( ) var($#) ident(list) sp( ) ident($) sym(,) sp( ) ident($) sym(^) "
                           u"ident(Q)"},
    {u"$^", u"var($^)"},
    {u"% x $a$b", u"ident(%) sp( ) ident(x) sp( ) ident($a$b)"},
    {u"$a x= 2; xor x", u"ident($a) sp( ) sym(x=) sp( ) num(2) sym(;) sp( ) op(xor) sp( ) sym(x)"},
    {u"$h %= 3 %", u"ident($h) sp( ) sym(%=) sp( ) num(3) sp( ) sym(%)"},
    {u"use strict; my $x = shift eq 'a'", u"key(use) sp( ) pragma(strict) sym(;) sp( ) key(my) sp( ) ident($x) "
                                          u"sp( ) sym(=) sp( ) key(shift) sp( ) op(eq) sp( ) str('a')"},
    // operators
    {u"<=> **= =~ !~ && &&= ||= |= <<= >>= -> :: ^= /=",
     u"sym(<=>) sp( ) sym(**=) sp( ) sym(=~) sp( ) sym(!~) sp( ) sym(&&) sp( ) sym(&&=) sp( ) sym(||=) sp( ) sym(|=) "
     u"sp( ) sym(<<=) sp( ) sym(>>=) sp( ) sym(->) sp( ) sym(::) sp( ) sym(^=) sp( ) sym(/=)"},
    {u"/a/ \\@x", u"sym(/) ident(a) sym(/) sp( ) sym(\\) ident(@x)"},
    // numbers and the full stop
    {u"1..10 0xFF 1_000 12ab 1-2 10-e 1.5", u"num(1) sym(..) num(10) sp( ) num(0xFF) sp( ) num(1_000) sp( ) "
                                            u"num(12ab) sp( ) num(1) sym(-) num(2) sp( ) num(10-e) sp( ) num(1.5)"},
    {u"$a . $b $a.$b $a.b .= ...", u"ident($a) sp( ) num(.) sp( ) ident($b) sp( ) ident($a) num(.) ident($b) sp( ) "
                                   u"ident($a) sym(.) ident(b) sp( ) sym(.=) sp( ) sym(...)"},
    // strings and comments
    {u"\"a\\\"b\" \"c\\\\\" d", u"str(\"a\\\"b\") sp( ) str(\"c\\\\\") sp( ) ident(d)"},
    {u"'a\\'b' c", u"str('a\\') ident(b) str(' c)"},
    {u"\"# no\" # yes \"", u"str(\"# no\") sp( ) comment(# yes \")"},
    {u"\"\"\"x\" \"open", u"str(\"\"\"x\") sp( ) str(\"open)"},
    {u"\"\"", u"str(\"\")"},
    {u"`ls` \u00e9", u"unk(`) ident(ls) unk(`) sp( ) unk(\u00e9)"},
    // line breaks and NUL inside the text
    {u"a\r\nb\u0000c"sv, u"ident(a) sp(\\r\\n) ident(b) sp(\\0) ident(c)"},
    {u"x\r"sv, u"sym(x) sp(\\r)"},
};

// Each row of kDumpCases runs as its own test, Lines/PerlDump.Line/<index>.
INSTANTIATE_TEST_SUITE_P(Lines, PerlDump, ::testing::ValuesIn(kDumpCases));

TEST(Perl, KeywordTableClassifiesEveryWordAndNoNearMiss)
{
    EXPECT_EQ(TVePerlSyn::ReservedWords().size(), 208u);
    EXPECT_EQ(TVePerlSyn::NamedOperators().size(), 11u);
    EXPECT_EQ(TVePerlSyn::Pragmas().size(), 9u);
    EXPECT_EQ(TVePerlSyn::PredefinedVariables().size(), 54u);
    TVePerlSyn perl;
    std::set<QString> all;
    const auto kindOf = [&perl](const QString &word) {
        perl.SetLine(word + QLatin1Char(' '), 0); // not at the line end, where "x" and "%" are operators
        // The word must come out as one token in full, not as a prefix followed by more tokens.
        EXPECT_EQ(perl.GetTokenLen(), word.size()) << word.toStdString();
        return perl.GetTokenKind();
    };
    // Records every listed word in all and expects the scanner to give it the list's kind.
    const auto check = [&](std::span<const char16_t *const> words, int kind) {
        for (const char16_t *w : words) {
            const QString word = QString::fromUtf16(w);
            all.insert(word);
            EXPECT_EQ(kindOf(word), kind) << word.toStdString();
        }
    };
    check(TVePerlSyn::ReservedWords(), TVePerlSyn::tkKey);
    check(TVePerlSyn::NamedOperators(), TVePerlSyn::tkOperator);
    check(TVePerlSyn::Pragmas(), TVePerlSyn::tkPragma);
    check(TVePerlSyn::PredefinedVariables(), TVePerlSyn::tkVariable);
    // 208 + 11 + 9 + 54 = 282, so a set of 282 words proves no word sits in two lists or twice in
    // one.
    EXPECT_EQ(all.size(), 282u);
    EXPECT_EQ(QString::fromUtf16(TVePerlSyn::PredefinedVariables().back()), QStringLiteral("@INC"));
    for (const QString &word : all) {
        QString flipped = word;
        // Skips a leading sigil so the case flip lands on a letter: "$ENV" becomes "$eNV", while
        // "my" becomes "My".
        const int letter =
            word.startsWith(QLatin1Char('$')) || word.startsWith(QLatin1Char('@')) || word.startsWith(QLatin1Char('%'))
                ? 1
                : 0;
        flipped[letter] = flipped[letter].isUpper() ? flipped[letter].toLower() : flipped[letter].toUpper();
        // Three near misses per word: flipped case, a trailing underscore and the last unit
        // dropped, e.g. "shift" gives "Shift", "shift_" and "shif".
        for (const QString &miss : {flipped, word + QLatin1Char('_'), word.chopped(1)}) {
            // A miss of under two units, like "$" from "$_", or one that is itself a listed word
            // is not checked.
            if (miss.size() < 2 || all.count(miss))
                continue;
            // Every other near miss must read as a plain identifier, so the keyword match is exact
            // and case-sensitive.
            EXPECT_EQ(kindOf(miss), TVePerlSyn::tkIdentifier) << miss.toStdString();
        }
    }
}

TEST(Perl, Description)
{
    TVePerlSyn perl;
    EXPECT_EQ(perl.GetLanguageName(), QStringLiteral("Perl"));
    EXPECT_EQ(perl.GetFriendlyLanguageName(), QStringLiteral("Perl"));
    EXPECT_EQ(perl.GetDefaultFilter(), QStringLiteral("Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi"));
    QStringList names;
    for (int i = 0; i < perl.GetAttribCount(); ++i)
        names << perl.GetAttribute(i)->Name();
    EXPECT_EQ(names, QStringList({"Comment", "Identifier", "IllegalChar", "Number", "Operator", "Pragma",
                                  "ReservedWord", "Space", "String", "Symbol", "Variable"}));
    EXPECT_EQ(perl.VariableAttri->Style(), TFontStyles({fsBold}));
    // A request for the generic string attribute returns the highlighter's own StringAttri.
    EXPECT_EQ(perl.GetDefaultAttribute(VE_ATTRIB_STRING), perl.StringAttri);
    // $ and % count as identifier characters while # does not.
    EXPECT_TRUE(perl.IsIdentChar(QLatin1Char('$')));
    EXPECT_TRUE(perl.IsIdentChar(QLatin1Char('%')));
    EXPECT_FALSE(perl.IsIdentChar(QLatin1Char('#')));
    // The sample uses CRLF line ends; splitting on them gives 10 lines, the first of them a "#!"
    // line.
    const QStringList sample = perl.GetSampleSource().split(QStringLiteral("\r\n"));
    EXPECT_EQ(sample.size(), 10);
    EXPECT_TRUE(sample.first().startsWith(QLatin1String("#!")));
    // Even an arbitrary value such as 12345 is dropped by SetRange.
    perl.SetRange(12345); // no state between lines
    EXPECT_EQ(perl.GetRange(), TVeRange(0));
}

} // namespace

} // namespace perl_test
