/*
 * Tests for the PHP scanner. A table of snippets is each parsed with _PhpParse and compared with a
 * text dump of the page, built by Dump, which walks the page and class members through DumpList
 * and names each item with Caption. Further tests check that a parse given an old page takes over
 * its Expanded flags and scroll offsets, that lists and parameter and include text behave as
 * expected, and that input of any shape still returns a page.
 */
#include "insight/PhpParser.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

namespace php_parser_test {

namespace {

// The text starts with the item's kind, found by trying each known type in turn, so the expected
// dumps show what sort of item the scanner made.
QString Caption(const TPhp *item)
{
    // " extends Parent" appears only when Extends is non-empty, so a class with only an implements
    // clause shows just its name.
    if (auto *c = dynamic_cast<const TPhpClass *>(item))
        return "class " + c->Name + (c->Extends.isEmpty() ? QString() : " extends " + c->Extends);
    if (auto *f = dynamic_cast<const TPhpFunction *>(item)) {
        // Each parameter as name=default, so that the split is visible.
        QStringList params;
        for (int i = 0; i < f->Parameters.GetCount(); ++i) {
            const TPhpParameter *p = f->Parameters.Get(i);
            // A default is joined to its name with "=" and no blanks, and parameters are joined
            // with "; ". Commas inside a default, as in "$o=array('k' => 1, ...)", therefore
            // cannot be mistaken for the split between parameters.
            params << (p->Default.isEmpty() ? p->Name : p->Name + "=" + p->Default);
        }
        return "function " + f->Name + "(" + params.join("; ") + ")";
    }
    if (dynamic_cast<const TPhpVar *>(item))
        return "var " + item->Name;
    if (dynamic_cast<const TPhpInclude *>(item))
        return "include " + item->Name;
    // Any item of a kind not tried above still gets a line, marked "unknown", so the dump shows it
    // instead of dropping it.
    return "unknown " + item->Name;
}

// Appends one line per item to out and recurses into a class's Members with two more blanks of
// indent. Members of non-class items are not listed.
void DumpList(const TPhpList &list, const QString &indent, QStringList &out)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        // Every list item is read as a TPhpCaret for its line, its column and its Expanded flag.
        auto *item = static_cast<const TPhpCaret *>(list.Get(i));
        out << indent + Caption(item) + QString(" @%1:%2").arg(item->Line).arg(item->Col) +
                   (item->Expanded ? " +" : "");
        if (auto *c = dynamic_cast<const TPhpClass *>(item))
            DumpList(c->Members, indent + "  ", out);
    }
}

// One line per item: kind, caption, @line:column, " +" when expanded; members indented.
QString Dump(const TPhpPage &page)
{
    QStringList out;
    DumpList(page, QString(), out);
    // Joining with '\n' matches the multi-line want strings of the table. An empty page gives the
    // empty string, which is what the cases expecting no items compare against.
    return out.join('\n');
}

QStringList Lines(const QString &text)
{
    // Each line of text becomes one list entry, so the "@line" numbers in the expected dumps count
    // from 1 at the first entry.
    return text.split('\n');
}

struct TCase {
    const char *what;
    const char16_t *text;
    const char16_t *want;
};

