// Skimming a line (the range after it without its tokens) must end exactly
// where scanning it ends: the PHP highlighter alone and inside the PHP-and-HTML
// multi-language highlighter, on tricky lines and on real library code.

#include "common/TestPaths.h"

#include "highlight/VePHPSyn.h"
#include "support/FullPhpHtmlMulti.h"
#include "support/HighlighterChecks.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace skim_test {

namespace {

// The range after `line` from `start`, scanned.
TVeRange Scanned(TVeCustomHighlighter &hl, TVeRange start, const QString &line)
{
    hl.SetRange(start);
    hl.SetLine(line, 0);
    hl.NextToEol();
    return hl.GetRange();
}

// Skims `line` from `start`: whether it could, and the range then (the
// start itself when it could not: a refused skim changes nothing).
std::pair<bool, TVeRange> Skimmed(TVeCustomHighlighter &hl, TVeRange start, const QString &line)
{
    hl.SetRange(start);
    const bool skimmed = hl.SkimLine(line);
    return {skimmed, hl.GetRange()};
}

// The ranges after each line of a text scanned from the top, and how many
// lines a skim from the same state got right (every skim must be right).
struct TSkimRun {
    int Lines = 0;
    int Skimmed = 0;
    std::string Error;
};

TSkimRun CompareOverText(TVeCustomHighlighter &hl, const QStringList &lines)
{
    TSkimRun run;
    hl.ResetRange();
    TVeRange before = hl.GetRange();
    for (const QString &line : lines) {
        const TVeRange after = Scanned(hl, before, line);
        const auto [skimmed, range] = Skimmed(hl, before, line);
        const TVeRange expected = skimmed ? after : before;
        if (range != expected && run.Error.empty())
            run.Error = "line " + std::to_string(run.Lines + 1) + " \"" + hlcheck::Describe(line) + "\": skim " +
                        std::to_string(range) + ", scan " + std::to_string(after);
        run.Skimmed += skimmed ? 1 : 0;
        ++run.Lines;
        before = after;
    }
    return run;
}

struct SkimCase {
    const char16_t *Before; // lines scanned first, separated by '\n', to reach the state
    const char16_t *Line;
    bool Skims;
};

void PrintTo(const SkimCase &c, std::ostream *os) { *os << hlcheck::Describe(QString::fromUtf16(c.Line)); }

const SkimCase kCases[] = {
    // Code: strings, escapes, comments that close on the line.
    {u"", u"$a = 'it\\'s' . \"say \\\"hi\\\"\\\\\" . $b; // done", true},
    {u"", u"$x = 1 /* one */ + 2; # two", true},
    {u"", u"#[Attribute] function f($a) { return $a <<= 2 << 'x'; }", true},
    {u"", u"if ($a <= $b && $c >= $d) { $e = $f ?: $g; }", true},
    {u"", u"$s = \"multi", true},       // a string runs on
    {u"", u"$s = 'multi \\", true},     // an escaped quote runs on
    {u"", u"/** Opens a doc comment", true},
    {u"", u"$a = 1; */ $b = '", true},  // "*/" in code is two symbols
    {u"", u"", true},
    // Left to the scan: expansions, heredocs, "?>" after a line comment, line-breaking units.
    {u"", u"echo \"Hello $name\";", false},
    {u"", u"echo \"{$a['b']}\";", false},
    {u"", u"echo \"\\u{212A}$\u212Aelvin\";", false},
    {u"", u"$t = <<<EOT", false},
    {u"", u"$t = <<< 'EOT'", false},
    {u"", u"// a comment ?> 'text", false},
    {u"", u"$a = 1;\r$b = '", false},
    // From inside a string or a comment.
    {u"$s = \"runs", u"on\\\" and on", true},
    {u"$s = \"runs", u"on\" . 'and' . \"again", true},
    {u"$s = \"runs", u"on $var\"", false},
    {u"$s = 'runs", u"on $var' . \"x\"; /* c", true},
    {u"/**", u" * @param int $a the \"first\" one's value", true},
    {u"/**", u" */", true},
    {u"/**", u" */ $a = \"b $c\";", false},
    // Heredocs: body lines skim; a line that may hold the label is scanned.
    {u"$t = <<<EOT", u"  body with 'quotes' and \"$vars\"", true},
    {u"$t = <<<EOT", u"EOT;", false},
    {u"$t = <<<EOT", u"EOX;", false},
    {u"$t = <<<EOT", u"EOTS", true},
    {u"$t = <<<EOT", u"EO\u212A", false},
    {u"$t = <<<'EOT'", u"  $nowdoc {$text}", true},
    {u"$t = <<<'EOT'", u"EOT, 1);", false},
};

class SkimPhpLine : public ::testing::TestWithParam<SkimCase>
{
};

// Each case from the state its lines lead to, in PHP alone and in a PHP block of the page.
TEST_P(SkimPhpLine, EndsWhereTheScanEnds)
{
    const SkimCase &c = GetParam();
    const QString line = QString::fromUtf16(c.Line);
    QStringList before = QString::fromUtf16(c.Before).split(u'\n', Qt::SkipEmptyParts);

    TVePHPSyn php;
    hlcheck::TFullPhpHtmlMulti page;
    before.prepend(QStringLiteral("<?php"));
    for (TVeCustomHighlighter *hl : {static_cast<TVeCustomHighlighter *>(&php), page.Highlighter}) {
        SCOPED_TRACE(hl == &php ? "PHP" : "page");
        hl->ResetRange();
        for (const QString &l : before)
            RangeAfterLine(*hl, l, 0);
        const TVeRange start = hl->GetRange();
        const TVeRange scanned = Scanned(*hl, start, line);
        const auto [skimmed, range] = Skimmed(*hl, start, line);
        EXPECT_EQ(skimmed, c.Skims);
        EXPECT_EQ(range, skimmed ? scanned : start);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SkimPhpLine, ::testing::ValuesIn(kCases));

// The page's own texts are scanned: the host language, the end of a PHP block,
// and a block of an embedded language that does not skim.
TEST(SkimPage, LeavesMarkersAndOtherLanguagesToTheScan)
{
    hlcheck::TFullPhpHtmlMulti page;
    TVeCustomHighlighter &hl = *page.Highlighter;
    const QString nul = QStringLiteral("$a = 'x") + QChar(0) + QStringLiteral("y';");
    const QString surrogates = QStringLiteral("$a = '\U0001F600' . \"") + QChar(0xD800) + QStringLiteral("\";");
    const std::pair<QString, QString> refused[] = {
        {QString(), QStringLiteral("<p class=\"a\">text</p>")}, // host text
        {QStringLiteral("<?php"), QStringLiteral("$a = 1; ?>")},  // the block's end
        {QStringLiteral("<?php"), QStringLiteral("$a = 1; // ?> ends it")},
        {QStringLiteral("<script>"), QStringLiteral("var a = 'x';")}, // JavaScript
        {QStringLiteral("<?php"), surrogates},
        {QStringLiteral("<?php"), nul},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(hlcheck::Describe(c.second));
        hl.ResetRange();
        if (!c.first.isEmpty())
            RangeAfterLine(hl, c.first, 0);
        const TVeRange start = hl.GetRange();
        EXPECT_FALSE(hl.SkimLine(c.second));
        EXPECT_EQ(hl.GetRange(), start);
    }
}

// Real library code: every skim agrees with the scan, and most lines skim.
TEST(SkimPage, AgreesWithTheScanOnLibraryCode)
{
    QStringList files;
    for (const QString &dir : {QStringLiteral("/usr/share/php/tcpdf"), SourcePath(QStringLiteral("tests/export/fixtures"))}) {
        QDirIterator it(dir, {QStringLiteral("*.php")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    ASSERT_FALSE(files.isEmpty());
    TVePHPSyn php;
    hlcheck::TFullPhpHtmlMulti page;
    int lines = 0;
    int skimmed = 0;
    for (const QString &name : files) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QStringList text = QString::fromUtf8(file.readAll()).split(u'\n');
        for (TVeCustomHighlighter *hl : {static_cast<TVeCustomHighlighter *>(&php), page.Highlighter}) {
            const TSkimRun run = CompareOverText(*hl, text);
            EXPECT_EQ(run.Error, "") << name.toStdString() << (hl == &php ? " (PHP)" : " (page)");
            if (hl != &php) {
                lines += run.Lines;
                skimmed += run.Skimmed;
            }
        }
    }
    // Library code is mostly PHP blocks of plain code and comments.
    EXPECT_GT(skimmed, lines / 2) << skimmed << " of " << lines;
}

} // namespace

} // namespace skim_test
