// Code typed key by key into a document window's editor, with the closing
// brackets, quotes and the "{" block under every set of options a user can
// pick: what is saved is what was typed. A table of lines that once came out
// broken, then lines of real PHP, JavaScript, CSS and HTML taken from the
// files installed on the machine and from a fixture of our own.
#include "common/DocumentFixture.h"
#include "common/TestPaths.h"

#include "platform/Paths.h"

#include "highlight/VeHighlighterAttributes.h"
#include "insight/CodeInsight.h"
#include "insightui/CompletionProposalForm.h"
#include "insightui/VeCompletionProposal.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace typing_test {

namespace {

struct OptionSet {
    const char *Name;
    bool Spaces;
    bool Trim;
    bool AutoIndent;
    bool Closers; // parentheses, square brackets and both quotes
    bool Brace;
};

const OptionSet kOptionSets[] = {
    {"shipped", true, true, true, true, true},
    {"tabs", false, true, true, true, true},
    {"untrimmed", true, false, true, true, true},
    {"tabs untrimmed", false, false, true, true, true},
    {"no auto-indent", true, true, false, true, true},
    {"tabs without auto-indent", false, true, false, true, true},
    {"brace only", true, true, true, false, true},
    {"tabs, brace only", false, true, true, false, true},
    {"closers without brace", true, true, true, true, false},
};

// The bytes of a text in UTF-8, with the line feeds a new file keeps.
QByteArray Saved(const QString &text)
{
    return text.toUtf8();
}

class Typing : public DocumentFixture
{
protected:
    // Code insight as the program starts it, libraries and all: ">" closes
    // tags in every document typed into.
    void SetUp() override
    {
        m_oldDataPath = Paths.DataPath;
        Paths.DataPath = SourcePath(QStringLiteral("data/"));
        DocumentFixture::SetUp();
    }

    void TearDown() override
    {
        DocumentFixture::TearDown();
        Paths.DataPath = m_oldDataPath;
    }

    // A document on a file holding `before`, under the options, the caret at
    // the text's end.
    TEditorForm *Prepare(const QString &name, const QByteArray &before, const OptionSet &set)
    {
        for (TEditorState state : {TEditorState::eoCloseParentheses, TEditorState::eoCloseDoubleQuote,
                                   TEditorState::eoCloseSingleQuote, TEditorState::eoCloseSquareBracket})
            editorConfig->SetStates(state, set.Closers);
        editorConfig->SetStates(TEditorState::eoCloseBrace, set.Brace);
        WriteFile(name, before);
        TEditorForm *form = Open(name);
        TVeEditorOptions options = form->Editor->Options() & ~(eoTabsToSpaces | eoTrimTrailingSpaces | eoAutoIndent);
        if (set.Spaces)
            options |= eoTabsToSpaces;
        if (set.Trim)
            options |= eoTrimTrailingSpaces;
        if (set.AutoIndent)
            options |= eoAutoIndent;
        form->Editor->SetOptions(options);
        form->Editor->SetTabWidth(4);
        // The window served, as when the user clicks it.
        form->FormActivate();
        MoveToEnd(form);
        return form;
    }

    static void MoveToEnd(TEditorForm *form)
    {
        const int last = std::max(1, form->Editor->Lines()->GetCount());
        form->Editor->SetCaretXY(BufferCoord(int(form->Editor->Lines()->Get(last - 1).size()) + 1, last));
    }

    // Each character one key press; "\b" is Backspace, "\r" Enter.
    static void Type(TEditorForm *form, const QString &keys) { QTest::keyClicks(form->Editor, keys); }