// Each case holds a label shown on failure, the input text and the expected dump. An empty want
// means the scanner found no items.
const TCase kCases[] = {
    // Finding PHP.
    {"no PHP block", u"class A { function f() {} }", u""},
    {"<?php", u"<?php class A extends B {", u"class A extends B @1:13"},
    {"<?=", u"<p><?=class A{}", u"class A @1:13"},
    {"<?xml", u"<?xml class A {}", u"class A @1:13"},
    {"php is skipped", u"<?phpclass A {}", u"class A @1:12"},
    {"PHP in capitals is a word", u"<?PHPclass A {}", u""},
    {"leaving and re-entering", u"<?php ?> function f() {} <?php function g() {}", u"function g() @1:41"},

    // Classes.
    {"implements without parent", u"<?php\nabstract class C implements D {", u"class C @2:16"},
    {"parent before implements", u"<?php\nclass A extends B implements C {\n}", u"class A extends B @2:7"},
    {"only lower-case extends", u"<?php\nCLASS A Extends B {}", u"class A @2:7"},
    {"brace right after parent", u"<?php\nclass A extends B{}", u"class A extends B @2:7"},
    {"name runs on into the next line", u"<?php\nclass A\nextends B {}", u"class Aextends @2:7"},
    {"semicolon abandons", u"<?php\nclass A;\nclass B {}", u"class B @3:7"},
    {"classes do not nest; body ends at depth 0",
     u"<?php\nclass A {\n"
     u"    function f() { if (1) { } }\n"
     u"    class B { }\n"
     u"    function g() {}\n"
     u"}\n"
     u"function h() {}",
     u"class A @2:7\n  function f() @3:14\n  function g() @5:14\nfunction h() @7:10"},
    {"braces in strings and comments are not counted",
     u"<?php\nclass A {\n  var $s = '}';\n  /* } */ # }\n  // }\n  function f() { $t = \"{\"; }\n}\nfunction g() {}",
     u"class A @2:7\n  var $s =  '}' @3:8\n  function f() @6:12\nfunction g() @8:10"},

    // Functions and parameters.
    {"parameters with a default", u"<?php function f($a, $b = 5) {", u"function f($a; $b=5) @1:16"},
    {"default with parentheses is kept", u"<?php function f($a = array()) {", u"function f($a=array()) @1:16"},
    {"nested defaults keep their commas",
     u"<?php function f(array $list, $o = array('k' => 1, 'j' => [2, 3]), $p = [4, 5]) {}",
     u"function f(array $list; $o=array('k' => 1, 'j' => [2, 3]); $p=[4, 5]) @1:16"},
    {"quoted comma and equals", u"<?php function f($a, $b = 'x,y', $c = \"=(\") {}",
     u"function f($a; $b='x,y'; $c=\"=(\") @1:16"},
    {"reference function", u"<?php function &g() {}", u"function &g() @1:16"},
    {"keyword directly before (", u"<?php $f = function($x) { return $x; };", u""},
    {"blank then ( gives an empty name", u"<?php $f = function ($x) {};", u"function ($x) @1:21"},
    {"upper-case keyword", u"<?php FUNCTION F() {}", u"function F() @1:16"},
    {"parameters over two lines", u"<?php function f($a,\n    $b) {}", u"function f($a; $b) @1:16"},
    {"keyword at the end of a line", u"<?php function\nf() {}", u"function f() @2:2"},
    {"brace abandons a parameter list", u"<?php function f($a { }", u""},
    {"trailing comma", u"<?php function f($a, ) {}", u"function f($a; ) @1:16"},

    // Class variables.
    {"two variables, column after $",
     u"<?php class A {\n    var $a, $b='x';\n}", u"class A @1:13\n  var $a @2:10\n  var $b = 'x' @2:14"},
    {"blanks around = are kept", u"<?php class A {\nvar $c = 0;\n}", u"class A @1:13\n  var $c =  0 @2:6"},
    {"default with a comma in parentheses", u"<?php class A {\nvar $e = array(1, 2), $f;\n}",
     u"class A @1:13\n  var $e =  array(1, 2) @2:6\n  var $f @2:24"},
    {"line of the variable's end", u"<?php class A {\nvar $g =\n  5;\n}", u"class A @1:13\n  var $g =   5 @3:6"},
    {"public is not var", u"<?php class A {\n  public $d;\n}", u"class A @1:13"},
    {"var outside a class", u"<?php var $x;", u""},

    // Includes.
    {"include forms",
     u"<?php\ninclude 'a.php';\ninclude('b.php');\nrequire_once ('c.php');\ninclude_once \"d.php\";\n"
     u"require dirname(__FILE__) . '/e.php';\ninclude $path;\nINCLUDE 'f.php';\ninclude( 'g.php' );",
     u"include a.php @2:9\ninclude b.php @3:9\ninclude c.php @4:14\ninclude d.php @5:14\n"
     u"include dirname(__FILE__) . '/e.php' @6:9\ninclude $path @7:9\ninclude f.php @8:9\n"
     u"include  'g.php'  @9:9"},
    {"include completed by ?>", u"<?php include 'h.php' ?>", u"include h.php @1:15"},
    {"include at a line start", u"<?php include\n'i.php';", u"include i.php @2:2"},
    {"include inside a class body", u"<?php class A {\n function f() { require 'x.php'; }\n}",
     u"class A @1:13\n  function f() @2:11\n  include x.php @2:25"},
    {"brace abandons an include", u"<?php include { 'a.php'; }", u""},

    // Strings, comments and the rest.
    {"?> inside a string stays in PHP", u"<?php $s = '?>'; function f() {}", u"function f() @1:27"},
    {"escaped quote", u"<?php $s = 'it\\'s'; function f() {}", u"function f() @1:30"},
    {"unclosed string hides the rest", u"<?php $s = \"abc\nfunction f() {}", u""},
    {"unclosed block comment hides the rest", u"<?php /* x\nfunction f() {}", u""},
    {"line comments", u"<?php // function f() {}\n# function g() {}\nfunction h() {}", u"function h() @3:10"},
    {"?> ends a line comment and PHP", u"<?php // ?> function f() {} <?php function g() {}",
     u"function g() @1:44"},
    {"heredoc is scanned as code", u"<?php $t = <<<EOT\nfunction inside() {}\nEOT;", u"function inside() @2:10"},
    {"columns count UTF-16 units", u"<?php $ü = '😀'; function größe() {}", u"function größe() @1:27"},
};

