// The TeX export compiled with pdflatex and read back with pdftotext: the PDF
// holds every character of the source as typed (quotes, TeX's special
// characters, text of long lines), in order, and a file of 30,000 lines builds.

#include "../highlight/support/FullPhpHtmlMulti.h"
#include "export/VeExporterTeX.h"
#include "support/ExportFixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace exporttest;

namespace {

// Characters no font of the document has; the PDF shows the replacement mark.
const QString kWithoutGlyph = QString::fromUtf16(u"\u4E2D\u2713\U0001F600");

// The continuation mark as pdftotext reads it.
const QString kMarkText = QString::fromUtf16(u"\u2190");

struct TBuild {
    bool Ok = false;
    QString Log;
    QString Text; // pdftotext's output
};

// Writes the export to a temporary folder, runs pdflatex on it and reads the PDF back.
TBuild Compile(TVeExporterTeX &tex)
{
    TBuild build;
    QTemporaryDir dir;
    tex.SaveToFile(dir.filePath(QStringLiteral("doc.tex")));
    QProcess latex;
    latex.setWorkingDirectory(dir.path());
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
    build.Ok = text.exitCode() == 0;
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
                                "texlive-fonts-recommended, poppler-utils)";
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
        QString::fromUtf16(u"$u = \"caf\u00E9 \u00DF \u00FC \u00C5 \u4E2D \u2713 \U0001F600 \u00A9 \u00B0\";"),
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
}

} // namespace
