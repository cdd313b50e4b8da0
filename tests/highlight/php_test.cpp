// The PHP highlighter: token dumps across states, heredocs, keywords, ranges.

#include "highlight/VeHighlighterList.h"
#include "highlight/VePHPSyn.h"
#include "support/HighlighterChecks.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"
#include "text/VeEditMiscProcs.h"
#include "common/Patience.h"
#include "common/ToolRun.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <set>

namespace php_test {

namespace {

const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"comment", "ident", "key", "null", "num", "sp", "str", "sym", "unk", "var"});

using namespace std::string_view_literals;

struct DumpCase
{
    TVePHPRangeState start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVePHPRangeState end;
};

void PrintTo(const DumpCase &c, std::ostream *os) { *os << hlcheck::Describe(hlcheck::Q(c.line)); }

class PhpDump : public ::testing::TestWithParam<DumpCase>
{
};

TEST_P(PhpDump, Line)
{
    const DumpCase &c = GetParam();
    TVePHPSyn php;
    php.SetRange(c.start);
    EXPECT_EQ(hlcheck::DumpLine(php, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(php.RangeState(), c.end);
}

const DumpCase kDumpCases[] = {
    // code, symbols and numbers
    {rsPhpNormal, u"$x = 'it\\'s';", u"var($x) sp( ) sym(=) sp( ) str('it\\'s') sym(;)", rsPhpNormal},
    {rsPhpNormal, u"ECHO Echo_1 eCHo", u"key(ECHO) sp( ) ident(Echo_1) sp( ) key(eCHo)", rsPhpNormal},
    // today's number forms; a minus is an operator (PHP's tokenizer cuts them alike)
    {rsPhpNormal, u"1..5 1.5.2 0x1F 1.5e3 10-2", u"num(1) sym(.) num(.5) sp( ) num(1.5) num(.2) sp( ) num(0x1F) "
                                                 u"sp( ) num(1.5e3) sp( ) num(10) sym(-) num(2)", rsPhpNormal},
    {rsPhpNormal, u"1_000 0o17 0b1_0 .5 1e-3 $a-(1-1)", u"num(1_000) sp( ) num(0o17) sp( ) num(0b1_0) sp( ) num(.5) "
                                                        u"sp( ) num(1e-3) sp( ) var($a) sym(-) sym(() num(1) sym(-) "
                                                        u"num(1) sym())", rsPhpNormal},
    {rsPhpNormal, u"#[Attribute] # c", u"sym(#[) ident(Attribute) sym(]) sp( ) comment(# c)", rsPhpNormal},
    {rsPhpNormal, u"=== !== :: <<= -> => >= >> <= && || ++ -- += %= ^=",
     u"sym(==) sym(=) sp( ) sym(!=) sym(=) sp( ) sym(:) sym(:) sp( ) sym(<<=) sp( ) sym(->) sp( ) sym(=>) sp( ) "
     u"sym(>=) sp( ) sym(>>) sp( ) sym(<=) sp( ) sym(&&) sp( ) sym(||) sp( ) sym(++) sp( ) sym(--) sp( ) sym(+=) "
     u"sp( ) sym(%=) sp( ) sym(^=)", rsPhpNormal},
    {rsPhpNormal, u"<?php ?>", u"sym(<) sym(?) ident(php) sp( ) sym(?) sym(>)", rsPhpNormal},
    {rsPhpNormal, u"$ $_a1 \\`\u00e9", u"var($) sp( ) var($_a1) sp( ) unk(\\) unk(`) unk(\u00e9)", rsPhpNormal},
    {rsPhpNormal, u"a\r\nb\rc\nd", u"ident(a) sp(\\r\\n) ident(b) sp(\\r) ident(c) sp(\\n) ident(d)", rsPhpNormal},
    {rsPhpNormal, u" \u0000\t a\u0000"sv, u"sp( ) sp(\\0) sp(\\t ) ident(a) sp(\\0)", rsPhpNormal},
    // comments
    {rsPhpNormal, u"# note ?>", u"comment(# note ) sym(?) sym(>)", rsPhpNormal},
    {rsPhpNormal, u"a // b /* c", u"ident(a) sp( ) comment(// b /* c)", rsPhpNormal},
    {rsPhpNormal, u"a /* b */ c", u"ident(a) sp( ) comment(/* b */) sp( ) ident(c)", rsPhpNormal},
    {rsPhpNormal, u"/**/x", u"comment(/**/) ident(x)", rsPhpNormal},
    {rsPhpNormal, u"/*/ open", u"comment(/*/ open)", rsPhpComment},
    {rsPhpComment, u"still */ x", u"comment(still */) sp( ) ident(x)", rsPhpNormal},
    {rsPhpComment, u"*/", u"comment(*/)", rsPhpNormal},
    {rsPhpComment, u"", u"", rsPhpComment},
    {rsPhpComment, u"a\u0000b"sv, u"comment(a\\0b)", rsPhpComment},
    // strings
    {rsPhpDoubleQuoted, u"\\\"", u"str(\\\")", rsPhpDoubleQuoted},
    {rsPhpDoubleQuoted, u"\\\\\" x", u"str(\\\\\") sp( ) ident(x)", rsPhpNormal},
    {rsPhpNormal, u"\"Hi $name!\"", u"str(\"Hi ) var($name) str(!\")", rsPhpNormal},
    {rsPhpNormal, u"\"a {$o->p} b\"", u"str(\"a ) var({$o->p}) str( b\")", rsPhpNormal},
    {rsPhpNormal, u"\"${x}y\"", u"str(\") var(${x}) str(y\")", rsPhpNormal},
    {rsPhpNormal, u"\"\\$x $\"", u"str(\"\\$x $\")", rsPhpNormal},
    // one offset or one property belongs to the variable, what follows is text
    {rsPhpNormal, u"\"$a[0]$a['k']$o->p->q\"", u"str(\") var($a[0]) var($a) str(['k']) var($o->p) str(->q\")",
     rsPhpNormal},
    {rsPhpNormal, u"\"$a[$i] $a[x\"", u"str(\") var($a[$i]) str( ) var($a) str([x\")", rsPhpNormal},
    {rsPhpNormal, u"\"$1 $a[k][j] $a[-1] $o?->p\"", u"str(\"$1 ) var($a[k]) str([j] ) var($a[-1]) str( ) var($o?->p) str(\")",
     rsPhpNormal},
    {rsPhpNormal, u"\"{$a['x']}\"", u"str(\") var({$a['x']}) str(\")", rsPhpNormal},
    {rsPhpNormal, u"'$x' 'a", u"str('$x') sp( ) str('a)", rsPhpSingleQuoted},
    {rsPhpNormal, u"echo \"", u"key(echo) sp( ) str(\")", rsPhpDoubleQuoted},
    {rsPhpNormal, u"\"{$a", u"str(\") var({$a)", rsPhpDoubleQuoted},
    {rsPhpDoubleQuoted, u"$v tail\"", u"var($v) str( tail\")", rsPhpNormal},
    {rsPhpDoubleQuoted, u"a\u0000\""sv, u"str(a\\0\")", rsPhpNormal},
    {rsPhpVarExpansion, u"", u"", rsPhpDoubleQuoted},
    {rsPhpVarExpansion, u"x\"", u"str(x\")", rsPhpNormal},
    // heredoc and nowdoc starts: the label ends the line
    {rsPhpNormal, u"$s = <<<EOT", u"var($s) sp( ) sym(=) sp( ) str(<<<EOT)", rsPhpHeredoc},
    {rsPhpNormal, u"<<< x", u"str(<<< x)", rsPhpHeredoc},
    {rsPhpNormal, u"<<<\"ID\"", u"str(<<<\"ID\")", rsPhpHeredoc},
    {rsPhpNormal, u"f(<<<'ID'", u"ident(f) sym(() str(<<<'ID')", rsPhpNowdoc},
    {rsPhpNormal, u"<<<A rest", u"sym(<<) sym(<) ident(A) sp( ) ident(rest)", rsPhpNormal},
    {rsPhpNormal, u"<<<\"ID\";", u"sym(<<) sym(<) str(\"ID\") sym(;)", rsPhpNormal},
    // heredoc text expands variables like "..."; nowdoc text does not
    {rsPhpHeredoc, u"a \"$b\" {$c[1]} ${d} \\$e $1",
     u"str(a \") var($b) str(\" ) var({$c[1]}) str( ) var(${d}) str( \\$e $1)", rsPhpHeredoc},
    {rsPhpHeredoc, u"$a[$k]$a[k] {$a", u"var($a[$k]) var($a[k]) str( ) var({$a)", rsPhpHeredoc},
    {rsPhpNowdoc, u"a $b {$c}", u"str(a $b {$c})", rsPhpNowdoc},
    {rsPhpHeredocVarExpansion, u"", u"", rsPhpHeredoc},
    {rsPhpNormal, u"<<<'ID x", u"sym(<<) sym(<) str('ID x)", rsPhpSingleQuoted},
    {rsPhpNormal, u"<<<1", u"sym(<<) sym(<) num(1)", rsPhpNormal},
};

INSTANTIATE_TEST_SUITE_P(Table, PhpDump, ::testing::ValuesIn(kDumpCases));

QString ScanLines(TVePHPSyn &php, const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << hlcheck::DumpLine(php, line, kKinds);
    return out.join(QStringLiteral(" | "));
}

TEST(Php, HeredocEndsAtItsIdentifierIndentedOrFollowedByPunctuation)
{
    TVePHPSyn php;
    php.ResetRange();
    EXPECT_EQ(ScanLines(php, {"<<<EOT", "text $x ?>", "EOTX;", "EO", "eot;", "EOT;"}),
              QStringLiteral("str(<<<EOT) | str(text ) var($x) str( ?>) | str(EOTX;) | str(EO) | str(eot;) | "
                             "str(EOT) sym(;)"));
    EXPECT_EQ(php.RangeState(), rsPhpNormal);

    // A closing label may be indented and followed by "," or ")".
    php.ResetRange();
    EXPECT_EQ(ScanLines(php, {"f(<<<'ID'", "  a", "  ID, 1);"}),
              QStringLiteral("ident(f) sym(() str(<<<'ID') | str(  a) | str(  ID) sym(,) sp( ) num(1) sym()) sym(;)"));
    EXPECT_EQ(php.RangeState(), rsPhpNormal);

    php.ResetRange();
    EXPECT_EQ(ScanLines(php, {"<<<Abc", "", "ABC", "Abc", "x"}),
              QStringLiteral("str(<<<Abc) |  | str(ABC) | str(Abc) | ident(x)"));
}

TEST(Php, HeredocRangeCarriesLengthAndChecksum)
{
    TVePHPSyn php;
    php.ResetRange();
    hlcheck::DumpLine(php, QStringLiteral("<<<EOT"), kKinds);
    const QString id = QStringLiteral("EOT"); // as written: labels are case-sensitive
    const TVeRange expected =
        rsPhpHeredoc | (TVeRange(3) << 8) | (TVeRange(CalcFCS(id.utf16(), 2 * id.size())) << 16);
    EXPECT_EQ(php.GetRange(), expected);

    // Another highlighter continues from the stored range alone.
    TVePHPSyn other;
    other.SetRange(expected);
    EXPECT_EQ(hlcheck::DumpLine(other, QStringLiteral("EOT;"), kKinds), QStringLiteral("str(EOT) sym(;)"));
    other.SetRange(expected);
    EXPECT_EQ(hlcheck::DumpLine(other, QStringLiteral("EOS;"), kKinds), QStringLiteral("str(EOS;)"));
}

TEST(Php, HeredocIdentifierOver255CharactersIsNoHeredoc)
{
    TVePHPSyn php;
    const QString name256(256, QLatin1Char('a'));
    php.ResetRange();
    EXPECT_EQ(hlcheck::DumpLine(php, QStringLiteral("<<<") + name256, kKinds),
              QStringLiteral("unk(<<<) ident(") + name256 + QLatin1Char(')'));
    EXPECT_EQ(php.RangeState(), rsPhpNormal);

    const QString name255(255, QLatin1Char('a'));
    php.ResetRange();
    hlcheck::DumpLine(php, QStringLiteral("<<<") + name255, kKinds);
    EXPECT_EQ(php.RangeState(), rsPhpHeredoc);
    EXPECT_EQ(hlcheck::DumpLine(php, name255 + QLatin1Char(';'), kKinds),
              QStringLiteral("str(") + name255 + QStringLiteral(") sym(;)"));
}

TEST(Php, KeywordListIsExactAndEveryWordHasABucketOfItsOwn)
{
    const auto &words = TVePHPSyn::Keywords();
    ASSERT_EQ(words.size(), 70u);
    EXPECT_EQ(QString::fromUtf16(words.front()), QStringLiteral("__class__"));
    EXPECT_EQ(QString::fromUtf16(words.back()), QStringLiteral("xor"));
    std::set<QString> all;
    for (const char16_t *w : words)
        all.insert(QString::fromUtf16(w));
    ASSERT_EQ(all.size(), 70u);

    TVePHPSyn php;
    auto kindOf = [&](const QString &word) {
        php.ResetRange();
        php.SetLine(word, 0);
        EXPECT_EQ(php.GetToken(), word);
        return php.GetTokenKind();
    };
    for (const QString &w : all) {
        SCOPED_TRACE(w.toStdString());
        EXPECT_EQ(kindOf(w), TVePHPSyn::tkKey);
        EXPECT_EQ(kindOf(w.toUpper()), TVePHPSyn::tkKey);
        for (const QString &near : {w + QLatin1Char('x'), w.left(w.size() - 1), QLatin1Char('_') + w}) {
            if (!all.count(near.toLower()) && !near.isEmpty() && near != QStringLiteral("_")) {
                EXPECT_EQ(kindOf(near), TVePHPSyn::tkIdentifier) << near.toStdString();
            }
        }
    }
}

TEST(Php, AttributesAndDescription)
{
    TVePHPSyn php;
    QStringList names;
    for (int i = 0; i < php.GetAttribCount(); ++i)
        names << php.GetAttribute(i)->Name();
    EXPECT_EQ(names, (QStringList{"Comment", "Identifier", "Number", "ReservedWord", "Space", "String", "Symbol",
                                  "Variable"}));
    EXPECT_EQ(php.KeyAttri->FriendlyName(), QStringLiteral("Reserved Word"));
    EXPECT_TRUE(php.CommentAttri->Style().Contains(fsItalic));
    EXPECT_TRUE(php.KeyAttri->Style().Contains(fsBold));
    EXPECT_EQ(php.GetDefaultAttribute(VE_ATTRIB_STRING), php.StringAttri);
    EXPECT_EQ(php.GetDefaultAttribute(6), nullptr);
    EXPECT_EQ(php.GetLanguageName(), QStringLiteral("PHP"));
    EXPECT_EQ(php.GetFriendlyLanguageName(), QStringLiteral("PHP"));
    EXPECT_EQ(php.GetExportName(), QStringLiteral("PHP"));
    EXPECT_FALSE(php.IsFilterStored());
    php.SetDefaultFilter(QStringLiteral("*.php;*.php3;*.phtml;*.inc;*.tpl"));
    EXPECT_TRUE(php.IsFilterStored());
    EXPECT_EQ(php.GetSampleSource().split(QStringLiteral("\r\n")).size(), 12);

    // tkUnknown shares the identifier attribute; the end of line has none.
    php.SetLine(QStringLiteral("\\"), 0);
    EXPECT_EQ(php.GetTokenKind(), TVePHPSyn::tkUnknown);
    EXPECT_EQ(php.GetTokenAttribute(), php.IdentifierAttri);
    php.Next();
    EXPECT_TRUE(php.GetEol());
    EXPECT_EQ(php.GetTokenAttribute(), nullptr);
}

TEST(Php, ClassIsRegisteredOnce)
{
    TVeHighlighterList &list = GetPlaceableHighlighters();
    const int index = list.IndexOf("TVePHPSyn");
    ASSERT_GE(index, 0);
    const int count = list.Count();
    RegisterPlaceableHighlighter(list.Items(index));
    EXPECT_EQ(list.Count(), count);
    std::unique_ptr<TVeCustomHighlighter> made(list.Items(index).Create(nullptr));
    EXPECT_NE(dynamic_cast<TVePHPSyn *>(made.get()), nullptr);
}

TEST(Php, RangeValues)
{
    TVePHPSyn php;
    php.SetRange(rsPhpComment | (TVeRange(0xABCD) << 16));
    EXPECT_EQ(php.GetRange(), TVeRange(rsPhpComment)); // length and checksum only in a heredoc
    php.SetRange(0x77);
    EXPECT_EQ(php.GetRange(), TVeRange(rsPhpNormal));
    php.SetRange(rsPhpSingleQuoted);
    php.ResetRange();
    EXPECT_EQ(php.GetRange(), TVeRange(0));
}

} // namespace

namespace {

// php-cli's arguments that print each token of its input as a line: the
// token's name (CHAR for a single character) and its text in hex.
QStringList PhpTokensArguments()
{
    return {QStringLiteral("-r"),
            QStringLiteral("foreach (token_get_all(stream_get_contents(STDIN)) as $t) echo is_array($t) ? "
                           "token_name($t[0]) : 'CHAR', ' ', bin2hex(is_array($t) ? $t[1] : $t), \"\\n\";")};
}

// Runs of the line's double-quoted string as PHP's tokenizer reads it: "str"
// for the quotes and the text (T_ENCAPSED_AND_WHITESPACE), "var" for every
// token of an expansion; empty when php-cli cannot be run.
std::string PhpStringRuns(const QString &line)
{
    const TToolRun php = RunToolToEnd(QStringLiteral("php"), PhpTokensArguments(), ("<?php " + line + ";").toUtf8());
    if (!php.Ended || php.ExitCode != 0)
        return {};
    std::string runs, kind;
    for (const QByteArray &row : php.Output.split('\n')) {
        const QList<QByteArray> parts = row.split(' ');
        if (parts.size() != 2 || parts[0] == "T_OPEN_TAG")
            continue;
        const QByteArray text = QByteArray::fromHex(parts[1]);
        if (text == ";")
            break;
        const bool isText = text == "\"" || parts[0] == "T_ENCAPSED_AND_WHITESPACE" ||
                            parts[0] == "T_CONSTANT_ENCAPSED_STRING"; // a string without expansions
        const std::string next = isText ? "str" : "var";
        if (next != kind)
            runs += (runs.empty() ? "" : ") ") + next + "(";
        runs += text.toStdString();
        kind = next;
    }
    return runs + ")";
}

// The same runs as the highlighter colours them.
std::string HighlighterStringRuns(const QString &line)
{
    TVePHPSyn php;
    php.SetLine(line, 0);
    std::string runs, kind;
    for (; !php.GetEol(); php.Next()) {
        const std::string next = php.GetTokenKind() == TVePHPSyn::tkVariable ? "var" : "str";
        if (next != kind)
            runs += (runs.empty() ? "" : ") ") + next + "(";
        runs += php.GetToken().toStdString();
        kind = next;
    }
    return runs + ")";
}

} // namespace

// Variables inside double-quoted strings are coloured where PHP's own
// tokenizer (php-cli, run as a black box) finds them: "$1" is text, an offset
// ([name], [$name], [number]) or a property belongs to the variable, once.
TEST(Php, StringExpansionsAsPhpReadsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        GTEST_SKIP() << "php-cli is not installed: the strings are not compared with PHP's tokenizer";
    for (const char16_t *line : {u"\"$1 and $12x\"", u"\"$a[$k] $a[k] $a[0] $a[-1] $a[0x1F] $a[k1_]\"",
                                 u"\"$a[k][j] $o->p->q $o?->p $a->1\"", u"\"$\u00e4[x] ${a} {$b[1]} \\$c $ d\"",
                                 u"\"$a$b[$c]->d\""}) {
        const QString text = QString::fromUtf16(line);
        const std::string expected = PhpStringRuns(text);
        ASSERT_NE(expected, ")") << "php-cli gave no tokens";
        EXPECT_EQ(HighlighterStringRuns(text), expected);
    }
}

namespace {

// One class per unit of the source as PHP's tokenizer reads it: 's' for string
// text (quotes, heredoc and nowdoc starts, text and end labels), 'v' for a
// variable in code and every token of an expansion inside a string, 'c' for
// the rest; line breaks stay. Empty when php-cli cannot be run. ASCII only.
std::string PhpClasses(const std::string &source)
{
    const std::string prefix = "<?php\n";
    const TToolRun php = RunToolToEnd(QStringLiteral("php"), PhpTokensArguments(), QByteArray::fromStdString(prefix + source));
    if (!php.Ended || php.ExitCode != 0)
        return {};
    std::string classes;
    bool inString = false;
    for (const QByteArray &row : php.Output.split('\n')) {
        const QList<QByteArray> parts = row.split(' ');
        if (parts.size() != 2)
            continue;
        const QByteArray &name = parts[0];
        const QByteArray text = QByteArray::fromHex(parts[1]);
        char cls = 'c';
        if (name == "T_START_HEREDOC" || name == "T_END_HEREDOC" || name == "T_ENCAPSED_AND_WHITESPACE" ||
            (!inString && name == "T_CONSTANT_ENCAPSED_STRING") || text == "\"") {
            cls = 's';
            if (name == "T_START_HEREDOC" || name == "T_END_HEREDOC" || (name == "CHAR" && text == "\""))
                inString = !inString;
        } else if (inString || name == "T_VARIABLE") {
            cls = 'v';
        }
        classes.append(std::size_t(text.size()), cls);
    }
    if (classes.size() != prefix.size() + source.size())
        return {};
    classes.erase(0, prefix.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        if (source[i] == '\n')
            classes[i] = '\n';
    return classes;
}

// The line's classes as the highlighter colours it from the range it starts in.
std::string HighlighterClasses(TVePHPSyn &php, const QString &line)
{
    std::string classes;
    for (php.SetLine(line, 0); !php.GetEol(); php.Next()) {
        const int kind = php.GetTokenKind();
        const char cls = kind == TVePHPSyn::tkString ? 's' : kind == TVePHPSyn::tkVariable ? 'v' : 'c';
        classes.append(std::size_t(php.GetToken().size()), cls);
    }
    return classes;
}

} // namespace

// Heredocs expand variables like double-quoted strings, nowdocs do not, and
// the label ends them where PHP's tokenizer (php-cli, a black box) ends them:
// at a line's start, indented or not, before anything but a name character,
// in the case it was written in. Every line coloured again on its own from
// the range kept after the line above (as the editor does after an edit in
// the middle) comes out the same and ends in the same range.
TEST(Php, HeredocsAsPhpReadsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        GTEST_SKIP() << "php-cli is not installed: heredocs are not compared with PHP's tokenizer";
    const char *sources[] = {
        "f(<<<EOT\n  a $b[$k] $b[k] {$c->d} ${e} \\$f $1 \"$g\"\n eot\n  EOTX\n\n  EOT, 1);\n$h = 'x';",
        "$s = <<<'EOT'\n$a {$b} ${c} \\$d\nEOT;\n$d = \"$e\";",
        "$s = <<<\"X\"\n$a->b->c $a?->b $a[0][1] {$a['k']}\n\\{$a} \\\\{$b}\n\tX\n. \"$y\";",
        "$s = <<<A rest;\n$b = <<<B\nB;\n$c = <<< C\n$x\n    C;",
        "$s = [<<<EOT\n$a\nEOT, <<<'EOT'\n$a\nEOT];\n/* <<<EOT */ $z;",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        const std::string expected = PhpClasses(source);
        ASSERT_FALSE(expected.empty()) << "php-cli gave no tokens";
        const QStringList lines = QString::fromLatin1(source).split(QLatin1Char('\n'));
        std::vector<std::string> expectedLines;
        for (std::size_t from = 0;;) {
            const std::size_t nl = expected.find('\n', from);
            expectedLines.push_back(expected.substr(from, nl == std::string::npos ? nl : nl - from));
            if (nl == std::string::npos)
                break;
            from = nl + 1;
        }
        ASSERT_EQ(expectedLines.size(), std::size_t(lines.size()));
        TVePHPSyn php;
        php.ResetRange();
        std::vector<TVeRange> ranges{php.GetRange()};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(HighlighterClasses(php, lines[i]), expectedLines[size_t(i)]) << "line " << i;
            ranges.push_back(php.GetRange());
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            TVePHPSyn again;
            again.SetRange(ranges[size_t(i)]);
            EXPECT_EQ(HighlighterClasses(again, lines[i]), expectedLines[size_t(i)]) << "again, line " << i;
            EXPECT_EQ(again.GetRange(), ranges[size_t(i) + 1]) << "again, line " << i;
        }
    }
}

} // namespace php_test