    // Typed as a user types with tags closed for him: an end tag the editor
    // has already put right after the caret is stepped over with the arrow
    // key instead of typed again.
    static void TypeStepping(TEditorForm *form, const QString &keys)
    {
        static const QRegularExpression endTag(QStringLiteral("^</[A-Za-z][^<>\\s]*>"));
        TCustomVeEdit *editor = form->Editor;
        for (qsizetype i = 0; i < keys.size();) {
            const QRegularExpressionMatch end = endTag.match(QStringView(keys).mid(i));
            if (end.hasMatch()) {
                const TBufferCoord caret = editor->CaretXY();
                const QString after = editor->Lines()->Get(caret.Line - 1).mid(caret.Char - 1);
                if (after.startsWith(end.captured())) {
                    for (qsizetype n = 0; n < end.capturedLength(); ++n)
                        QTest::keyClick(editor, Qt::Key_Right);
                    i += end.capturedLength();
                    continue;
                }
            }
            QTest::keyClicks(editor, keys.mid(i, 1));
            ++i;
        }
    }

private:
    QString m_oldDataPath;
};

// ---------------------------------------------------------------- table

struct Row {
    const char *File;
    const char *Before; // the file's text; typing starts at its end
    const char *Keys;
    const char *After = nullptr; // when not what was typed
};

// One-line code that once saved as something else: nested blocks on one
// line, blocks inside brackets closed for the user, quotes after a
// backslash, and a closer whose opener Backspace took away.
const Row kOneLineRows[] = {
    {"a.js", "", "const o = { a: 1, b: { c: 2 } };"},
    {"a.css", "", "@media (max-width: 600px) { .a { display: none; } }"},
    {"a.js", "", "$.ajax({ url: u, success: function (d) { f(d); } });"},
    {"a.php", "<?php\n", "if ($a) { foreach ($b as $c) { f($c); } }"},
    {"a.php", "<?php\n", "$j = '{\"a\": [1, {\"b\": \"c\"}]}';"},
    {"a.php", "", "<p>{{ $user->name }}</p>"},
    {"a.js", "", "const p = (a) => ({ x: a, y: { z: 1 } });"},
    {"a.php", "<?php\n", "echo f(function() { return 1; });"},
    {"a.php", "<?php\n", "echo \"Hi {$name}!\";"},
    {"a.php", "<?php\n", "$f = function($x) { return [$x, \"{$x}\"]; };"},
    {"a.php", "<?php\n", "$s = 'It\\'s';"},
    {"a.php", "<?php\n", "$s = \"say \\\"hi\\\" {$a['b']}\";"},
    {"a.php", "<?php\n", "$s = '\\\\'; $t = \"\\\\\";"},
    {"a.js", "", "if (a) { b(); } else { c({ d: [e, { f: 'g' }] }); }"},
    {"a.php", "<?php\n", "try { f(); } catch (E $e) { g(); } finally { h(); }"},
    {"a.js", "", "x.on('a', () => { y({}); });"},
    // Blanks after the brace of a block indented by less than a tab step.
    {"a.js", "  ", "if (a) {   b(); }"},
    // Lines of installed style sheets and pages that the generative test
    // below found broken.
    {"a.css", "", "@media print {div.crosslinks {visibility:hidden;}}"},
    {"a.css", "", "table[rules] {border-left:solid black 0.4pt; border-right:solid black 0.4pt; }"},
    {"a.css", "", "img.math{vertical-align:middle;}"},
    {"a.html", "", "\\renewcommand*{\\delta}{\\TextOrMath{\\textdelta}{\\mathdelta}}"},
    // Backspace took the opener: the closer left is the user's from then
    // on, and typing the same character adds one.
    {"a.php", "<?php\n", "f(\b)", "f))"},
    {"a.php", "<?php\n", "$a = ['\b'x'];", "$a = ['x'];']"},
};

TEST_F(Typing, OneLineCodeSavesAsTyped)
{
    for (const OptionSet &set : kOptionSets) {
        for (const Row &row : kOneLineRows) {
            SCOPED_TRACE(std::string(set.Name) + ": " + row.Keys);
            TEditorForm *form = Prepare(QString::fromLatin1(row.File), row.Before, set);
            TypeStepping(form, QString::fromLatin1(row.Keys));
            ASSERT_TRUE(form->DoSaveFile());
            const QString typed = QString::fromLatin1(row.Keys);
            QString want = QString::fromLatin1(row.After ? row.After : row.Keys);
            // Without closers a Backspace leaves nothing behind.
            if (row.After && !set.Closers) {
                want = typed;
                for (qsizetype i; (i = want.indexOf(u'\b')) > 0;)
                    want.remove(i - 1, 2);
            }
            EXPECT_EQ(ReadFile(Path(QString::fromLatin1(row.File))), Saved(QString::fromLatin1(row.Before) + want));
            delete form->parentWidget();
        }
    }
}

// ---------------------------------------------------------------- tags

struct TagRow {
    const char *File;
    const char *Before; // the file's text, "|" the caret
    const char *Keys;
    const char *After; // the file's text saved
};

// ">" after a start tag puts its end tag after the caret (" />" closes an
// HTML element that has none), however the tag was reached: tags typed in
// tags the editor closed, before words and punctuation, in a pair that is
// there already, with quoted values holding ">", over several lines, after
// PHP, and in XML. Where the ">" is no tag's end nothing is added.
const TagRow kTagRows[] = {
    // Nested, the inner tag typed before the outer one's end tag.
    {"a.html", "|", "<div><b>", "<div><b></b></div>"},
    {"a.html", "|", "<ul><li>x", "<ul><li>x</li></ul>"},
    {"a.html", "|", "<p>a <i>b", "<p>a <i>b</i></p>"},
    {"a.html", "|", "<table><tr><td>1", "<table><tr><td>1</td></tr></table>"},
    {"a.html", "|", "<div><ul><li><a>x", "<div><ul><li><a>x</a></li></ul></div>"},
    {"a.html", "|", "<h1 class=\"t\"><small>v2", "<h1 class=\"t\"><small>v2</small></h1>"},
    // Before a word or punctuation, and inside a pair already there.
    {"a.html", "hello |world", "<b>", "hello <b></b>world"},
    {"a.html", "Say |, then", "<em>hi", "Say <em>hi</em>, then"},
    {"a.html", "(|)", "<code>x", "(<code>x</code>)"},
    {"a.html", "<p>a|b</p>", "<span>", "<p>a<span></span>b</p>"},
    {"a.html", "<div>|</div>", "<br>", "<div><br /></div>"},
    {"a.html", "<div>|</div>", "<p>x<br>y", "<div><p>x<br />y</p></div>"},
    // Elements without end tag, and tags the user ends himself.
    {"a.html", "|", "<img src=\"a.png\">", "<img src=\"a.png\" />"},
    {"a.html", "|", "<br/>", "<br/>"},
    {"a.html", "|", "<hr />", "<hr />"},
    // A blank before the ">", which the editor keeps past the line's end.
    {"a.html", "|", "<p class=\"x\" >", "<p class=\"x\" ></p>"},
    {"a.html", "|", "<br >", "<br  />"},
    {"a.html", "|", "<!DOCTYPE html>", "<!DOCTYPE html>"},
    {"a.html", "|", "<!-- a > b -->", "<!-- a > b -->"},
    {"a.html", "<p>x|", "</p>", "<p>x</p>"},
    // Quoted values: the closing quote the editor added, and a ">" inside
    // a value, which ends nothing.
    {"a.html", "|", "<a href=\"x\">y", "<a href=\"x\">y</a>"},
    {"a.html", "|", "<a href=\"x>y\">z", "<a href=\"x>y\">z</a>"},
    {"a.html", "|", "<img alt=\"a>b\">", "<img alt=\"a>b\" />"},
    {"a.html", "|", "<p title='1 > 0'>", "<p title='1 > 0'></p>"},
    {"a.html", "<a href=\"x>y\" |", ">", "<a href=\"x>y\" ></a>"},
    // A tag begun on a line above.
    {"a.html", "<a\n  href=\"x\"|", ">", "<a\n  href=\"x\"></a>"},
    // Text and script are no tags.
    {"a.html", "|", "a < b > c", "a < b > c"},
    {"a.html", "<p>|</p>", "a <> b", "<p>a <> b</p>"},
    {"a.html", "<script>\n|\n</script>", "x = a<b; y = a>b;", "<script>\nx = a<b; y = a>b;\n</script>"},
    {"a.html", "<script type=\"text/javascript\">|</script>", "if (a<b && c>d) f();",
     "<script type=\"text/javascript\">if (a<b && c>d) f();</script>"},
    {"a.html", "<script>x();</script>\n|", "<p>", "<script>x();</script>\n<p></p>"},
    // PHP with HTML: the language where the caret is decides.
    {"a.php", "|", "<?php echo 1; ?><div>", "<?php echo 1; ?><div></div>"},
    {"a.php", "<?php\n|", "echo 1; ?><div>", "<?php\necho 1; ?><div></div>"},
    {"a.php", "|", "<p><?php echo 1; ?><b>", "<p><?php echo 1; ?><b></b></p>"},
    {"a.php", "|", "<a href=\"<?php echo $u; ?>\">x", "<a href=\"<?php echo $u; ?>\">x</a>"},
    {"a.php", "<?php\n|", "if ($a<$b) echo $a>$b;", "<?php\nif ($a<$b) echo $a>$b;"},
    {"a.php", "|", "<?php $a = '<b>'; ?>", "<?php $a = '<b>'; ?>"},
    // Typed right before PHP, a script or a style element, or right after
    // "?>": the text before the caret is the page's.
    {"a.php", "<p>|<?php echo 1; ?></p>", "<b>", "<p><b></b><?php echo 1; ?></p>"},
    {"a.php", "<p>|<?= $a ?></p>", "<i>x", "<p><i>x</i><?= $a ?></p>"},
    {"a.php", "<div>|<script>x();</script></div>", "<p>", "<div><p></p><script>x();</script></div>"},
    {"a.php", "<head>|<style>p {}</style></head>", "<title>", "<head><title></title><style>p {}</style></head>"},
    {"a.php", "<p>\n|<?php echo 1; ?></p>", "<b>", "<p>\n<b></b><?php echo 1; ?></p>"},
    {"a.php", "<?php echo 1; ?>|<?php echo 2; ?>", "<b>", "<?php echo 1; ?><b></b><?php echo 2; ?>"},
    // "\x01" is Ctrl+Space: the list there offers the page's tags, and ">"
    // puts in the one it offers.
    {"a.php", "<p>|<?php echo 1; ?></p>", "<tabl\x01>", "<p><table></table><?php echo 1; ?></p>"},
    {"a.php", "<div>|<style>p {}</style></div>", "<tabl\x01>", "<div><table></table><style>p {}</style></div>"},
    // XML: every element is closed the same way.
    {"a.xml", "|", "<root><item>x", "<root><item>x</item></root>"},
    {"a.xml", "|", "<a><br>", "<a><br></br></a>"},
    {"a.xml", "<?xml version=\"1.0\"?>\n|", "<doc id=\"a>b\"><p>", "<?xml version=\"1.0\"?>\n<doc id=\"a>b\"><p></p></doc>"},
};

TEST_F(Typing, TagsCloseWhereTheyAreTyped)
{
    for (const OptionSet &set : kOptionSets) {
        for (const TagRow &row : kTagRows) {
            SCOPED_TRACE(std::string(set.Name) + ": " + row.Before + " + " + row.Keys);
            const QString before = QString::fromLatin1(row.Before);
            const qsizetype bar = before.indexOf(u'|');
            QString text = before;
            text.remove(bar, 1);
            const QStringList keys = QString::fromLatin1(row.Keys).split(u'\x01');
            // The libraries read at once: the list opens on the key.
            if (keys.size() > 1)
                module->CreateCodeInsight(Paths.DataPath);
            TEditorForm *form = Prepare(QString::fromLatin1(row.File), text.toLatin1(), set);
            const QString head = before.left(bar);
            form->Editor->SetCaretXY(
                BufferCoord(int(head.size() - head.lastIndexOf(u'\n')), int(head.count(u'\n')) + 1));
            for (qsizetype k = 0; k < keys.size(); ++k) {
                if (k > 0) {
                    QTest::keyClick(form->Editor, Qt::Key_Space, Qt::ControlModifier);
                    EXPECT_TRUE(module->CompletionProposal->Form()->isVisible()) << "no list";
                }
                Type(form, keys[k]);
            }
            ASSERT_TRUE(form->DoSaveFile());
            EXPECT_EQ(ReadFile(Path(QString::fromLatin1(row.File))), QByteArray(row.After));
            delete form->parentWidget();
        }
    }
}

// Blocks typed over several lines, the brace at the end of each opening
// line: every level is indented by one tab step, in tabs or spaces as the
// options say, and the caret stands where the indentation ends.
TEST_F(Typing, BlocksIndentByOneTabStepPerLevel)
{
    struct Case {
        const char *Keys;
        const char *After; // "\t" a tab step
    };
    const Case cases[] = {
        {"class A {function f($s) {return \"{$s}!\";",
         "<?php\nclass A {\n\tfunction f($s) {\n\t\treturn \"{$s}!\";\n\t}\n}"},
        {"if ($a) {x();\rif ($b) {y();", "<?php\nif ($a) {\n\tx();\n\tif ($b) {\n\t\ty();\n\t}\n}"},
        {"$f = function () {return [1, 2];", "<?php\n$f = function () {\n\treturn [1, 2];\n}"},
        {"echo f(function() {return 1;", "<?php\necho f(function() {\n\treturn 1;\n})"},
        // Blanks typed after the brace indent nothing.
        {"if ($a) { x();\rif ($b) {  y();", "<?php\nif ($a) {\n\tx();\n\tif ($b) {\n\t\ty();\n\t}\n}"},
        {"foreach ($a as $b) { echo $b;", "<?php\nforeach ($a as $b) {\n\techo $b;\n}"},
    };
    for (const OptionSet &set : kOptionSets) {
        if (!set.Brace || !set.Closers)
            continue;
        for (const Case &c : cases) {
            // Enter indents the next line only with auto-indent.
            if (!set.AutoIndent && QByteArray(c.Keys).contains('\r'))
                continue;
            SCOPED_TRACE(std::string(set.Name) + ": " + c.Keys);
            TEditorForm *form = Prepare(QStringLiteral("b.php"), "<?php\n", set);
            Type(form, QString::fromLatin1(c.Keys));
            ASSERT_TRUE(form->DoSaveFile());
            QString want = QString::fromLatin1(c.After);
            if (set.Spaces)
                want.replace(u'\t', QStringLiteral("    "));
            EXPECT_EQ(ReadFile(Path(QStringLiteral("b.php"))), Saved(want));
            delete form->parentWidget();
        }
    }
    // The caret on a new block's empty line stands one tab step in, as a
    // column, also where the blank line is stored empty.
    for (const OptionSet &set : kOptionSets) {
        if (!set.Brace)
            continue;
        SCOPED_TRACE(set.Name);
        TEditorForm *form = Prepare(QStringLiteral("c.php"), "<?php\n\tif ($a) ", set);
        Type(form, QStringLiteral("{"));
        EXPECT_EQ(form->Editor->DisplayX(), 9);
        EXPECT_EQ(form->Editor->CaretY(), 3);
        delete form->parentWidget();
    }
}

// A block keeps its indentation as it is typed into: Enter on its empty
// line (stored without blanks where trailing blanks are trimmed, the caret
// past its end) indents the next line as deep; blanks typed after anything
// else was done on that line are the user's; Backspace after a line's
// leading blanks goes back to the indentation of the line above, with or
// without auto-indent.
TEST_F(Typing, ABlockKeepsItsIndentation)
{
    struct Case {
        const char *File;
        const char *Before; // "|" the caret
        const char *Keys;
        const char *After; // "\t" a tab step; a line of tab steps alone is empty where blanks are trimmed
        bool Enter;        // Enter indents only with auto-indent
        bool SpacesOnly;   // blanks typed as blanks (tab option aside)
    };
    const Case cases[] = {
        {"a.js", "|", "function f() {\rx();", "function f() {\n\t\n\tx();\n}", true, false},
        {"a.php", "<?php\n|", "function f() {if (a) {\ry();",
         "<?php\nfunction f() {\n\tif (a) {\n\t\t\n\t\ty();\n\t}\n}", true, false},
        {"a.js", "|", "if (a) {\r\rz();", "if (a) {\n\t\n\t\n\tz();\n}", true, false},
        {"a.js", "|", "f()\r{\b      X", "f()\n{\n      X\n}", false, true},
        {"a.php", "<?php\n    if (b) {\n        |x();\n    }\n", "\b", "<?php\n    if (b) {\n    x();\n    }\n",
         false, false},
        {"a.php", "<?php\n    if (b) {\n        |x();\n    }\n", "\b\b", "<?php\n    if (b) {\nx();\n    }\n",
         false, false},
    };
    for (const OptionSet &set : kOptionSets) {
        if (!set.Brace)
            continue;
        for (const Case &c : cases) {
            if ((c.Enter && !set.AutoIndent) || (c.SpacesOnly && !set.Spaces))
                continue;
            SCOPED_TRACE(std::string(set.Name) + ": " + c.Keys);
            const QString before = QString::fromLatin1(c.Before);
            const qsizetype bar = before.indexOf(u'|');
            TEditorForm *form = Prepare(QString::fromLatin1(c.File), QString(before).remove(bar, 1).toLatin1(), set);
            const QString head = before.left(bar);
            form->Editor->SetCaretXY(
                BufferCoord(int(head.size() - head.lastIndexOf(u'\n')), int(head.count(u'\n')) + 1));
            Type(form, QString::fromLatin1(c.Keys));
            ASSERT_TRUE(form->DoSaveFile());
            QString want = QString::fromLatin1(c.After);
            if (set.Trim)
                want.replace(QRegularExpression(QStringLiteral("\t+(?=\n)")), QString());
            if (set.Spaces)
                want.replace(u'\t', QStringLiteral("    "));
            EXPECT_EQ(ReadFile(Path(QString::fromLatin1(c.File))), Saved(want));
            delete form->parentWidget();
        }
    }
}

// ---------------------------------------------------------------- real lines

// Page: HTML with PHP in it, in a .php file.
enum class Language { Php, JavaScript, Css, Html, Xml, Page };

struct Source {
    Language Kind;
    const char *File; // the document typed into
    const char *Before;
};

const Source kSources[] = {{Language::Php, "t.php", "<?php\n"},  {Language::JavaScript, "t.js", ""},
                           {Language::Css, "t.css", ""},          {Language::Html, "t.html", ""},
                           {Language::Xml, "t.xml", ""},          {Language::Page, "p.php", ""}};

bool IsMarkup(Language kind)
{
    return kind == Language::Html || kind == Language::Xml || kind == Language::Page;
}

const Source &SourceOf(Language kind)
{
    return kSources[int(kind)];
}

// Lines of code, trimmed of blanks at the end, without tabs or characters
// outside printable ASCII, of a modest length.
void AddLines(const QString &path, Language kind, std::vector<std::pair<Language, QString>> &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QByteArray line = raw;
        while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\r'))
            line.chop(1);
        if (line.size() < 4 || line.size() > 160)
            continue;
        if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= 32 && c < 127; }))
            continue;
        // Only lines the aids take part in: tags in markup.
        const char *aided = IsMarkup(kind) ? "()[]{}\"'<" : "()[]{}\"'";
        if (!std::any_of(line.begin(), line.end(), [&](char c) { return std::strchr(aided, c); }))
            continue;
        lines.emplace_back(kind, QString::fromLatin1(line));
    }
}