TEST(PhpParser, SnippetTable)
{
    for (const TCase &c : kCases) {
        // Each case is parsed without an old page, so no item is expanded and no "+" appears in
        // any expected dump.
        const auto page = _PhpParse(Lines(QString::fromUtf16(c.text)));
        EXPECT_EQ(Dump(*page), QString::fromUtf16(c.want)) << c.what;
    }
}

TEST(PhpParser, CarryOverExpandedByName)
{
    const auto old = _PhpParse(Lines("<?php\nclass A {\n function m() {}\n}\nfunction f() {}\nclass B {}\n"));
    ASSERT_EQ(old->GetCount(), 3);
    // Marks class A, its member m and function f as expanded, and leaves B collapsed.
    static_cast<TPhpCaret *>(old->Get(0))->Expanded = true;
    static_cast<TPhpCaret *>(static_cast<TPhpClass *>(old->Get(0))->Members.Get(0))->Expanded = true;
    static_cast<TPhpCaret *>(old->Get(1))->Expanded = true;
    old->OffsetX = 7;
    old->OffsetY = 42;

    // A is renamed, a line is inserted; f and the member m keep their names.
    const auto page =
        _PhpParse(Lines("<?php\n\nclass A2 {\n function m() {}\n}\nfunction f() {}\nclass B {}\n"), old.get());
    // Only f regains its "+". A2 no longer matches A by name, and its member m stays collapsed
    // even though its name is unchanged. Line numbers move with the inserted blank line.
    EXPECT_EQ(Dump(*page), "class A2 @3:7\n  function m() @4:11\nfunction f() @6:10 +\nclass B @7:7");
    EXPECT_EQ(page->OffsetX, 7);
    EXPECT_EQ(page->OffsetY, 42);
    // Parsing with an old page reads it without clearing its flags.
    EXPECT_TRUE(static_cast<TPhpCaret *>(old->Get(0))->Expanded) << "the old page is not changed";

    // Same text again: the class keeps its state.
    const auto again = _PhpParse(Lines("<?php\nclass A {\n function m() {}\n}\n"), old.get());
    // With the name A matching again, the class is expanded. Its member m is still not, so in
    // these dumps members do not take over the flag.
    EXPECT_EQ(Dump(*again), "class A @2:7 +\n  function m() @3:11");
    // Without an old page the offsets start at zero, which shows that the 7 and 42 above were
    // carried over.
    const auto fresh = _PhpParse(Lines("<?php\nclass A {}\n"));
    EXPECT_EQ(fresh->OffsetX, 0);
    EXPECT_EQ(fresh->OffsetY, 0);
}

