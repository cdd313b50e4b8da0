// The Python highlighter: token dumps across states, numbers, the keyword list, ranges.

#include "highlight/VePythonSyn.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <set>

namespace python_test {

namespace {

using namespace std::string_view_literals;

// Names DumpLine prints for the token kinds; Python adds nonkey, doc, sys, hex, oct, float and err
// for its own kinds.
const hlcheck::TKindName kKinds = hlcheck::KindTable({"comment", "ident", "key", "null", "num", "sp", "str", "sym",
                                                      "nonkey", "doc", "sys", "hex", "oct", "float", "err"});

// A line, the range the scan starts from, the dump it must give and the range left after it.
struct DumpCase
{
    TVeRange start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVeRange end;
};

void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Visible(hlcheck::Q(c.line)).toStdString(); }

class PythonDump : public ::testing::TestWithParam<DumpCase>
{
};

TEST_P(PythonDump, Line)
{
    const DumpCase &c = GetParam();
    TVePythonSyn py;
    // Starting from c.start lets one case test a line that sits inside a string left open by the
    // line above.
    py.SetRange(c.start);
    EXPECT_EQ(hlcheck::DumpLine(py, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(py.GetRange(), c.end);
}

constexpr TVeRange kNormal = rsPyNormal;
constexpr TVeRange kTripleSingle = rsPyTripleSingle;
constexpr TVeRange kTripleDouble = rsPyTripleDouble;
// A continued string keeps its opening quote in bits 8 and up: an apostrophe (0x27) gives
// rsPyContinuedString | 0x2700.
constexpr TVeRange kContinuedApos = rsPyContinuedString | ('\'' << 8);
constexpr TVeRange kContinuedQuot = rsPyContinuedString | ('"' << 8);

// Among the numbers, the L suffix is accepted on hex ("0x1FL") but not on a decimal ("7L"); "08"
// and "018" are errors while "08.5" and "09e1" are floats, so 8 and 9 are refused only in a whole
// number with a leading zero. A quoted string without a trailing backslash ends with its line
// ("'open" leaves kNormal); only a final backslash continues it.
const DumpCase kDumpCases[] = {
    // words
    {kNormal, u"def f(self):", u"key(def) sp( ) ident(f) sym(() nonkey(self) sym()) sym(:)", kNormal},
    {kNormal, u"__init__ __a ___x___ __a__ ____",
     u"sys(__init__) sp( ) ident(__a) sp( ) ident(___x___) sp( ) "
     u"sys(__a__) sp( ) ident(____)",
     kNormal},
    {kNormal, u"none None True true", u"ident(none) sp( ) nonkey(None) sp( ) nonkey(True) sp( ) ident(true)", kNormal},
    {kNormal, u"@decorator $?\u00e9", u"err(@) ident(decorator) sp( ) err($) err(?) err(\u00e9)", kNormal},
    {kNormal, u"a<>b<=c>=d<e>f",
     u"ident(a) sym(<>) ident(b) sym(<=) ident(c) sym(>=) ident(d) sym(<) ident(e) "
     u"sym(>) ident(f)",
     kNormal},
    {kNormal, u"x # c 'no string", u"ident(x) sp( ) comment(# c 'no string)", kNormal},
    // numbers
    {kNormal, u"0x1F 0x1FL 017 08.5 1.5e-3 3j 1E5 .5 0 7L",
     u"hex(0x1F) sp( ) hex(0x1FL) sp( ) oct(017) sp( ) float(08.5) sp( ) float(1.5e-3) sp( ) float(3j) sp( ) "
     u"float(1E5) sp( ) float(.5) sp( ) num(0) sp( ) err(7L)",
     kNormal},
    {kNormal, u"08 018 1e 12abc 1..2 1e+",
     u"err(08) sp( ) err(018) sp( ) err(1e) sp( ) err(12abc) sp( ) err(1..2) "
     u"sp( ) err(1e+)",
     kNormal},
    {kNormal, u"1... . ... x.y", u"num(1) sym(...) sp( ) sym(.) sp( ) sym(...) sp( ) ident(x) sym(.) ident(y)",
     kNormal},
    {kNormal, u"0x.. 0x1.2 017e2 0j 09e1 08..",
     u"err(0x..) sp( ) err(0x1.2) sp( ) float(017e2) sp( ) "
     u"float(0j) sp( ) float(09e1) sp( ) err(08..)",
     kNormal},
    // strings
    {kNormal, u"r'\\d' ur'x' U\"y\" u'z' rb",
     u"str(r'\\d') sp( ) str(ur'x') sp( ) str(U\"y\") sp( ) str(u'z') sp( ) "
     u"ident(rb)",
     kNormal},
    {kNormal, u"'a\\'b' \"c\\\\\" d", u"str('a\\'b') sp( ) str(\"c\\\\\") sp( ) ident(d)", kNormal},
    {kNormal, u"'open", u"str('open)", kNormal},
    {kNormal, u"s = 'abc\\", u"ident(s) sp( ) sym(=) sp( ) str('abc\\)", kContinuedApos},
    {kContinuedApos, u"def' + x", u"str(def') sp( ) sym(+) sp( ) ident(x)", kNormal},
    {kContinuedApos, u"de\"f\\", u"str(de\"f\\)", kContinuedApos},
    {kContinuedQuot, u"a'b", u"str(a'b)", kNormal},
    {kContinuedQuot, u"", u"", kContinuedQuot},
    {kNormal, u"\"\"\" doc", u"doc(\"\"\" doc)", kTripleDouble},
    {kTripleDouble, u"in \\\"\"\" still", u"doc(in \\\"\"\" still)", kTripleDouble},
    {kTripleDouble, u"end \"\"\" x", u"doc(end \"\"\") sp( ) ident(x)", kNormal},
    {kTripleSingle, u"a\"\"\"b''' c", u"doc(a\"\"\"b''') sp( ) ident(c)", kNormal},
    {kNormal, u"'''x''' \"\"\"\"\"\"", u"doc('''x''') sp( ) doc(\"\"\"\"\"\")", kNormal},
    {kNormal, u"''", u"str('')", kNormal},
    {kNormal, u"'''", u"doc(''')", kTripleSingle},
    {kTripleSingle, u"", u"", kTripleSingle},
    // line breaks and NUL inside the text
    {kNormal, u"a\r\nb\u0000c"sv, u"ident(a) sp(\\r\\n) ident(b) sp(\\0) ident(c)", kNormal},
    {kTripleSingle, u"\r\nx"sv, u"sp(\\r\\n) doc(x)", kTripleSingle},
};

// Each row of kDumpCases runs as its own test, Lines/PythonDump.Line/<index>.
INSTANTIATE_TEST_SUITE_P(Lines, PythonDump, ::testing::ValuesIn(kDumpCases));

TEST(Python, ContinuedStringsQuoteTravelsInTheRange)
{
    // Two lines leave continued strings with different quotes; each continuation
    // closes on its own quote whatever the highlighter scanned last.
    TVePythonSyn py;
    py.ResetRange();
    // Leaves a string opened by an apostrophe, then scans a line whose quotation mark must not
    // close it.
    hlcheck::DumpLine(py, QStringLiteral("a = 'x\\"), kKinds);
    const TVeRange apos = py.GetRange();
    hlcheck::DumpLine(py, QStringLiteral("\"y\\"), kKinds); // still inside the apostrophe string
    py.ResetRange();
    hlcheck::DumpLine(py, QStringLiteral("b = \"x\\"), kKinds);
    const TVeRange quot = py.GetRange();
    // The ranges must differ, since the strings left open differ only in the quote that opened
    // them.
    EXPECT_NE(apos, quot);
    py.SetRange(apos);
    // From the apostrophe range, the quotation mark after a is text and b' closes the string; from
    // the quotation-mark range, the string closes right after a.
    EXPECT_EQ(hlcheck::DumpLine(py, QStringLiteral("a\" b' c"), kKinds), QStringLiteral("str(a\" b') sp( ) ident(c)"));
    py.SetRange(quot);
    EXPECT_EQ(hlcheck::DumpLine(py, QStringLiteral("a\" b' c"), kKinds),
              QStringLiteral("str(a\") sp( ) ident(b) str(' c)"));
}

TEST(Python, KeywordListClassifiesEveryWordAndNoNearMiss)
{
    const auto words = TVePythonSyn::GetKeywordIdentifiers();
    // 95 words, 29 of them reserved (tkKey); the rest carry the other kinds the list gives.
    ASSERT_EQ(words.size(), 95u);
    int reserved = 0;
    std::set<QString> all;
    for (const auto &w : words) {
        all.insert(QString::fromUtf16(w.Word));
        reserved += w.Kind == TVePythonSyn::tkKey;
    }
    EXPECT_EQ(reserved, 29);
    // A set of 95 proves the list holds no duplicate word.
    EXPECT_EQ(all.size(), 95u);
    // Checks that the list is ordered by UTF-16 code units, as u16string_view compares them.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end(), [](const auto &a, const auto &b) {
        return std::u16string_view(a.Word) < std::u16string_view(b.Word);
    }));
    TVePythonSyn py;
    for (const auto &w : words) {
        const QString word = QString::fromUtf16(w.Word);
        py.SetLine(word, 0);
        EXPECT_EQ(py.GetTokenKind(), w.Kind) << word.toStdString();
        EXPECT_EQ(py.GetTokenLen(), word.size());
        QString flipped = word;
        // Names starting with an underscore, like "__init__", have their case flipped at index 2,
        // the first letter after "__".
        const int letter = word.startsWith(QLatin1Char('_')) ? 2 : 0;
        flipped[letter] = flipped[letter].isUpper() ? flipped[letter].toLower() : flipped[letter].toUpper();
        // Near misses: flipped case, an added x and the last unit dropped, e.g. "def" gives "Def",
        // "defx" and "de".
        for (const QString &miss : {flipped, word + QLatin1Char('x'), word.chopped(1)}) {
            // Skips misses that are themselves listed words, and empty ones, which chopping a
            // one-letter word would give.
            if (all.count(miss) || miss.isEmpty())
                continue;
            py.SetLine(miss, 0);
            // An identifier, or a system name for "__Future__".
            const int expected = miss.startsWith(QLatin1String("__")) && miss.endsWith(QLatin1String("__"))
                                     ? TVePythonSyn::tkSystemDefined
                                     : TVePythonSyn::tkIdentifier;
            EXPECT_EQ(py.GetTokenKind(), expected) << miss.toStdString();
        }
    }
}