using Lines = std::vector<std::pair<Language, QString>>;

// Our own lines, typed under every option set.
Lines FixtureLines()
{
    Lines lines;
    AddLines(FixturePath(QStringLiteral("typed.php")), Language::Php, lines);
    AddLines(FixturePath(QStringLiteral("typed.js")), Language::JavaScript, lines);
    AddLines(FixturePath(QStringLiteral("typed.css")), Language::Css, lines);
    AddLines(FixturePath(QStringLiteral("typed.html")), Language::Html, lines);
    AddLines(FixturePath(QStringLiteral("typed.xml")), Language::Xml, lines);
    AddLines(FixturePath(QStringLiteral("typed-page.php")), Language::Page, lines);
    return lines;
}

// The lines of the packages' files, in the same order on every run.
Lines InstalledLines()
{
    Lines lines;
    struct Tree {
        const char *Folder;
        const char *Suffix;
        Language Kind;
    };
    const Tree trees[] = {{"/usr/share/php/tcpdf", ".php", Language::Php},
                          {"/usr/share/javascript", ".js", Language::JavaScript},
                          {"/usr/share/javascript", ".css", Language::Css},
                          {"/usr/share/doc", ".css", Language::Css},
                          {"/usr/share/doc", ".html", Language::Html},
                          // Pages and XML typed with tags closed for the user.
                          {"/usr/share/gtk-doc/html", ".html", Language::Html},
                          {"/usr/share/texlive", ".html", Language::Html},
                          {"/usr/share/glib-2.0/schemas", ".xml", Language::Xml},
                          {"/usr/share/mime/packages", ".xml", Language::Xml},
                          // Lines of pages, typed into a PHP file.
                          {"/usr/share/gtk-doc/html", ".html", Language::Page}};
    for (const Tree &tree : trees) {
        QStringList files;
        QDirIterator it(QString::fromLatin1(tree.Folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(tree.Suffix)) && !path.contains(QLatin1String(".min.")))
                files.append(path);
        }
        files.sort();
        for (const QString &path : files)
            AddLines(path, tree.Kind, lines);
    }
    return lines;
}

