// The TeX export compiled with pdflatex and read back with pdftotext: the PDF
// holds every character of the source as typed (quotes, TeX's special
// characters, text of long lines), in order, and a file of 30,000 lines builds.

#include "../highlight/support/FullPhpHtmlMulti.h"
#include "export/TeXLatin.h"
#include "export/VeExporterTeX.h"
#include "support/ExportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace tex_pdflatex_test {

using namespace exporttest;

namespace {

// Characters no font of the document has (a check mark, an emoji, a Korean
// syllable, the eng and the j with caron the typewriter font lacks); the PDF
// shows the replacement mark.
const QString kWithoutGlyph = QString::fromUtf16(u"\u2713\U0001F600\uAC00\u014B\u014A\u01F0\u203D\u2126");

// The continuation mark as pdftotext reads it.
const QString kMarkText = QString::fromUtf16(u"\u2190");

struct TBuild {
    bool Ok = false;
    QString Log;
    QString Text;  // pdftotext's output
    QString Boxes; // the same with the box of each word ("-bbox")
};

// A word of the PDF and the edges of its box, in points.
struct TWord {
    QString Text;
    double Left = 0;
    double Right = 0;
    double Top = 0;
};

std::vector<TWord> Words(const QString &boxes)
{
    std::vector<TWord> words;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">"
                       "([^<]*)</word>"));
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(4);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({text, m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// Writes the export to a temporary folder, runs pdflatex on it and reads the PDF back.
TBuild Compile(TVeExporterTeX &tex)
{
    TBuild build;
    QTemporaryDir dir;
    tex.SaveToFile(dir.filePath(QStringLiteral("doc.tex")));
    QProcess latex;
    latex.setWorkingDirectory(dir.path());
    // The fonts TeX makes for a text (a minute of work on a busy machine) go
    // to the user's own font cache, which its tools share safely between runs
    // side by side; in the test program's own home they would be made anew
    // by every run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const passwd *user = ::getpwuid(::getuid()))
        environment.insert(QStringLiteral("HOME"), QFile::decodeName(user->pw_dir));
    latex.setProcessEnvironment(environment);
    latex.start(QStringLiteral("pdflatex"), {QStringLiteral("-interaction=nonstopmode"),
                                             QStringLiteral("-halt-on-error"), QStringLiteral("doc.tex")});
    latex.closeWriteChannel();
    latex.waitForFinished(300000);
    build.Log = QString::fromUtf8(latex.readAllStandardOutput());
    if (latex.exitStatus() != QProcess::NormalExit || latex.exitCode() != 0)
        return build;
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             dir.filePath(QStringLiteral("doc.pdf")), QStringLiteral("-")});
    text.waitForFinished(120000);
    build.Text = QString::fromUtf8(text.readAllStandardOutput());
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                              dir.filePath(QStringLiteral("doc.pdf")), QStringLiteral("-")});
    boxes.waitForFinished(120000);
    build.Boxes = QString::fromUtf8(boxes.readAllStandardOutput());
    build.Ok = text.exitCode() == 0 && boxes.exitCode() == 0;
    return build;
}

// The text without white space, continuation marks and page breaks: what
// must survive the trip through TeX character for character.
QString Visible(QString text)
{
    text.remove(kMarkText);
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

QString Expected(const QStringList &lines)
{
    QString text = Visible(lines.join(QLatin1Char('\n')));
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype width = text[i].isHighSurrogate() ? 2 : 1;
        out += kWithoutGlyph.contains(text.mid(i, width)) ? QStringLiteral("?") : text.mid(i, width);
        i += width - 1;
    }
    return out;
}

