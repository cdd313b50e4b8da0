// The print engine: pagination with word wrap, the page range and copies of a
// real PDF job, selections, colours, and jobs that fail or are cancelled.
#include "print/VeEditPrint.h"
#include "print/VePrintOutput.h"

#include "common/QtPrint.h"
#include "highlight/VePHPSyn.h"
#include "platform/VeError.h"
#include "common/Patience.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace engine_test {

namespace {

QStringList NumberedLines(int count, const QString &prefix = QStringLiteral("line"))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << prefix + QString::number(i);
    return lines;
}

// The text of a PDF, one string per page.
QStringList PdfPages(const QString &fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(kPatienceMs));
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class PrintEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_print.PrinterInfo().FillDefault();
    }
    QString Pdf(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Rows per page of the default layout.
    int RowsPerPage()
    {
        m_print.SetLines({QStringLiteral("x")});
        m_print.GetPageCount();
        return (m_print.Margins.PixBottom - m_print.Margins.PixTop) / m_print.LineHeight();
    }

    QTemporaryDir m_dir;
    TVeEditPrint m_print;
};

} // namespace

TEST(PrintWrap, PositionsNeverLeaveARowTooLong)
{
    struct Case {
        const char *text;
        int maxCol;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"aaaa", 4, {}},
        {"aaaa bbbb cccc", 5, {5, 10}},
        {"aaaaaaaaaaaa", 4, {4, 8}},          // no break character: cut every maxCol
        {"f(a);g(b);h(c)", 6, {5, 10}},       // the second set of break characters
        {"ab cdefghijkl", 4, {3, 7, 11}},     // what the blanks left too long is cut hard
        {"abcdefg hij", 5, {5, 8}},           // a blank beyond reach: hard cut first
    };
    for (const Case &c : cases)
        EXPECT_EQ(TVeEditPrint::WrapPositions(QString::fromLatin1(c.text), c.maxCol), c.positions) << c.text;
}

TEST_F(PrintEngine, LongLinesTakeRowsAndStayOnOnePage)
{
    const int rowsPerPage = RowsPerPage();
    const int maxCol = m_print.MaxCol();
    ASSERT_GT(maxCol, 10);
    // A line of exactly maxCol characters is one row, one three times as long is three.
    QStringList lines(rowsPerPage - 2, QStringLiteral("short"));
    lines << QString(maxCol, u'W');
    m_print.SetLines(lines);
    EXPECT_EQ(m_print.GetPageCount(), 1);
    lines << QString(3 * maxCol, u'x');
    m_print.SetLines(lines);
    // The three rows do not fit under the others: the line moves whole to page 2.
    EXPECT_EQ(m_print.GetPageCount(), 2);
    EXPECT_EQ(m_print.Pages().at(1).FirstLine, rowsPerPage - 1);
    EXPECT_EQ(m_print.Pages().at(1).FirstRow, 0);
    m_print.Wrap = false;
    m_print.SetLines(lines);
    EXPECT_EQ(m_print.GetPageCount(), 1);
}

TEST_F(PrintEngine, ALineLongerThanAPageContinues)
{
    const int rowsPerPage = RowsPerPage();
    const int maxCol = m_print.MaxCol();
    m_print.SetLines({QStringLiteral("first"), QString(maxCol * (rowsPerPage + 5), u'y')});
    EXPECT_EQ(m_print.GetPageCount(), 2);
    EXPECT_EQ(m_print.Pages().at(1).FirstLine, 1);
    EXPECT_EQ(m_print.Pages().at(1).FirstRow, rowsPerPage - 1);
}

