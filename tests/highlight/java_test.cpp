// The Java highlighter: token dumps across comment states, operators, literals, keywords.

#include "highlight/VeJavaSyn.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <set>

namespace java_test {

namespace {

using namespace std::string_view_literals;

// Short kind names used to label tokens in the Java dumps.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"comment", "doc", "ident", "inv", "key", "null", "num", "sp", "str", "sym", "unk"});

// Start state, line, expected dump and end state for one scan.
struct DumpCase
{
    TVeJavaRangeState start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVeJavaRangeState end;
};

void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Visible(hlcheck::Q(c.line)).toStdString(); }

class JavaDump : public ::testing::TestWithParam<DumpCase>
{
};

// Sets the starting comment state, dumps the line, then checks the state left for the next line.
TEST_P(JavaDump, Line)
{
    const DumpCase &c = GetParam();
    TVeJavaSyn java;
    java.SetRange(c.start);
    EXPECT_EQ(hlcheck::DumpLine(java, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(java.RangeState(), c.end);
}

const DumpCase kDumpCases[] = {
    // comments
    {rsJavaNormal, u"/**", u"doc(/**)", rsJavaDocComment},
    {rsJavaDocComment, u" * @param x */ int", u"doc( * @param x */) sp( ) key(int)", rsJavaNormal},
    {rsJavaNormal, u"/**/x /***/ /*/ y", u"comment(/**/) ident(x) sp( ) doc(/***/) sp( ) comment(/*/ y)",
     rsJavaComment},
    {rsJavaComment, u"", u"", rsJavaComment},
    {rsJavaComment, u"*/", u"comment(*/)", rsJavaNormal},
    {rsJavaComment, u"\r\na */", u"sp(\\r\\n) comment(a */)", rsJavaNormal},
    {rsJavaNormal, u"a // b /* c", u"ident(a) sp( ) comment(// b /* c)", rsJavaNormal},
    // words and invalid characters
    {rsJavaNormal, u"@Override # x", u"inv(@) ident(Override) sp( ) inv(#) sp( ) ident(x)", rsJavaNormal},
    {rsJavaNormal, u"gr\u00f6\u00dfe $a_1 \u00d7\u00f7\\`\u0100\u00bf",
     u"ident(gr\u00f6\u00dfe) sp( ) ident($a_1) sp( ) unk(\u00d7) unk(\u00f7) unk(\\) unk(`) unk(\u0100) unk(\u00bf)",
     rsJavaNormal},
    {rsJavaNormal, u"Class class classes", u"ident(Class) sp( ) key(class) sp( ) ident(classes)", rsJavaNormal},
    // operators
    {rsJavaNormal, u">>>= >>> >>= >> >= ||= <<= && &= ++ -- != %= ^= *= == /=",
     u"sym(>>>=) sp( ) sym(>>>) sp( ) sym(>>=) sp( ) sym(>>) sp( ) sym(>=) sp( ) sym(||) sym(=) sp( ) sym(<<=) sp( ) "
     u"sym(&&) sp( ) sym(&=) sp( ) sym(++) sp( ) sym(--) sp( ) sym(!=) sp( ) sym(%=) sp( ) sym(^=) sp( ) sym(*=) sp( ) "
     u"sym(==) sp( ) sym(/=)",
     rsJavaNormal},
    // numbers
    {rsJavaNormal, u"x-1 2-1 0x1FL 1e-5 1e+5 .5 a.b 1..2",
     u"ident(x) sym(-) num(1) sp( ) num(2-1) sp( ) num(0x1FL) sp( ) num(1e-5) sp( ) num(1e) sym(+) num(5) sp( ) "
     u"num(.5) sp( ) ident(a) sym(.) ident(b) sp( ) num(1) sym(.) num(.2)",
     rsJavaNormal},
    // strings and characters
    {rsJavaNormal, u"'\\'' '\\\\' \"a\\\"b\" 'x", u"str('\\'') sp( ) str('\\\\') sp( ) str(\"a\\\"b\") sp( ) str('x)",
     rsJavaNormal},
    {rsJavaNormal, u"\"\\\\\" x", u"str(\"\\\\\") sp( ) ident(x)", rsJavaNormal},
    {rsJavaNormal, u"\"\"\"x\" \"\" \"end\\", u"str(\"\"\"x\") sp( ) str(\"\") sp( ) str(\"end\\)", rsJavaNormal},
    {rsJavaNormal, u"\"", u"str(\")", rsJavaNormal},
    // line breaks and NUL inside the text
    {rsJavaNormal, u"a\r\nb\u0000c \"x\ry\""sv,
     u"ident(a) sp(\\r\\n) ident(b) sp(\\0) ident(c) sp( ) str(\"x) sp(\\r) "
     u"ident(y) str(\")",
     rsJavaNormal},
};

// Runs JavaDump once for each row.
INSTANTIATE_TEST_SUITE_P(Lines, JavaDump, ::testing::ValuesIn(kDumpCases));

TEST(Java, KeywordsClassifyAndNearMissesDoNot)
{
    const auto keywords = TVeJavaSyn::Keywords();
    // 52 keywords, checked below to be distinct.
    ASSERT_EQ(keywords.size(), 52u);
    std::set<QString> all;
    for (const char16_t *w : keywords)
        all.insert(QString::fromUtf16(w));
    EXPECT_EQ(all.size(), 52u);
    TVeJavaSyn java;
    for (const QString &word : all) {
        // Each keyword alone on a line is one key token covering the whole word.
        java.SetLine(word, 0);
        EXPECT_EQ(java.GetTokenKind(), TVeJavaSyn::tkKey) << word.toStdString();
        EXPECT_EQ(java.GetTokenLen(), word.size());
        for (const QString &miss :
             {word.toUpper(), word + QLatin1Char('$'), word.chopped(1), QStringLiteral("\u00e9") + word}) {
            if (all.count(miss))
                continue;
            java.SetLine(miss, 0);
            EXPECT_EQ(java.GetTokenKind(), TVeJavaSyn::tkIdentifier) << miss.toStdString();
        }
    }
}

TEST(Java, Description)
{
    TVeJavaSyn java;
    EXPECT_EQ(java.GetLanguageName(), QStringLiteral("Java"));
    EXPECT_EQ(java.GetFriendlyLanguageName(), QStringLiteral("Java"));
    EXPECT_EQ(java.GetDefaultFilter(), QStringLiteral("Java Files (*.java)|*.java"));
    QStringList names;
    for (int i = 0; i < java.GetAttribCount(); ++i)
        names << java.GetAttribute(i)->Name();
    // Attributes come back sorted by name; documentation comments default to italic.
    EXPECT_EQ(names, QStringList({"Comment", "Documentation", "Identifier", "InvalidSymbol", "Number", "ReservedWord",
                                  "Space", "String", "Symbol"}));
    EXPECT_EQ(java.DocumentAttri->Style(), TFontStyles({fsItalic}));
    EXPECT_EQ(java.GetSampleSource().split(QStringLiteral("\r\n")).size(), 11);
    // ÿ (0xFF) is part of an identifier, but × (0xD7) is not.
    EXPECT_TRUE(java.IsIdentChar(QChar(0xFF)));
    EXPECT_FALSE(java.IsIdentChar(QChar(0xD7)));
    EXPECT_EQ(java.GetRange(), TVeRange(rsJavaNormal));
    // None of these values is accepted as a range, and each reads back as the normal state.
    for (TVeRange value : {TVeRange(0), TVeRange(4), TVeRange(0x100)}) {
        java.SetRange(value);
        EXPECT_EQ(java.GetRange(), TVeRange(rsJavaNormal)) << value;
    }
}

} // namespace

} // namespace java_test