class TexPdfLatex : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"pdflatex", "pdftotext"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool
                             << " is not installed: the TeX export is not compiled (Debian packages "
                                "texlive-latex-base, texlive-latex-recommended, texlive-plain-generic, "
                                "texlive-fonts-recommended, texlive-lang-cyrillic, texlive-lang-greek, "
                                "cm-super-minimal, latex-cjk-common, latex-cjk-chinese-arphic-gbsn00lp, "
                                "latex-cjk-japanese-wadalab, "
                                "texlive-lang-other, poppler-utils)";
        tex.SetHighlighter(multi.Highlighter);
        tex.SetExportAsText(true);
        tex.SetUseBackground(true);
        tex.SetTabWidth(4);
        tex.SetPageStyleEmpty(true); // no page numbers among the text
    }

    hlcheck::TFullPhpHtmlMulti multi;
    TVeExporterTeX tex;
};

TEST_F(TexPdfLatex, RichFileReachesThePdfAsTyped)
{
    const QString longWord = QString(40, QLatin1Char('x')) + QStringLiteral("LONG") + QString(200, QLatin1Char('y'));
    const QStringList lines = {
        QStringLiteral("<?php"),
        QStringLiteral("// It's \"quoted\" `ticks` ''double'' ,,low,, !`x ?`y -- --- << >> fi fl"),
        QStringLiteral("$s = 'single' . \"double $a[k] {$b[1]} $1\" . `cmd`;"),
        QStringLiteral("\tif ($x) {"),
        QStringLiteral("\t\treturn 'tab-indented'; // \\ { } ~ ^ % $ & _ # @ < > |"),
        QStringLiteral("\t}"),
        QStringLiteral("$line = \"") + QString(30, QLatin1Char('-')) +
            QStringLiteral(" one hundred and more characters ") + QString(60, QLatin1Char('=')) +
            QStringLiteral(" end of the long line\";"),
        QStringLiteral("$w = '") + longWord + QStringLiteral("';"),
        QString::fromUtf16(u"$u = \"caf\u00E9 \u00DF \u00FC \u00C5 \u4E2D \u2713 \U0001F600 \u00A9 \u00B0 \uAC00 "
                           u"\u014B\u014A\u01F0\u203D\u2126\";"),
        QString(),
        QStringLiteral("?>"),
        QStringLiteral("<p class=\"x\">HTML &amp; text</p>"),
    };
    ASSERT_TRUE(tex.ExportAll(lines));
    const TBuild build = Compile(tex);
    ASSERT_TRUE(build.Ok) << build.Log.right(3000).toStdString();
    EXPECT_EQ(Visible(build.Text).toStdString(), Expected(lines).toStdString());
    // The long lines go on behind continuation marks: one per cut.
    EXPECT_EQ(build.Text.count(kMarkText), 1 + 3) << build.Text.toStdString();
}

