// The editor data module: highlighter choice by file name, the dialogs'
// filter text, stored colours and styles, the heredoc slots, the language at
// the caret and auto-correction following the active editor.
#include "common/LoadedText.h"
#include "common/DocumentFixture.h"

#include "highlight/VeCssSyn.h"
#include "highlight/VeHighlighterAttributes.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"
#include "highlight/VePythonSyn.h"
#include "highlight/VeSQLSyn.h"
#include "editcore/VeAutoCorrect.h"
#include "text/VeTextFile.h"

#include <QBuffer>

#include <QTest>

#include <iterator>

namespace editor_module_test {

using EditorModuleTest = DocumentFixture;

TEST_F(EditorModuleTest, DetermineHighlighterTakesTheFirstMatchInComponentOrder)
{
    const struct {
        const char *file;
        const char *component;
    } cases[] = {
        {"/w/index.PHP", "PHP_HTML_XML_CSS_JS"},
        {"/w/lib.inc", "PHP_HTML_XML_CSS_JS"},
        {"/w/page.shtml", "HTML"},
        {"/w/a.xslt", "XML"},
        {"/w/q.sql", "SQL"},
        {"/w/app.js", "JavaScript"},
        {"/w/s.css", "CSS"},
        {"/w/m.pm", "Perl"},
        {"/w/x.py", "Python"},
        {"/w/r.rbw", "Ruby"},
        {"/w/A.Java", "Java"},
        {"/w/a.txt", ""},
        {"/w/php", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(TEditorModule::ComponentName(module->DetermineHighlighter(QString::fromLatin1(c.file))),
                  QString::fromLatin1(c.component));
    }
}

TEST_F(EditorModuleTest, FilterTextOfTheDialogs)
{
    QString handed;
    module->OnFiltersChanged = [&](const QString &filters) { handed = filters; };
    module->UpdateFilters();
    const QString expected = QStringLiteral(
        "All Supported Formats|*.php;*.php3;*.phtml;*.inc;*.tpl;*.htm;*.html;*.shtml;*.xml;*.xsd;*.xsl;*.xslt;"
        "*.sql;*.js;*.css;*.pl;*.pm;*.py;*.rb;*.rbw;*.java;|"
        "PHP Formats|*.php;*.php3;*.phtml;*.inc;*.tpl|HTML Formats|*.htm;*.html;*.shtml|"
        "XML Formats|*.xml;*.xsd;*.xsl;*.xslt|SQL Formats|*.sql|JavaScript Formats|*.js|CSS Formats|*.css|"
        "Perl Formats|*.pl;*.pm|Python Formats|*.py|Ruby Formats|*.rb;*.rbw|Java Formats|*.java|"
        "All Formats|*.*");
    EXPECT_EQ(module->Filters(), expected);
    EXPECT_EQ(handed, expected);
}

TEST_F(EditorModuleTest, ParseAttribute)
{
    const struct {
        const char *value;
        TColor background;
        TColor foreground;
        unsigned style;
    } cases[] = {
        {"00FFFFFF000000001000", clWhite, clBlack, 1},
        {"00ff00000000FF000101", 0x00FF0000, 0x0000FF00, 2 | 8},
        {"FF000005FF0000080011", clWindow, clWindowText, 4 | 8},
        // Digits that do not convert give the window colours.
        {"0000GG00$00000FF1x1 ", clWindow, clWindowText, 1 | 4},
        {"0x00FFFF000000FF1111", clWindow, 0x000000FF, 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        TVeHighlighterAttributes attribute(QStringLiteral("Key"), QStringLiteral("Key"));
        attribute.SetStyle(TFontStyles::FromBits(15));
        TEditorModule::ParseAttribute(QString::fromLatin1(c.value), attribute);
        EXPECT_EQ(attribute.Background(), c.background);
        EXPECT_EQ(attribute.Foreground(), c.foreground);
        EXPECT_EQ(attribute.Style().Bits(), c.style);
    }
    // Any other length leaves the attribute as it was.
    for (const char *value : {"", "00FFFFFF00000000100", "00FFFFFF0000000010000"}) {
        TVeHighlighterAttributes attribute(QStringLiteral("Key"), QStringLiteral("Key"));
        attribute.SetBackground(clRed);
        attribute.SetForeground(clBlue);
        attribute.SetStyle(TFontStyles::FromBits(2));
        TEditorModule::ParseAttribute(QString::fromLatin1(value), attribute);
        EXPECT_EQ(attribute.Background(), clRed);
        EXPECT_EQ(attribute.Foreground(), clBlue);
        EXPECT_EQ(attribute.Style().Bits(), 2u);
    }
}

TEST_F(EditorModuleTest, LoadHighlightersReadsTheSections)
{
    TVeHighlighterAttributes *comment = module->PHP->GetAttribute(0);
    const QString commentKey = comment->Name();
    TScheme *firstScheme = module->PHP_HTML_XML_CSS_JS->Schemes()->Items(0);
    ASSERT_NE(firstScheme, nullptr);
    config->Write(QStringLiteral("PHP"), QStringLiteral("Filter"), QStringLiteral("*.php;*.txt"));
    config->Write(QStringLiteral("PHP"), commentKey, QStringLiteral("00FFFFFF000000FF0100"));
    config->Write(QStringLiteral("PHP_HTML_XML_CSS_JS"), firstScheme->SchemeName(),
                  QStringLiteral("0000FF0000FF00000010"));
    config->Write(QStringLiteral("PHP_HTML_XML_CSS_JS"), QStringLiteral("Filter"), QStringLiteral("*.nothing"));
    config->Write(QStringLiteral("General"), QStringLiteral("SQLDialect"), 0);
    module->LoadHighlighters();
    EXPECT_EQ(module->PHP->GetDefaultFilter(), QStringLiteral("*.php;*.txt"));
    EXPECT_EQ(comment->Foreground(), 0x000000FF);
    EXPECT_EQ(comment->Style().Bits(), 2u);
    EXPECT_EQ(firstScheme->MarkerAttri()->Background(), 0x0000FF00);
    EXPECT_EQ(firstScheme->MarkerAttri()->Style().Bits(), 4u);
    // The multi-language highlighter's masks are read too (they pick the highlighter of PHP files).
    EXPECT_EQ(module->PHP_HTML_XML_CSS_JS->GetDefaultFilter(), QStringLiteral("*.nothing"));
    EXPECT_EQ(module->SQL->SQLDialect(), TSQLDialect(0));
    // .txt now goes to PHP.
    EXPECT_EQ(module->DetermineHighlighter(QStringLiteral("a.txt")), static_cast<TVeCustomHighlighter *>(module->PHP));
}

TEST_F(EditorModuleTest, HeredocSlots)
{
    EXPECT_EQ(module->IndexOfHeredocHL(module->PHP), 1);
    EXPECT_EQ(module->IndexOfHeredocHL(module->CSS), -1);
    EXPECT_EQ(module->IndexOfHeredocHL(nullptr), -1);
    EXPECT_GE(module->GetSchemeIndex(module->PHP), 0);
    EXPECT_EQ(module->GetSchemeIndex(module->Python), -1);
    EXPECT_EQ(module->GetSchemeIndex(nullptr), -1);

    // A PHP line stores the slot form, an HTML line the scheme form of the host.
    WriteFile(QStringLiteral("index.php"), "<p>\n<?php\n$a = 1;\n?>\n<b>\n");
    TEditorForm *form = Open(QStringLiteral("index.php"));
    TVeEditStringList *lines = form->Editor->Lines();
    EXPECT_EQ(std::uint32_t(lines->GetRange(2)) >> 28, 1u);
    EXPECT_EQ(std::uint32_t(lines->GetRange(4)) & 15u, 1u);
}

TEST_F(EditorModuleTest, LanguageAtTheCaret)
{
    WriteFile(QStringLiteral("index.php"),
              "<p>x</p>\n<?php $a = 1; ?>\n<style> p { color: red } </style>\n<b><?php echo 1; ?></b>\n");
    WriteFile(QStringLiteral("a.pl"), "print 1;\n");
    WriteFile(QStringLiteral("a.txt"), "text\n");
    TEditorForm *form = Open(QStringLiteral("index.php"));
    EXPECT_EQ(module->GetSyntaxSchemeAtCaretXY(), lkOther) << "no editor served";
    form->FormActivate();
    EXPECT_EQ(module->Editor(), form->Editor);
    const struct {
        int x, y;
        TLanguageKind kind;
    } places[] = {{2, 1, lkHtml}, {10, 2, lkPhp}, {14, 3, lkCss},
                  // Text typed joins the language before the caret: right before
                  // "<?php" or "<style>", and right after "?>", the page's.
                  {1, 2, lkHtml}, {1, 3, lkHtml}, {4, 4, lkHtml}, {20, 4, lkHtml}};
    for (const auto &p : places) {
        form->Editor->SetCaretXY(BufferCoord(p.x, p.y));
        EXPECT_EQ(module->GetSyntaxSchemeAtCaretXY(), p.kind) << p.x << ":" << p.y;
    }
    TEditorForm *perl = Open(QStringLiteral("a.pl"));
    perl->FormActivate();
    EXPECT_EQ(module->GetSyntaxSchemeAtCaretXY(), lkPerl);
    TEditorForm *text = Open(QStringLiteral("a.txt"));
    text->FormActivate();
    EXPECT_EQ(module->GetSyntaxSchemeAtCaretXY(), lkOther);
}

TEST_F(EditorModuleTest, AutoCorrectionFollowsTheActiveEditor)
{
    // The list file has a byte-order mark; one item a line, split at its tab.
    QString items = QStringLiteral("teh\tthe\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : items)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    WriteFile(QStringLiteral("autocorrect.dat"), bytes);
    config->Write(QStringLiteral("AutoCorrection"), QStringLiteral("MouseDown"), true);
    config->Write(QStringLiteral("AutoCorrection"), QStringLiteral("MaintainCase"), false);
    module->LoadAutoCorrection();
    EXPECT_TRUE(module->AutoCorrection->Enabled());
    EXPECT_EQ(module->AutoCorrection->Options(), TAsVeAutoCorrectOptions({ascoIgnoreCase, ascoCorrectOnMouseDown}));
    ASSERT_EQ(module->AutoCorrection->Items()->GetCount(), 1);

    host->area.show();
    TEditorForm *first = host->NewForm(QStringLiteral("Untitled0.txt"));
    TEditorForm *second = host->NewForm(QStringLiteral("Untitled1.txt"));
    first->FormActivate();
    first->Editor->setFocus();
    QTest::keyClicks(first->Editor, QStringLiteral("teh x"));
    EXPECT_EQ(first->Editor->Lines()->Get(0), QStringLiteral("the x"));

    // The other editor is served now; the first one is left alone.
    second->FormActivate();
    QTest::keyClicks(first->Editor, QStringLiteral(" teh x"));
    EXPECT_EQ(first->Editor->Lines()->Get(0), QStringLiteral("the x teh x"));
    QTest::keyClicks(second->Editor, QStringLiteral("teh x"));
    EXPECT_EQ(second->Editor->Lines()->Get(0), QStringLiteral("the x"));

    // Closing the served window leaves nothing served.
    saveAnswers = {mrNo};
    second->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module->Editor(), nullptr);
    EXPECT_EQ(module->AutoCorrection->Editor(), nullptr);
}

TEST_F(EditorModuleTest, RangeThreadsScanWithACopyLikeTheModulesHighlighter)
{
    // A long text whose lines open and close every state the PHP-and-HTML
    // highlighter carries across lines; read a megabyte at a time, so that the
    // threads get pieces that start in the middle of such states.
    const char *const pieces[] = {
        "<p>plain <b>html</b></p>", "<?php", "?>", "$a = \"open", "string\";", "/* a", "comment */",
        "$b = <<<EOT", "heredoc $b", "EOT;", "<script>", "var x = '/*'; /* js", "*/ </script>",
        "<style> p { color: red; /*", "*/ } </style>", "<!-- html", "-->", "",
    };
    QStringList lines;
    for (int i = 0; i < 300000; ++i)
        lines << QString::fromUtf8(pieces[(i * 7 + i / 13) % int(std::size(pieces))]);
    QByteArray bytes = lines.join(u'\n').toUtf8();
    const auto load = [&bytes](TVeEdit &edit) { LoadBytes(*edit.Lines(), bytes); };
    // With a language switched off, the copy leaves it out as well.
    for (const bool phpEnabled : {true, false}) {
        SCOPED_TRACE(phpEnabled ? "PHP on" : "PHP off");
        module->PHP->SetEnabled(phpEnabled);
        TVeEdit threaded, whole;
        load(threaded);
        load(whole);
        whole.SetLazyScanLines(INT_MAX);
        threaded.SetRangeScanThreads(2);
        threaded.SetHighlighter(module->PHP_HTML_XML_CSS_JS);
        ASSERT_TRUE(threaded.RangeWorkerRunning());
        whole.SetHighlighter(module->PHP_HTML_XML_CSS_JS);
        threaded.EnsureRangesScanned(INT_MAX);
        int differences = 0;
        for (int i = 0; i < whole.Lines()->GetCount(); ++i)
            differences += threaded.Lines()->GetRange(i) != whole.Lines()->GetRange(i);
        EXPECT_EQ(differences, 0);
    }
    module->PHP->SetEnabled(true);
    // Other highlighters have no copy: their long texts are scanned in idle time.
    TVeEdit other;
    load(other);
    other.SetHighlighter(module->SQL);
    EXPECT_FALSE(other.RangeWorkerRunning());
}

} // namespace editor_module_test
