// Code typed key by key into a document window's editor, with the closing
// brackets, quotes and the "{" block under every set of options a user can
// pick: what is saved is what was typed. A table of lines that once came out
// broken, then lines of real PHP, JavaScript, CSS and HTML taken from the
// files installed on the machine and from a fixture of our own.
#include "common/DocumentFixture.h"
#include "common/TestPaths.h"

#include "highlight/VeHighlighterAttributes.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <map>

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
            Type(form, QString::fromLatin1(row.Keys));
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

// ---------------------------------------------------------------- real lines

enum class Language { Php, JavaScript, Css, Html };

struct Source {
    Language Kind;
    const char *File; // the document typed into
    const char *Before;
};

const Source kSources[] = {{Language::Php, "t.php", "<?php\n"},
                           {Language::JavaScript, "t.js", ""},
                           {Language::Css, "t.css", ""},
                           {Language::Html, "t.html", ""}};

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
        // Only lines the aids take part in.
        if (!std::any_of(line.begin(), line.end(), [](char c) { return std::strchr("()[]{}\"'", c); }))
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
                          {"/usr/share/doc", ".html", Language::Html}};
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
// quotes only at both ends of a one-line string of the highlighter's.
bool AidsCanTypeIt(TCustomVeEdit *editor, int lineNumber)
{
    const QString line = editor->Lines()->Get(lineNumber - 1);
    QString open;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool quote = c == u'"' || c == u'\'';
        if (!quote && !QStringView(u"()[]{}").contains(c))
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

// Real lines, a sample for each option set, typed key by key: every line
// whose brackets and quotes are all code saves as it was typed.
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
            if (!AidsCanTypeIt(form->Editor, form->Editor->Lines()->GetCount()))
                continue;
            // The line's indentation stands in the file already, as Enter
            // leaves it: typed blanks on an empty line follow the tab option.
            qsizetype blanks = 0;
            while (blanks < line.size() && line[blanks] == u' ')
                ++blanks;
            form->Editor->SetText(before + line.left(blanks));
            MoveToEnd(form);
            Type(form, line.mid(blanks));
            QByteArray saved;
            ASSERT_TRUE(form->SaveToBytes(saved));
            EXPECT_EQ(saved, Saved(before + line)) << set.Name << ": " << line.toStdString();
            ++typed;
        }
        for (auto &[kind, form] : forms)
            delete form->parentWidget();
    }
    std::printf("typed %d lines under %zu option sets\n", typed, std::size(kOptionSets));
    EXPECT_GT(typed, 1000);
}

} // namespace

} // namespace typing_test
