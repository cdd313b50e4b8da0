// The print engine: pagination with word wrap, the page range and copies of a
// real PDF job, selections, colours, and jobs that fail or are cancelled.
#include "print/PrintSettings.h"
#include "print/VeEditPrint.h"
#include "print/VePrintOutput.h"
#include "settings/IniFileEx.h"

#include "common/QtPrint.h"
#include "highlight/VePHPSyn.h"
#include "platform/VeError.h"
#include "common/Patience.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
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

// The words of a PDF's first page with the top and bottom of each, in points.
struct TPdfWord {
    QString Text;
    double Top = 0;
    double Bottom = 0;
};

std::vector<TPdfWord> PdfWords(const QString &fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), fileName, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(kPatienceMs));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<TPdfWord> words;
    for (auto it = word.globalMatch(QString::fromUtf8(process.readAllStandardOutput())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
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

// Settings that hold a top margin smaller than the header's distance from the
// top edge, and a bottom margin smaller than the footer's (written by hand,
// say): the header and footer still print clear of the text, in the PDF and
// on the preview's canvas; the text takes the room between them.
TEST_F(PrintEngine, StoredMarginsInsideTheHeaderAndFooterKeepThemOffTheText)
{
    TIniFileEx ini(m_dir.filePath(QStringLiteral("settings.dat")));
    {
        TVeEditPrint stored;
        stored.Header.Add(QStringLiteral("HEAD"), nullptr, 1, TAlignment::taCenter);
        stored.Footer.Add(QStringLiteral("FOOT"), nullptr, 1, TAlignment::taCenter);
        stored.Margins.SetTop(5);
        stored.Margins.SetHeader(15);
        stored.Margins.SetBottom(5);
        stored.Margins.SetFooter(15);
        ASSERT_TRUE(SavePrintOptions(ini, stored));
    }
    LoadPrintOptions(ini, m_print);
    ASSERT_DOUBLE_EQ(m_print.Margins.GetTop(), 5);
    const int lines = 200;
    m_print.SetLines(NumberedLines(lines, QStringLiteral("row")));

    TVePdfOutput output(Pdf("inside.pdf"));
    ASSERT_TRUE(m_print.Print(output)) << m_print.ErrorString().toStdString();
    const std::vector<TPdfWord> words = PdfWords(Pdf("inside.pdf"));
    const auto head = std::find_if(words.begin(), words.end(), [](const TPdfWord &w) { return w.Text == "HEAD"; });
    const auto foot = std::find_if(words.begin(), words.end(), [](const TPdfWord &w) { return w.Text == "FOOT"; });
    ASSERT_NE(head, words.end());
    ASSERT_NE(foot, words.end());
    int rows = 0;
    for (const TPdfWord &w : words) {
        if (!w.Text.startsWith(QStringLiteral("row")))
            continue;
        ++rows;
        EXPECT_GE(w.Top, head->Bottom) << w.Text.toStdString() << " under the header";
        EXPECT_LE(w.Bottom, foot->Top) << w.Text.toStdString() << " over the footer";
    }
    EXPECT_GT(rows, 10);

    // The preview draws the same page: no ink above the header's block, none
    // below the footer's, and the rows between the header's and the
    // footer's lines.
    QImage page(m_print.PrinterInfo().GetPrintableWidth(), m_print.PrinterInfo().GetPrintableHeight(),
                QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    m_print.InitPrint(painter);
    m_print.PrintToCanvas(painter, 1);
    painter.end();
    const int headerLine = m_print.Margins.PixHeader;
    const int footerLine = m_print.Margins.PixFooter;
    const int headerTop = headerLine - m_print.Header.FrameHeight();
    const int footerBottom = footerLine + m_print.Footer.FrameHeight();
    ASSERT_GT(headerTop, 0);
    const auto inkInRows = [&](int top, int bottom) {
        int ink = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, page.height()); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_EQ(inkInRows(0, headerTop), 0) << "text above the header";
    EXPECT_EQ(inkInRows(footerBottom + 1, page.height()), 0) << "text below the footer";
    EXPECT_GE(m_print.Margins.PixTop, headerLine);
    EXPECT_LE(m_print.Margins.PixBottom, footerLine);
    EXPECT_GT(inkInRows(headerLine + 1, headerLine + m_print.LineHeight()), 0) << "the first row";
    EXPECT_EQ(m_print.GetPageCount(), (lines + rows - 1) / rows);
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