TEST(Python, Description)
{
    TVePythonSyn py;
    EXPECT_EQ(py.GetLanguageName(), QStringLiteral("Python"));
    EXPECT_EQ(py.GetFriendlyLanguageName(), QStringLiteral("Python"));
    EXPECT_EQ(py.GetDefaultFilter(), QStringLiteral("Python Files (*.py)|*.py"));
    QStringList names;
    for (int i = 0; i < py.GetAttribCount(); ++i)
        names << py.GetAttribute(i)->Name();
    EXPECT_EQ(names, QStringList({"Comment", "Documentation", "Float", "Hexadecimal", "Identifier",
                                  "NonreservedKeyword", "Number", "Octal", "ReservedWord", "Space", "String", "Symbol",
                                  "SyntaxError", "SystemFunctionsAndVariables"}));
    EXPECT_EQ(py.DocStringAttri->Foreground(), clTeal);
    EXPECT_EQ(py.NonKeyAttri->Style(), TFontStyles({fsBold}));
    // The generic identifier request gives null, while the symbol request maps to SymbolAttri.
    EXPECT_EQ(py.GetDefaultAttribute(VE_ATTRIB_IDENTIFIER), nullptr);
    EXPECT_EQ(py.GetDefaultAttribute(VE_ATTRIB_SYMBOL), py.SymbolAttri);
    // The sample's CRLF-separated text splits into 6 lines.
    EXPECT_EQ(py.GetSampleSource().split(QStringLiteral("\r\n")).size(), 6);
    // Foreign range values: a state never produced is code, a quote other than an
    // apostrophe is the quotation mark.
    for (TVeRange value : {TVeRange(0), TVeRange(1), TVeRange(6), TVeRange(0xFF)}) {
        py.SetRange(value);
        EXPECT_EQ(py.GetRange(), kNormal) << value;
    }
    // 'x' stored in bits 8 and up reads back as kContinuedQuot, with the quotation mark as its
    // quote.
    py.SetRange(rsPyContinuedString | (TVeRange('x') << 8));
    EXPECT_EQ(py.GetRange(), kContinuedQuot);
    // A triple-quoted state drops the quote byte: rsPyTripleSingle with an apostrophe in bits 8
    // and up reads back as plain kTripleSingle.
    py.SetRange(rsPyTripleSingle | (TVeRange('\'') << 8));
    EXPECT_EQ(py.GetRange(), kTripleSingle);
}

} // namespace

} // namespace python_test