bool InStringOrComment(const TVeHighlighterAttributes *attribute)
{
    if (!attribute)
        return false;
    const QString name = attribute->Name();
    return name.contains(QLatin1String("String")) || name.contains(QLatin1String("Comment")) ||
           name == u"Documentation" || name.contains(QLatin1String("Value"));
}

// Whether every bracket and quote of the typed line is code the typing aids
// close: brackets outside strings and comments that pair up on the line,
// quotes only at both ends of a one-line string of the highlighter's. The
// XML highlighter reads a value's quotes as symbols of their own: there the
// quotes are left to TypedWithTagsClosed, which takes them in tags only. A
// tag typed inside braces is not: the "{" opens a block of three lines, and
// the end tag a ">" puts in then stands on the block's middle line, where no
// one-line typist steps over it.
bool AidsCanTypeIt(TCustomVeEdit *editor, int lineNumber, bool xml)
{
    const QString line = editor->Lines()->Get(lineNumber - 1);
    QString open;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'<' && open.contains(u'{'))
            return false;
        const bool quote = c == u'"' || c == u'\'';
        if ((quote && xml) || (!quote && !QStringView(u"()[]{}").contains(c)))
            continue;
        QString token;
        int kind = 0, start = 0;
        TVeHighlighterAttributes *attribute = nullptr;
        editor->GetHighlighterAttriAtRowColEx(BufferCoord(i + 1, lineNumber), token, kind, start, attribute);
        if (quote) {
            // The string's first or last character, and the string closed with it.
            if (!InStringOrComment(attribute) || token.size() < 2 || token.front() != c || token.back() != c)
                return false;
            if (i + 1 != start && i + 1 != start + token.size() - 1)
                return false;
            continue;
        }
        if (InStringOrComment(attribute))
            return false;
        const qsizetype at = QStringView(u"([{").indexOf(c);
        if (at >= 0) {
            open.append(c);
        } else {
            const QChar opener = QStringView(u"([{")[QStringView(u")]}").indexOf(c)];
            if (open.isEmpty() || open.back() != opener)
                return false;
            open.chop(1);
        }
    }
    return open.isEmpty();
}

