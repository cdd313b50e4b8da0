// Header and footer blocks: macros, line numbering, the stored text form, and
// what a block draws on a page.
#include "print/HeaderFooter.h"
#include "print/VeEditPrintMargins.h"
#include "print/VeEditPrinterInfo.h"

#include "common/QtPrint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace header_footer_test {

namespace {

// A fixed title, time and date, with page 3 of 12 unless given, make every macro's expansion
// predictable.
QString Expand(const char *text, int page = 3, int pages = 12, bool roman = false)
{
    THeaderFooterItem item;
    item.Text = QString::fromUtf8(text);
    // The arguments are the page count first, then the page number, the Roman flag, the title, the
    // time and the date.
    return item.GetText(pages, page, roman, QStringLiteral("index.php"), QStringLiteral("10:20"),
                        QStringLiteral("14.12.2026"));
}

} // namespace

TEST(HeaderFooterItem, Macros)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // Macro names match in any case, and "$$" yields one literal dollar. A dollar without a known
    // name and a closing dollar stays as text, so "$UNKNOWN$PAGENUM$" keeps "$UNKNOWN" and its
    // second dollar opens PAGENUM. Text of blanks only yields an empty string.
    const Case cases[] = {
        {"$PAGENUM$ of $PAGECOUNT$", "3 of 12"},
        {"$pagenum$/$PageCount$", "3/12"},
        {"$$PAGENUM$", "$3"},
        {"$TITLE$ - $DATETIME$ - $TIMEDATE$", "index.php - 14.12.2026 10:20 - 10:20 14.12.2026"},
        {"$DATE$ $TIME$", "14.12.2026 10:20"},
        {"cost $5 and $TITLE$", "cost $5 and index.php"},
        {"$UNKNOWN$PAGENUM$", "$UNKNOWN3"},
        {"no closing $PAGENUM", "no closing $PAGENUM"},
        {"   ", ""},
        {"plain", "plain"},
        {"50$", "50$"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Expand(c.text), QString::fromUtf8(c.expected)) << c.text;
    // The Roman flag turns both the page number and the page count into numerals.
    EXPECT_EQ(Expand("$PAGENUM$ of $PAGECOUNT$", 3, 12, true), QStringLiteral("III of XII"));
}

TEST(HeaderFooter, StoredFormRoundTrip)
{
    THeader header;
    TVePrintFont bold;
    bold.Name = QStringLiteral("DejaVu Sans");
    bold.Style = TFontStyles{fsBold, fsUnderline};
    bold.Color = 0x0000FF;
    bold.SetSize(12);
    // The text carries slashes, a backslash, a macro and non-ASCII characters, so the stored form
    // must keep its own separators apart from the text.
    header.Add(QStringLiteral("a/b\\c $TITLE$ é€"), &bold, 1, TAlignment::taLeftJustify);
    // A null font makes the item take the block's DefaultFont, which the copy must get back as
    // well.
    header.Add(QStringLiteral("Page $PAGENUM$"), nullptr, 3, TAlignment::taCenter);
    const QString stored = header.GetAsString();

    THeader copy;
    copy.SetAsString(stored);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Get(0).Text, header.Get(0).Text);
    EXPECT_EQ(copy.Get(0).Font, bold);
    EXPECT_EQ(copy.Get(1).Font, header.DefaultFont);
    EXPECT_EQ(copy.Get(1).LineNumber, 2); // renumbered without gaps
    EXPECT_EQ(copy.Get(1).Alignment, TAlignment::taCenter);
    // Storing the copy again gives the same string, so reading and writing undo each other; an
    // empty block stores as an empty string.
    EXPECT_EQ(copy.GetAsString(), stored);
    EXPECT_EQ(THeader().GetAsString(), QString());
}

TEST(HeaderFooter, StoredItemFields)
{
    THeaderFooterItem item;
    item.Text = QStringLiteral("Page $PAGENUM$");
    item.Font.Charset = 1;
    item.Font.SetSize(10);
    item.LineNumber = 1;
    item.Alignment = TAlignment::taCenter;
    // The item's fields follow its text, each after a "/".
    EXPECT_EQ(item.GetAsString(), QStringLiteral("Page $PAGENUM$/1/0/-13/Arial/0/96/10/0/1/2"));
    THeader block;
    block.Add(item.Text, &item.Font, 1, TAlignment::taCenter);
    // Inside a block, each "/" of an item's form appears as a backslash followed by a period.
    EXPECT_EQ(block.GetAsString(), QStringLiteral("Page $PAGENUM$\\.1\\.0\\.-13\\.Arial\\.0\\.96\\.10\\.0\\.1\\.2"));
}

TEST(HeaderFooter, MalformedStoredTextLosesNothingElse)
{
    THeaderFooterItem item;
    // Text with no fields is kept as it is, and the line number stays at 0.
    item.SetAsString(QStringLiteral("only text"));
    EXPECT_EQ(item.Text, QStringLiteral("only text"));
    EXPECT_EQ(item.LineNumber, 0);
    // Fields that cannot be read fall back to defaults, while the readable ones, such as the font
    // name, are still taken.
    item.SetAsString(QStringLiteral("t/x/y/z/Font/9/abc/11/99/2/7"));
    EXPECT_EQ(item.Font.Charset, 0);
    EXPECT_EQ(item.Font.Name, QStringLiteral("Font"));
    EXPECT_EQ(item.Alignment, TAlignment::taLeftJustify);
}

class HeaderFooterPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_info.FillDefault();
        // The image has the size of the default printable area, and its resolution is set to 300
        // dpi below, so the painter's font metrics agree with the printer info.
        m_image = QImage(m_info.GetPrintableWidth(), m_info.GetPrintableHeight(), QImage::Format_RGB32);
        // 300 / 0.0254 is about 11811 dots per metre, which is 300 dots per inch.
        m_image.setDotsPerMeterX(int(300 / 0.0254));
        m_image.setDotsPerMeterY(int(300 / 0.0254));
        // The ground is white, so InkColumns can treat any other colour as drawn.
        m_image.fill(Qt::white);
    }
    // The columns of the first and last non-white pixel between rows top and bottom.
    std::pair<int, int> InkColumns(int top, int bottom) const
    {
        // Both values stay -1 when the rows hold no ink; rows outside the image are skipped.
        int first = -1, last = -1;
        for (int y = std::max(0, top); y < std::min(bottom, m_image.height()); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                if (m_image.pixel(x, y) != qRgb(255, 255, 255)) {
                    if (first < 0 || x < first)
                        first = x;
                    last = std::max(last, x);
                }
        return {first, last};
    }
    TVeEditPrinterInfo m_info;
    TVeEditPrintMargins m_margins;
    QImage m_image;
};

TEST_F(HeaderFooterPage, LinesStackAndMirrorSwapsSides)
{
    THeader header;
    // With no frame lines, the only ink in the header band is the text.
    header.FrameTypes = 0;
    header.MirrorPosition = true;
    header.Add(QStringLiteral("first"), nullptr, 1, TAlignment::taLeftJustify);
    header.Add(QStringLiteral("second"), nullptr, 3, TAlignment::taLeftJustify);
    // The block's resolution is set to the image's 300 dpi, so its pixel lengths agree with the
    // image.
    header.SetPixPrInch(300);
    QPainter painter(&m_image);
    m_margins.InitPage(painter.fontMetrics(), 1, m_info, false, false, 0);
    header.InitPrint(painter, 2, QString(), &m_margins);
    EXPECT_EQ(header.LineCount(), 2);
    EXPECT_EQ(header.Get(1).LineNumber, 2);
    const int lineHeight = QFontMetrics(header.Get(0).Font.ToQFont(), &m_image).height();
    // The frame height is both lines plus the internal margin above and below them.
    EXPECT_EQ(header.FrameHeight(), 2 * lineHeight + 2 * m_margins.PixHFInternalMargin);
    header.Print(painter, 1);
    painter.end();
    // The header is drawn in a band of its frame height that ends at PixHeader.
    const auto odd = InkColumns(m_margins.PixHeader - header.FrameHeight(), m_margins.PixHeader);
    // On the odd page, left-justified text starts within 20 pixels of the left text indent and
    // stays in the left half.
    EXPECT_GE(odd.first, m_margins.PixLeftHFTextIndent);
    EXPECT_LT(odd.first, m_margins.PixLeftHFTextIndent + 20);
    EXPECT_LT(odd.second, (m_margins.PixLeft + m_margins.PixRight) / 2);

    // The image is cleared so the even page's ink is measured on its own.
    m_image.fill(Qt::white);
    QPainter even(&m_image);
    // InitPage must run for page 2 before that page is printed, because mirrored margins depend on
    // the page number.
    m_margins.InitPage(even.fontMetrics(), 2, m_info, false, false, 0);
    header.Print(even, 2);
    even.end();
    const auto mirrored = InkColumns(m_margins.PixHeader - header.FrameHeight(), m_margins.PixHeader);
    // With MirrorPosition, left-justified text on an even page moves to the right half and stays
    // inside the right text indent.
    EXPECT_GT(mirrored.first, (m_margins.PixLeft + m_margins.PixRight) / 2);
    EXPECT_LE(mirrored.second, m_margins.PixRightHFTextIndent);
}

TEST_F(HeaderFooterPage, FooterRuleAndEmptyBlock)
{
    TFooter footer;
    QPainter painter(&m_image);
    m_margins.InitPage(painter.fontMetrics(), 1, m_info, false, false, 0);
    footer.InitPrint(painter, 1, QString(), &m_margins);
    // A block with no items reports a frame height of -1 and draws nothing.
    EXPECT_EQ(footer.FrameHeight(), -1);
    footer.Print(painter, 1);
    EXPECT_EQ(InkColumns(0, m_image.height()).first, -1); // nothing drawn

    footer.Add(QStringLiteral("$PAGENUM$"), nullptr, 1, TAlignment::taCenter);
    // As in the header test, the block's resolution is set before InitPrint.
    footer.SetPixPrInch(300);
    footer.InitPrint(painter, 1, QString(), &m_margins);
    footer.Print(painter, 1);
    painter.end();
    // The default frame draws a rule along the PixFooter row, checked here at the middle of the
    // text width.
    EXPECT_NE(m_image.pixel((m_margins.PixLeft + m_margins.PixRight) / 2, m_margins.PixFooter), qRgb(255, 255, 255));
    // Starting 2 rows below PixFooter leaves the rule out of the measured ink.
    const auto ink = InkColumns(m_margins.PixFooter + 2, m_margins.PixFooter + footer.FrameHeight());
    const int middle = (m_margins.PixLeftHFTextIndent + m_margins.PixRightHFTextIndent) / 2;
    // Centred text starts left of the middle between the two text indents.
    EXPECT_LT(ink.first, middle);
    EXPECT_GT(ink.second, middle - 40);
}

} // namespace header_footer_test