// Each character takes one column of the monospaced font, whatever its kind:
// the bar after eight of them stands at the same place in every row, and a
// row of characters that TeX would set wider or join never runs past the
// right margin. Cyrillic and Greek print in their own letters.
TEST_F(TexPdfLatex, EveryCharacterTakesOneColumn)
{
    const QStringList cells = {
        QStringLiteral("abcdefgh"),
        QStringLiteral("<<<<<<<<"),
        QStringLiteral(">>>>>>>>"),
        QStringLiteral("********"),
        QStringLiteral("@@@@@@@@"),
        QStringLiteral("<>*@<>*@"),
        QStringLiteral("''``,,--"),
        QString::fromUtf16(u"\u00e9\u00df\u00fc\u00c5\u00a9\u00b0\u00e0\u00f1"),
        QString::fromUtf16(u"\u041f\u0440\u0438\u0432\u0435\u0442\u0416\u044f"),
        QString::fromUtf16(u"\u0391\u03bb\u03c6\u03ac\u03b2\u03b7\u03c4\u03bf"),
        QString::fromUtf16(u"\u4e2d\u6587\u5b57\u4e2d\u6587\u5b57\u4e2d\u6587"),
        QString::fromUtf16(u"\u3072\u3089\u304c\u306a\u30ab\u30bf\u3002\uff01"),
        QString::fromUtf16(u"\u65e5\u672c\u8a9e\u3092\u8aad\u99c5\u5186\u6c17"),
        QString::fromUtf16(u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e1a\u0e01"),
        QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd\u05da\u05dd\u05df\u05e5"),
        QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd\u0e01\u0e02\u0e03\u0e04"),
        QString::fromUtf16(u"\uac00\ud55c\uad6d\uc5b4\u9d00\u3400\u2713a"),
        // Letters that have final forms, in the form the text holds.
        QString::fromUtf16(u"\u05de\u05d9\u05dd\u05db\u05e0\u05e4\u05e6\u05d0"),
        // Marks on their letters: Thai vowels and tone marks, Hebrew points
        // (the shin with its dots, a dagesh, the holam of the vav).
        QString::fromUtf16(
            u"\u0e01\u0e34\u0e48\u0e19\u0e49\u0e33\u0e17\u0e35\u0e48\u0e19\u0e35\u0e48\u0e01\u0e38\u0e01\u0e39\u0e02"),
        QString::fromUtf16(
            u"\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd\u05e9\u05c2\u05d1\u05bc\u05b7\u05ea\u05d0\u05b8"),
        // Wide glyphs without height: the ideographic blank, the full-width low line.
        QString::fromUtf16(u"\u3000\uff3f\u3000\uff3f\u4e2d\u3000\uff3f\u3000"),
    };
    QStringList lines;
    lines << QStringLiteral("<?php /*");
    for (const QString &cell : cells)
        lines << cell + QStringLiteral("|");
    const QString wide = QString(300, QLatin1Char('>'));
    lines << wide << QStringLiteral("*/ ?>");
    ASSERT_TRUE(tex.ExportAll(lines));
    const TBuild build = Compile(tex);
    ASSERT_TRUE(build.Ok) << build.Log.right(3000).toStdString();

    const std::vector<TWord> words = Words(build.Boxes);
    ASSERT_FALSE(words.empty());
    const double left = words.front().Left;
    std::vector<double> bars;
    for (const TWord &word : words)
        if (word.Text.endsWith(QLatin1Char('|')))
            bars.push_back(word.Right);
    ASSERT_EQ(bars.size(), std::size_t(cells.size())) << build.Boxes.toStdString();
    const double column = (bars.front() - left) / 9;
    EXPECT_NEAR(column, 6.0, 0.1) << "Courier at 10 pt";
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_NEAR(bars[i], bars.front(), 0.3) << cells[qsizetype(i)].toStdString();

    // The 300 ">" are all on the page, in rows of 80 behind three marks:
    // nothing but a mark reaches beyond the 80th column.
    EXPECT_EQ(build.Text.count(QLatin1Char('>')), 300 + 8 + 2 + 1) << build.Text.toStdString();
    EXPECT_EQ(build.Text.count(kMarkText), 3);
    for (const TWord &word : words) {
        if (!word.Text.contains(kMarkText)) {
            EXPECT_LE(word.Right, left + 80 * column + 0.5) << word.Text.toStdString();
        }
    }

    // Latin, Cyrillic, Greek, Chinese, Japanese (kana, and kanji the Chinese
    // fonts lack) and Thai read back as typed;
    // Hebrew prints left to right in stored order, which pdftotext reads as
    // right-to-left text and turns round. Korean and the ideographs the
    // Chinese fonts lack print as the mark, one to a column.
    const QString visible = Visible(build.Text);
    for (int i : {7, 8, 9, 10, 11, 12, 13})
        EXPECT_TRUE(visible.contains(cells[i] + QLatin1Char('|'))) << cells[i].toStdString();
    QString hebrew = cells[14];
    std::reverse(hebrew.begin(), hebrew.end());
    QString shown = visible;
    shown.remove(QChar(0x202B)).remove(QChar(0x202C)); // the marks around right-to-left text
    EXPECT_TRUE(shown.contains(hebrew)) << build.Text.toStdString();
    EXPECT_TRUE(visible.contains(QStringLiteral("???????a|"))) << build.Text.toStdString();
    QString finals = cells[17];
    std::reverse(finals.begin(), finals.end());
    EXPECT_TRUE(shown.contains(finals)) << build.Text.toStdString();
    EXPECT_TRUE(visible.contains(cells[18] + QLatin1Char('|'))) << build.Text.toStdString();
    // Every glyph of the pointed Hebrew is there: the only marks of a missing
    // glyph are the Korean cell's seven (and the "?" of "<?php" and "?>").
    EXPECT_EQ(visible.count(QLatin1Char('?')), 7 + 2) << build.Text.toStdString();
}

TEST_F(TexPdfLatex, ThirtyThousandLinesCompile)
{
    QStringList lines;
    lines << QStringLiteral("<?php");
    for (int i = 1; i < 30000; ++i)
        lines << QStringLiteral("\t$v%1 = array('k' => %1, \"s\" => \"text %1\"); // line %1").arg(i);
    ASSERT_TRUE(tex.ExportAll(lines));
    const TBuild build = Compile(tex);
    ASSERT_TRUE(build.Ok) << build.Log.right(3000).toStdString();
    EXPECT_TRUE(Visible(build.Text) == Expected(lines)) << build.Text.right(2000).toStdString();
    // A file without such characters loads none of the fonts of other scripts.
    for (const char *font : {"gbsnu", "udmj", "dmj", "ttype", "cjhb"})
        EXPECT_FALSE(build.Log.contains(QLatin1String(font))) << font;
}

// Every character of the ranges set in the fonts of a script (Cyrillic,
// Greek, Hebrew, Thai, Chinese and Japanese), and of the Latin letters and
// signs around them, compiles and takes one column: one document holds them
// all, 64 columns to a row, each Thai mark and Hebrew point on a letter.
TEST_F(TexPdfLatex, EveryCharacterOfTheFontsRangesCompilesInOneColumn)
{
    const struct {
        char32_t First, Last;
    } ranges[] = {{0x00A0, 0x024F}, {0x0370, 0x03FF}, {0x0400, 0x052F}, {0x05B0, 0x05EA},
                  {0x0E01, 0x0E5B}, {0x1E00, 0x1FFF}, {0x2000, 0x218F}, {0x3000, 0x32FF},
                  {0x4E00, 0x9FFF}, {0xFE30, 0xFE4F}, {0xFF01, 0xFFEF}};
    const auto thaiMark = [](char32_t u) {
        return u == 0x0E31 || (u >= 0x0E34 && u <= 0x0E3A) || (u >= 0x0E47 && u <= 0x0E4E);
    };
    const auto hebrewPoint = [](char32_t u) {
        return (u >= 0x05B0 && u <= 0x05BC) || u == 0x05C1 || u == 0x05C2 || u == 0x05C7;
    };
    constexpr int kRowColumns = 64;
    QStringList lines{QStringLiteral("<?php /*")};
    QString row;
    int columns = 0;
    for (const auto &range : ranges) {
        for (char32_t u = range.First; u <= range.Last; ++u) {
            QString cell{QChar(char16_t(u))};
            if (thaiMark(u))
                cell.prepend(QChar(0x0E01));
            else if (hebrewPoint(u))
                cell.prepend(QChar(0x05E9));
            row += cell;
            if (++columns == kRowColumns) {
                lines << row + QStringLiteral("@@|");
                row.clear();
                columns = 0;
            }
        }
    }
    lines << row + QString(kRowColumns - columns, QLatin1Char('.')) + QStringLiteral("@@|") << QStringLiteral("*/ ?>");
    ASSERT_TRUE(tex.ExportAll(lines));
    const TBuild build = Compile(tex);
    ASSERT_TRUE(build.Ok) << build.Log.right(3000).toStdString();

    // The mark after each row, "@@|", is what no row holds.
    std::vector<double> bars;
    for (const TWord &word : Words(build.Boxes))
        if (word.Text.endsWith(QStringLiteral("@@|")))
            bars.push_back(word.Right);
    ASSERT_EQ(bars.size(), std::size_t(lines.size() - 2));
    for (std::size_t i = 0; i < bars.size(); ++i)
        ASSERT_NEAR(bars[i], bars.front(), 0.3) << lines[qsizetype(i + 1)].toStdString();
}

// Every Latin letter the exporter prints (of the Latin blocks, and the
// schwa), each precomposed and as a letter followed by its combining marks,
// and a letter with each mark that it has no precomposed form with: one
// document, 32 to a row, in a comment and again as a page's plain text,
// where a row begins with the letter itself. Every row reads back as written
// (the letters are compared composed, as Unicode makes them equal), ends in
// the same column and stands one row below the one before.
TEST_F(TexPdfLatex, EveryLatinLetterPrintsAsWritten)
{
    QStringList cells;
    int letters = 0;
    for (const auto &range : {std::pair<char32_t, char32_t>{0x00C0, 0x024F}, {0x0259, 0x0259}, {0x1E00, 0x1EFF}})
        for (char32_t u = range.first; u <= range.second; ++u) {
            if (!TeXPrintsLatinLetter(u))
                continue;
            ++letters;
            const QString letter{QChar(char16_t(u))};
            cells << letter;
            const QString decomposed = letter.normalized(QString::NormalizationForm_D);
            if (decomposed.size() > 1)
                cells << decomposed;
        }
    for (char16_t mark = 0x0300; mark <= 0x036F; ++mark)
        if (TeXSetsLatinMark(mark))
            cells << QStringLiteral("x") + QChar(mark) << QStringLiteral("\u01D6") + QChar(mark);
    // Letters of real texts that once printed as the mark, among them.
    for (const char16_t *named : {u"\u1EBF", u"\u1EC7", u"\u0259", u"\u018F", u"\u0126", u"\u0127", u"\u1E80",
                                  u"\u1E83", u"\u1E84", u"\u01D6", u"\u01D8", u"\u01DA", u"\u01DC", u"\u01A0",
                                  u"\u01A1", u"\u01AF", u"\u01B0", u"\u1E9E"})
        EXPECT_TRUE(cells.contains(QString::fromUtf16(named))) << QString::fromUtf16(named).toStdString();
    for (char32_t u = 0x1EA0; u <= 0x1EF9; ++u)
        EXPECT_TRUE(TeXPrintsLatinLetter(u)) << "Vietnamese U+" << std::hex << unsigned(u);
    // 560 of the 654 letters of the two blocks, and the schwa: the README lists the others.
    EXPECT_EQ(letters, 561);

    constexpr int kRowColumns = 32;
    QStringList lines{QStringLiteral("<?php /*")};
    QStringList rows;
    for (qsizetype i = 0; i < cells.size(); i += kRowColumns) {
        QString row = cells.mid(i, kRowColumns).join(QString());
        const qsizetype missing = kRowColumns - std::min<qsizetype>(kRowColumns, cells.size() - i);
        // The end of a row a word of its own, its box as high as the font's
        // whatever accents the letters before it carry.
        row += QString(missing, QLatin1Char('.')) + QStringLiteral(" @@|");
        rows << row;
    }
    lines << rows << QStringLiteral("*/ ?>") << rows;
    const qsizetype commentRows = rows.size();
    rows << rows;
    ASSERT_TRUE(tex.ExportAll(lines));
    const TBuild build = Compile(tex);
    ASSERT_TRUE(build.Ok) << build.Log.right(3000).toStdString();

    const QStringList read = build.Text.normalized(QString::NormalizationForm_C).split(QLatin1Char('\n'));
    for (const QString &row : rows) {
        const QString composed = row.normalized(QString::NormalizationForm_C);
        EXPECT_TRUE(read.contains(composed)) << composed.toStdString();
    }
    std::vector<double> bars;
    std::vector<double> tops;
    for (const TWord &word : Words(build.Boxes))
        if (word.Text.endsWith(QStringLiteral("@@|"))) {
            bars.push_back(word.Right);
            tops.push_back(word.Top);
        }
    ASSERT_EQ(bars.size(), std::size_t(rows.size()));
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_NEAR(bars[i], bars.front(), 0.3) << rows[qsizetype(i)].toStdString();
    // Each row right below the one before (a new page starts higher up; the
    // end of the comment is a row between): TeX moves a row with stacked
    // accents a little further down, but leaves no row between two.
    double pitch = 1e9;
    for (std::size_t i = 1; i < tops.size(); ++i)
        if (tops[i] > tops[i - 1])
            pitch = std::min(pitch, tops[i] - tops[i - 1]);
    for (std::size_t i = 1; i < tops.size(); ++i)
        if (tops[i] > tops[i - 1] && qsizetype(i) != commentRows) {
            EXPECT_LT(tops[i] - tops[i - 1], 1.5 * pitch) << rows[qsizetype(i)].toStdString();
        }
    // No letter came out as the mark of a missing glyph.
    EXPECT_EQ(Visible(build.Text).count(QLatin1Char('?')), 2) << build.Text.toStdString();
}

// Cyrillic, Greek and kana stored with their marks after the letter print
// as the same letters stored precomposed: the composed letter in one column,
// in the PDF's text as that letter, and no mark of a missing glyph. Marks
// that compose with nothing (the stress of Russian, say) are set over or
// under their letter, in its column, and read back after it.
TEST_F(TexPdfLatex, MarksComposeWithTheLettersOfEveryScript)
{
    const QString set = QString::fromUtf16(u"\u0435\u0301\u0430\u0301\u044b\u0301\u0451\u0301\u0441\u0327\u0434\u0323"
                                           u"\u03b5\u0303\u0436\u0301\u0304|");
    const QStringList composed = {
        QString::fromUtf16(u"\u0451\u0401\u0439\u0419\u0457\u045e\u0451\u0439|"),
        QString::fromUtf16(u"\u03ac\u03ad\u03ae\u03af\u03cc\u03cd\u03ce\u0390|"),
        QString::fromUtf16(u"\u304c\u3071\u30d7\u30b6\u304c\u3071\u30d7\u30b6|"),
    };
    QStringList lines{QStringLiteral("<?php /*")};
    for (const QString &row : composed) {
        const QString decomposed = row.normalized(QString::NormalizationForm_D);
        ASSERT_GT(decomposed.size(), row.size());
        lines << decomposed << row;
    }
    lines << set << QStringLiteral("*/ ?>");
    ASSERT_TRUE(tex.ExportAll(lines));
    const TBuild build = Compile(tex);
    ASSERT_TRUE(build.Ok) << build.Log.right(3000).toStdString();

    const QString visible = Visible(build.Text);
    for (const QString &row : composed)
        EXPECT_EQ(visible.count(row), 2) << row.toStdString() << " in " << build.Text.toStdString();
    EXPECT_TRUE(visible.normalized(QString::NormalizationForm_C).contains(set.normalized(QString::NormalizationForm_C)))
        << build.Text.toStdString();
    EXPECT_EQ(visible.count(QLatin1Char('?')), 2) << build.Text.toStdString(); // "<?php" and "?>"
    std::vector<double> bars;
    for (const TWord &word : Words(build.Boxes))
        if (word.Text.endsWith(QLatin1Char('|')))
            bars.push_back(word.Right);
    ASSERT_EQ(bars.size(), std::size_t(2 * composed.size() + 1)) << build.Boxes.toStdString();
    for (double bar : bars)
        EXPECT_NEAR(bar, bars.front(), 0.3);
}

} // namespace

} // namespace tex_pdflatex_test