TEST(PhpModel, ListsAndParameterText)
{
    TPhpPage page;
    // Get checks its index at both ends: an empty page, one past the last item, and -1 all throw
    // out_of_range.
    EXPECT_THROW(page.Get(0), std::out_of_range);
    page.Add(std::make_unique<TPhpVar>("$x"));
    page.Add(std::make_unique<TPhpVar>("$y"));
    // A second "$x" is accepted, so a list may hold the same name twice.
    page.Add(std::make_unique<TPhpVar>("$x"));
    EXPECT_THROW(page.Get(3), std::out_of_range);
    EXPECT_THROW(page.Get(-1), std::out_of_range);
    TPhpVar probe("$x");
    // IndexOf returns the item itself, and with a duplicate name it returns the first match.
    EXPECT_EQ(page.IndexOf(&probe), page.Get(0)) << "the first item with the name";
    TPhpVar other("$X");
    EXPECT_EQ(page.IndexOf(&other), nullptr) << "names are compared case-sensitively";

    // NUL characters wrap the quoted default in the fourth row. The expected text shows them
    // removed while the comma inside the quotes stays within the default.
    const QString nul(QChar(0));
    const struct {
        QString text;
        QString want;
    } params[] = {
        {"", ""},
        {" ", ""},
        {"$a , $b= 5 ", "$a, $b = 5"},
        {"$a = " + nul + "'x,y'" + nul, "$a = 'x,y'"},
        {"$a = f(1, g(2, 3)), $b", "$a = f(1, g(2, 3)), $b"},
        {"=5", ""},
        {"$a,,", "$a, "},
    };
    // GetString trims names and defaults, writes " = " between them and ", " between parameters.
    // "=5" has no name and yields nothing.
    for (const auto &p : params)
        EXPECT_EQ(TPhpFunction("f", p.text).Parameters.GetString(), p.want) << p.text.toStdString();
    // "$a,," gives two parameters, the second empty, which GetString shows as "$a, ".
    EXPECT_EQ(TPhpFunction("f", "$a,,").Parameters.GetCount(), 2);

    const struct {
        const char *text, *want;
    } includes[] = {
        {" ('a.php') ", "a.php"},   {"\"b.php\"", "b.php"}, {"('\"c.php\"')", "\"c.php\""},
        {"(\"'d.php'\")", "d.php"}, {"'", "'"},             {"(x) . (y)", "x) . (y"},
    };
    // The expected names show blanks and outer parentheses removed, then quotes. "(x) . (y)" loses
    // only its first and last character, since its parentheses do not enclose the whole text.
    for (const auto &i : includes)
        EXPECT_EQ(TPhpInclude(i.text).Name, i.want) << i.text;
}

TEST(PhpParser, AnyTextIsAccepted)
{
    // Unbalanced everything, control characters, lone surrogates: no crash, a page comes back.
    QStringList lines;
    // Input lines hold unbalanced braces and parentheses, a lone surrogate, three NUL characters,
    // an open quote and PHP tags with no code after them.
    lines << "<?php }}}} class" << QString(QChar(0xD800)) + "{{{ function (" << QString(3, QChar(0))
          << "var $a = ((((,,,;" << "'" << "?>" << "<?" << "include";
    const auto page = _PhpParse(lines);
    EXPECT_NE(page, nullptr);
    // An empty list of lines gives a page with no items rather than no page.
    EXPECT_EQ(_PhpParse(QStringList())->GetCount(), 0);
}

} // namespace

} // namespace php_parser_test
