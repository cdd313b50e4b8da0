// The JavaScript highlighter: token dumps across states, the keyword table, ranges.

#include "highlight/VeJScriptSyn.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <set>

namespace jscript_test {

namespace {

using namespace std::string_view_literals;

// Short kind names used to label tokens in the JavaScript dumps.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"comment", "ident", "key", "null", "num", "sp", "str", "sym", "unk", "nonres", "event"});

// Start state, line, expected dump and end state for one scan.
struct DumpCase
{
    TVeJScriptRangeState start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVeJScriptRangeState end;
};

void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Visible(hlcheck::Q(c.line)).toStdString(); }

class JScriptDump : public ::testing::TestWithParam<DumpCase>
{
};

// Sets the starting state, dumps the line, then checks the state left for the next line.
TEST_P(JScriptDump, Line)
{
    const DumpCase &c = GetParam();
    TVeJScriptSyn js;
    js.SetRange(c.start);
    EXPECT_EQ(hlcheck::DumpLine(js, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(js.RangeState(), c.end);
}

const DumpCase kDumpCases[] = {
    // words
    {rsJsNormal, u"null Null NULL", u"key(null) sp( ) nonres(Null) sp( ) ident(NULL)", rsJsNormal},
    {rsJsNormal, u"onclick onClick _x9", u"ident(onclick) sp( ) event(onClick) sp( ) ident(_x9)", rsJsNormal},
    {rsJsNormal, u"$x \u00e9t\u00e9", u"unk($) ident(x) sp( ) unk(\u00e9) ident(t) unk(\u00e9)", rsJsNormal},
    {rsJsNormal, u"#@^\\`", u"unk(#) unk(@) unk(^) unk(\\) unk(`)", rsJsNormal},
    // symbols
    {rsJsNormal, u"a==b", u"ident(a) sym(=) sym(=) ident(b)", rsJsNormal},
    {rsJsNormal, u"->&&=||%=*=++--+=-=|&... ..",
     u"sym(->) sym(&&) sym(=) sym(||) sym(%=) sym(*=) sym(++) sym(--) sym(+=) sym(-=) sym(|) sym(&) sym(...) sp( ) "
     u"sym(.) sym(.)",
     rsJsNormal},
    {rsJsNormal, u"/abc/ a/=b", u"sym(/) ident(abc) sym(/) sp( ) ident(a) sym(/=) ident(b)", rsJsNormal},
    // numbers
    {rsJsNormal, u"0x1F 0X1f 12.5 12.5.6 1e5",
     u"num(0x1F) sp( ) num(0X1f) sp( ) num(12.5) sp( ) num(12.5.6) sp( ) "
     u"num(1) ident(e5)",
     rsJsNormal},
    {rsJsNormal, u"1..5 0x 10xA 0xg",
     u"num(1) sym(.) sym(.) num(5) sp( ) num(0) ident(x) sp( ) num(10) ident(xA) "
     u"sp( ) num(0) ident(xg)",
     rsJsNormal},
    // strings
    {rsJsNormal, u"'it\\'s' \"a\"", u"str('it\\'s') sp( ) str(\"a\")", rsJsNormal},
    {rsJsNormal, u"'a\\\\' b'", u"str('a\\\\' b')", rsJsNormal},
    {rsJsNormal, u"\"open", u"str(\"open)", rsJsNormal},
    {rsJsNormal, u"'''x' \"\"\"", u"str('''x') sp( ) str(\"\"\")", rsJsNormal},
    {rsJsNormal, u"''", u"str('')", rsJsNormal},
    {rsJsNormal, u"x ''", u"ident(x) sp( ) str('')", rsJsNormal},
    {rsJsNormal, u"\"", u"str(\")", rsJsNormal},
    // comments
    {rsJsNormal, u"a /* b */ c", u"ident(a) sp( ) comment(/* b */) sp( ) ident(c)", rsJsNormal},
    {rsJsNormal, u"/*/ x", u"comment(/*/ x)", rsJsComment},
    {rsJsNormal, u"/**/x // y", u"comment(/**/) ident(x) sp( ) comment(// y)", rsJsNormal},
    {rsJsComment, u"a */ b", u"comment(a */) sp( ) ident(b)", rsJsNormal},
    {rsJsComment, u"*/", u"comment(*/)", rsJsNormal},
    {rsJsComment, u"", u"", rsJsComment},
    {rsJsComment, u"a\u0000b"sv, u"comment(a\\0b)", rsJsComment},
    // line breaks and NUL inside the text
    {rsJsNormal, u"a\r\nb\rc\nd", u"ident(a) sp(\\r\\n) ident(b) sp(\\r) ident(c) sp(\\n) ident(d)", rsJsNormal},
    {rsJsNormal, u" \u0000\t a\u0000"sv, u"sp( ) sp(\\0) sp(\\t ) ident(a) sp(\\0)", rsJsNormal},
};

// Runs JScriptDump once for each row.
INSTANTIATE_TEST_SUITE_P(Lines, JScriptDump, ::testing::ValuesIn(kDumpCases));

TEST(JScript, KeywordTableClassifiesEveryWordAndNoNearMiss)
{
    // 63 + 20 + 316 = 399, the size the set reaches below. That total shows no word appears in two
    // tables or twice in one.
    EXPECT_EQ(TVeJScriptSyn::ReservedWords().size(), 63u);
    EXPECT_EQ(TVeJScriptSyn::EventNames().size(), 20u);
    EXPECT_EQ(TVeJScriptSyn::NonReservedWords().size(), 316u);
    TVeJScriptSyn js;
    std::set<QString> all;
    // Sets each word alone on a line and expects one token of the given kind covering the whole
    // word.
    const auto check = [&](std::span<const char16_t *const> words, int kind) {
        for (const char16_t *w : words) {
            const QString word = QString::fromUtf16(w);
            all.insert(word);
            js.SetLine(word, 0);
            EXPECT_EQ(js.GetTokenKind(), kind) << word.toStdString();
            EXPECT_EQ(js.GetTokenLen(), word.size());
        }
    };
    check(TVeJScriptSyn::ReservedWords(), TVeJScriptSyn::tkKey);
    check(TVeJScriptSyn::EventNames(), TVeJScriptSyn::tkEvent);
    check(TVeJScriptSyn::NonReservedWords(), TVeJScriptSyn::tkNonReservedKey);
    EXPECT_EQ(all.size(), 399u);
    EXPECT_EQ(QString::fromUtf16(TVeJScriptSyn::ReservedWords().front()), QStringLiteral("abstract"));
    EXPECT_EQ(QString::fromUtf16(TVeJScriptSyn::NonReservedWords().back()), QStringLiteral("zIndex"));
    // Near misses: case changed, a unit more or less.
    for (const QString &word : all) {
        QString flipped = word;
        // Flipping the case of only the first letter turns onClick into onclick, which is not an
        // event; that case already shows up in the dump table.
        flipped[0] = flipped[0].isUpper() ? flipped[0].toLower() : flipped[0].toUpper();
        // Any variant that is empty or already a table word is skipped; all the others must be
        // identifiers.
        for (const QString &miss : {flipped, word + QLatin1Char('_'), word.chopped(1)}) {
            if (miss.isEmpty() || all.count(miss))
                continue;
            js.SetLine(miss, 0);
            EXPECT_EQ(js.GetTokenKind(), TVeJScriptSyn::tkIdentifier) << miss.toStdString();
        }
    }
}

TEST(JScript, Description)
{
    TVeJScriptSyn js;
    EXPECT_EQ(js.GetLanguageName(), QStringLiteral("JavaScript"));
    EXPECT_EQ(js.GetFriendlyLanguageName(), QStringLiteral("JavaScript"));
    EXPECT_EQ(js.GetDefaultFilter(), QStringLiteral("Javascript Files (*.js)|*.js"));
    // The filter still equals its default and so is not stored.
    EXPECT_FALSE(js.IsFilterStored());
    QStringList names;
    for (int i = 0; i < js.GetAttribCount(); ++i)
        names << js.GetAttribute(i)->Name();
    EXPECT_EQ(names, QStringList({"Comment", "Event", "Identifier", "NonreservedKeyword", "Number", "ReservedWord",
                                  "Space", "String", "Symbol"}));
    EXPECT_EQ(js.CommentAttri->Style(), TFontStyles({fsItalic}));
    EXPECT_EQ(js.KeyAttri->Style(), TFontStyles({fsBold}));
    EXPECT_EQ(js.GetSampleSource().split(QStringLiteral("\r\n")).size(), 15);
    // 7 falls back to the normal state, while 0x101 reads back as the comment state.
    js.SetRange(7);
    EXPECT_EQ(js.GetRange(), TVeRange(rsJsNormal));
    js.SetRange(0x101);
    EXPECT_EQ(js.GetRange(), TVeRange(rsJsComment));
}

} // namespace

} // namespace jscript_test