bool EndsTagName(QChar c)
{
    return c.unicode() <= 32 || QStringView(u">/\"'=<").contains(c);
}

// What a line of markup saves as, typed by TypeStepping into a document of
// its own: every start tag's ">" put the end tag after the caret, which the
// typist stepped over where the line ends the element; HTML elements without
// end tag read "<br />"; the end tags of the elements the line leaves open
// follow it, innermost first. Nothing for a line it does not tell: a tag not
// ended on the line, a "<" in a comment or declaration.
std::optional<QString> TypedWithTagsClosed(const QString &line, Language kind, const TCodeInsightForHtml &html)
{
    QString saved;
    QStringList open;
    qsizetype i = 0;
    // Copies the text through the marker's end; false without one.
    const auto copyThrough = [&](QStringView marker, bool noTags) {
        const qsizetype end = line.indexOf(marker, i + 1);
        if (end < 0 || (noTags && line.mid(i + 1, end - i - 1).contains(u'<')))
            return false;
        saved += line.mid(i, end + marker.size() - i);
        i = end + marker.size();
        return true;
    };
    while (i < line.size()) {
        const QStringView rest = QStringView(line).mid(i);
        if (rest[0] != u'<') {
            if (kind == Language::Xml && (rest[0] == u'"' || rest[0] == u'\''))
                return {}; // an apostrophe in text, which the quote closer would pair
            saved += rest[0];
            ++i;
        } else if (rest.startsWith(u"<?")) {
            // PHP (or an XML declaration); PHP not ended runs to the line's end.
            if (kind == Language::Page && !rest.contains(u"?>")) {
                saved += rest;
                break;
            }
            if (!copyThrough(u"?>", false))
                return {};
        } else if (rest.startsWith(u"<!--")) {
            if (!copyThrough(u"-->", true))
                return {};
        } else if (rest.startsWith(u"<!")) {
            if (!copyThrough(u">", true))
                return {};
        } else if (rest.startsWith(u"</")) {
            const qsizetype end = line.indexOf(u'>', i);
            if (end < 0)
                return {};
            const QString tag = line.mid(i, end + 1 - i);
            // The typist steps over the end tag the editor put there.
            if (!open.isEmpty() && tag == QStringLiteral("</%1>").arg(open.back()))
                open.removeLast();
            saved += tag;
            i = end + 1;
        } else if (rest.size() < 2 || QStringView(u"!%/?").contains(rest[1]) || EndsTagName(rest[1])) {
            saved += rest[0]; // no tag: "< ", "<=", "<" at the end
            ++i;
        } else {
            qsizetype j = i + 1;
            while (j < line.size() && !EndsTagName(line[j]))
                ++j;
            const QString name = line.mid(i + 1, j - i - 1);
            if (j < line.size() && QStringView(u"\"'=<").contains(line[j]))
                return {};
            // The attributes: ">" ends the tag outside quoted values and PHP.
            while (j < line.size() && line[j] != u'>') {
                if (line[j] == u'"' || line[j] == u'\'') {
                    j = line.indexOf(line[j], j + 1);
                } else if (line[j] == u'<') {
                    if (!QStringView(line).mid(j).startsWith(u"<?"))
                        return {};
                    j = line.indexOf(QStringLiteral("?>"), j);
                    if (j >= 0)
                        ++j;
                }
                if (j < 0)
                    return {};
                ++j;
            }
            if (j >= line.size())
                return {};
            const QString tag = line.mid(i, j - i);
            i = j + 1;
            const TLibraryNode *node = kind == Language::Xml ? nullptr : html.GetNodeFromObjectTree(name);
            if (QStringView(u"/!%?").contains(tag.back())) {
                saved += tag + u'>'; // ended by the user
            } else if (node && node->Attribute(QStringLiteral("endtag")) != u"yes") {
                saved += tag + QStringLiteral(" />");
            } else {
                saved += tag + u'>';
                open.append(name);
                // Script and style are no markup up to their end tag.
                if (kind != Language::Xml &&
                    (name.compare(u"script", Qt::CaseInsensitive) == 0 ||
                     name.compare(u"style", Qt::CaseInsensitive) == 0)) {
                    const qsizetype end = line.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                    saved += line.mid(i, end < 0 ? -1 : end - i);
                    i = end < 0 ? line.size() : end;
                }
            }
        }
    }
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        saved += QStringLiteral("</%1>").arg(*it);
    return saved;
}