TEST_F(PrintEngine, PdfPagesHeadersAndCopies)
{
    const int rowsPerPage = RowsPerPage();
    m_print.SetLines(NumberedLines(2 * rowsPerPage + 3));
    m_print.Title = QStringLiteral("index.php");
    m_print.Header.Add(QStringLiteral("$TITLE$ page $PAGENUM$ of $PAGECOUNT$"), nullptr, 1, TAlignment::taCenter);
    m_print.Footer.Add(QStringLiteral("- $PAGENUM$ -"), nullptr, 1, TAlignment::taRightJustify);
    m_print.LineNumbers = true;
    m_print.Copies = 2;
    TVePdfOutput output(Pdf("job.pdf"));
    ASSERT_TRUE(m_print.Print(output)) << m_print.ErrorString().toStdString();
    const QStringList pages = PdfPages(Pdf("job.pdf"));
    ASSERT_EQ(pages.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const int page = i % 3 + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("index.php page %1 of 3").arg(page))) << i;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("- %1 -").arg(page))) << i;
    }
    // Every line once per copy, numbered; the last page ends with the last line.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1: line1")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("%1: line%1").arg(2 * rowsPerPage + 3)));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("line%1\n").arg(rowsPerPage + 1)));

    TVePdfOutput range(Pdf("range.pdf"));
    m_print.Copies = 1;
    ASSERT_TRUE(m_print.PrintRange(range, 2, 99));
    const QStringList ranged = PdfPages(Pdf("range.pdf"));
    ASSERT_EQ(ranged.size(), 2);
    EXPECT_TRUE(ranged[0].contains(QStringLiteral("page 2 of 3")));
}

// Without a printer the preview counts pages on the sheet of the default
// geometry; the PDF that printing then writes breaks its pages at the same
// lines, however many pages there are.
TEST_F(PrintEngine, WithoutAPrinterThePdfBreaksPagesWhereThePreviewDoes)
{
    QStringList lines;
    for (int i = 1; i <= 4000; ++i)
        lines << QStringLiteral("L%1 ").arg(i) + QString(i * 37 % 230, QChar(char16_t(u'a' + i % 26)));
    m_print.SetLines(lines);
    m_print.LineNumbers = true;
    const int previewPages = m_print.GetPageCount();
    const std::vector<TPageLine> previewBreaks = m_print.Pages();
    ASSERT_GT(previewPages, 50);

    const std::unique_ptr<TVePdfOutput> output = TVePdfOutput::WithoutPrinter(Pdf("sheet.pdf"));
    ASSERT_TRUE(m_print.Print(*output)) << m_print.ErrorString().toStdString();
    const QStringList pages = PdfPages(Pdf("sheet.pdf"));
    ASSERT_EQ(pages.size(), previewPages);
    // Each page starts with the line (or the continuation row) the preview
    // starts it with.
    for (int page = 1; page < previewPages; ++page) {
        const TPageLine &start = previewBreaks[std::size_t(page)];
        const QString first = pages[page].trimmed().section(u'\n', 0, 0).trimmed();
        if (start.FirstRow == 0)
            EXPECT_EQ(first.section(u' ', 0, 1), QStringLiteral("%1: L%1").arg(start.FirstLine + 1))
                << "page " << page + 1 << ": " << first.toStdString();
        else
            EXPECT_FALSE(first.contains(u':')) << "page " << page + 1 << ": " << first.toStdString();
    }
}