// Real lines, a sample for each option set, typed key by key: every line
// whose brackets and quotes are all code saves as it was typed, and a line of
// markup as it reads with the tags the editor closed.
TEST_F(Typing, RealLinesSaveAsTyped)
{
    const Lines own = FixtureLines();
    ASSERT_GT(own.size(), 40u);
    // The installed lines by language, in an order of their own each.
    std::map<Language, Lines> installed;
    for (auto &entry : InstalledLines())
        installed[entry.first].push_back(std::move(entry));
    QRandomGenerator random(56);
    for (auto &[kind, lines] : installed)
        std::shuffle(lines.begin(), lines.end(), random);
    constexpr std::size_t kSamplePerLanguage = 250;
    std::map<Language, std::size_t> next;
    int typed = 0;
    // Lines of markup that came out with tags the editor closed, by language.
    std::map<Language, int> tagsClosed;
    const TCodeInsightForHtml tags(SourcePath(QStringLiteral("data/html.xml")), QString());
    for (const OptionSet &set : kOptionSets) {
        // A document for each language, used line after line.
        std::map<Language, TEditorForm *> forms;
        for (const Source &source : kSources)
            forms[source.Kind] = Prepare(QString::fromLatin1(source.File), source.Before, set);
        Lines sample = own;
        for (auto &[kind, lines] : installed)
            for (std::size_t n = 0; n < kSamplePerLanguage && next[kind] < lines.size(); ++n)
                sample.push_back(lines[next[kind]++]);
        for (const auto &[kind, line] : sample) {
            const Source &source = SourceOf(kind);
            TEditorForm *form = forms[kind];
            const QString before = QString::fromLatin1(source.Before);
            // The highlighter reads the line in its place first.
            form->Editor->SetText(before + line);
            if (!AidsCanTypeIt(form->Editor, form->Editor->Lines()->GetCount(), kind == Language::Xml))
                continue;
            const std::optional<QString> want =
                IsMarkup(kind) ? TypedWithTagsClosed(line, kind, tags) : std::optional<QString>(line);
            if (!want)
                continue;
            // The line's indentation stands in the file already, as Enter
            // leaves it: typed blanks on an empty line follow the tab option.
            qsizetype blanks = 0;
            while (blanks < line.size() && line[blanks] == u' ')
                ++blanks;
            // Every other line of markup is typed before a word there is
            // already: the end tags go between the two.
            const QString word = IsMarkup(kind) && typed % 2 == 1 ? QStringLiteral("end.") : QString();
            form->Editor->SetText(before + line.left(blanks) + word);
            form->FormActivate(); // the window typed into is the active one
            MoveToEnd(form);
            const TBufferCoord end = form->Editor->CaretXY();
            form->Editor->SetCaretXY(BufferCoord(end.Char - int(word.size()), end.Line));
            TypeStepping(form, line.mid(blanks));
            QByteArray saved;
            ASSERT_TRUE(form->SaveToBytes(saved));
            EXPECT_EQ(saved, Saved(before + *want + word)) << set.Name << ": " << line.toStdString() << " before "
                                                          << word.toStdString();
            ++typed;
            if (*want != line)
                ++tagsClosed[kind];
        }
        for (auto &[kind, form] : forms)
            delete form->parentWidget();
    }
    std::printf("typed %d lines under %zu option sets; tags closed in %d HTML, %d XML and %d PHP page lines\n",
                typed, std::size(kOptionSets), tagsClosed[Language::Html], tagsClosed[Language::Xml],
                tagsClosed[Language::Page]);
    EXPECT_GT(typed, 1000);
    // The markup typed is more than lines without tags.
    for (Language kind : {Language::Html, Language::Xml, Language::Page})
        EXPECT_GT(tagsClosed[kind], 100) << int(kind);
}

} // namespace

} // namespace typing_test