TEST_F(PrintEngine, SelectionPrintsTheSelectedText)
{
    const QStringList lines{QStringLiteral("\tone two three"), QStringLiteral("\tfour five six"),
                            QStringLiteral("seven eight nine")};
    m_print.SetLines(lines);
    m_print.SelectedOnly = true;
    struct Case {
        TBufferCoord begin, end;
        TVeSelectionMode mode;
        std::vector<const char *> present, absent;
    };
    const Case cases[] = {
        // "two" starts at character 6 of line 1 (after the tab); the selection ends before "five".
        {{6, 1}, {7, 2}, smNormal, {"two three", "four"}, {"one", "five", "seven"}},
        // A column block made right to left: the same columns on every line.
        {{11, 2}, {6, 1}, smColumn, {"two", "five"}, {"one", "three", "six"}},
        {{3, 2}, {2, 3}, smLine, {"four five six", "seven eight nine"}, {"one"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        m_print.SetSelection(true, c.begin, c.end, c.mode);
        const QString name = Pdf("sel") + QString::number(n++) + QStringLiteral(".pdf");
        TVePdfOutput output(name);
        ASSERT_TRUE(m_print.Print(output));
        const QString text = PdfPages(name).join(u'\n');
        for (const char *p : c.present)
            EXPECT_TRUE(text.contains(QLatin1String(p))) << p << " in " << text.toStdString();
        for (const char *a : c.absent)
            EXPECT_FALSE(text.contains(QLatin1String(a))) << a << " in " << text.toStdString();
    }
    // Without a selection nothing is printed.
    m_print.SetSelection(false, {}, {}, smNormal);
    TVePdfOutput none(Pdf("none.pdf"));
    EXPECT_TRUE(m_print.Print(none));
    EXPECT_FALSE(QFile::exists(Pdf("none.pdf")));
}

TEST_F(PrintEngine, ColoursComeFromTheHighlighterWhenAsked)
{
    TVePHPSyn php;
    php.GetDefaultAttribute(VE_ATTRIB_STRING)->SetForeground(0x0000FF); // red in BGR
    m_print.SetHighlighter(&php);
    m_print.SetLines({QStringLiteral("$a = 'WWWWWWWWWWWWWWWWWWWW';")});
    QImage page(m_print.PrinterInfo().GetPrintableWidth(), m_print.PrinterInfo().GetPrintableHeight(),
                QImage::Format_RGB32);
    const auto redPixels = [&] {
        page.fill(Qt::white);
        QPainter painter(&page);
        m_print.InitPrint(painter);
        m_print.PrintToCanvas(painter, 1);
        painter.end();
        int red = 0;
        for (int y = m_print.Margins.PixTop; y < m_print.Margins.PixTop + m_print.LineHeight(); ++y)
            for (int x = m_print.Margins.PixLeft; x < m_print.Margins.PixRight; ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    m_print.Colors = true;
    EXPECT_GT(redPixels(), 50);
}

TEST_F(PrintEngine, FailedAndCancelledJobsLeaveNoFile)
{
    m_print.SetLines(NumberedLines(300));
    m_print.OnPrintStatus = [](TVePrintStatus status, int page, bool &abort) {
        abort = status == psNewPage && page == 2;
    };
    TVePdfOutput cancelled(Pdf("cancelled.pdf"));
    EXPECT_FALSE(m_print.Print(cancelled));
    EXPECT_FALSE(QFile::exists(Pdf("cancelled.pdf")));
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    m_print.OnPrintStatus = nullptr;

    TVePdfOutput unwritable(QStringLiteral("/nonexistent-folder/out.pdf"));
    EXPECT_FALSE(m_print.Print(unwritable));
    EXPECT_FALSE(m_print.ErrorString().isEmpty());

    m_print.Margins.SetLeft(150);
    m_print.Margins.SetRight(100);
    TVePdfOutput noRoom(Pdf("noroom.pdf"));
    EXPECT_FALSE(m_print.Print(noRoom));
    EXPECT_EQ(m_print.ErrorString(),
              QStringLiteral("The margins leave no room for the text: make them smaller in Page Setup."));
    EXPECT_FALSE(QFile::exists(Pdf("noroom.pdf")));
}

TEST_F(PrintEngine, EmptyTextGivesOnePage)
{
    m_print.SetLines({});
    m_print.Header.Add(QStringLiteral("head"), nullptr, 1, TAlignment::taLeftJustify);
    TVePdfOutput output(Pdf("empty.pdf"));
    ASSERT_TRUE(m_print.Print(output));
    const QStringList pages = PdfPages(Pdf("empty.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("head")));
}

} // namespace engine_test
