/*
 * Lays out editor text into pages and paints them with Qt. SetLines keeps the source lines and a
 * tab-expanded copy, and the setters clear flags so that highlighter states and pages are
 * recomputed later. InitPrint picks the printer font, measures the character width and row height,
 * and sets the margins. CalcPages then records, for each page, the line and wrapped row where it
 * starts. PrintPage draws one page from that table: the header, the line numbers, each line's rows
 * (token by token when highlighting), and the footer. PrintRange runs a whole job over a
 * TVePrintOutput, and GetPageCount lays the pages out on an off-screen image at the printer's
 * resolution.
 */
#include "print/VeEditPrint.h"

#include "platform/VeError.h"
#include "print/VePrintOutput.h"
#include "print/VePrintText.h"
#include "render/TextDrawer.h"
#include "render/VeQtColor.h"
#include "text/VeCellMetrics.h"
#include "text/VeEditMiscProcs.h"

#include <QFontMetrics>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

// Message of the EVeError that CalcPages throws when not one column or one row fits.
const QString kNoRoom = QStringLiteral("The margins leave no room for the text: make them smaller in Page Setup.");

// Indexed by the margins' UnitSystem; BlocksOverTextReason caps the index at 3.
const QString kUnitNames[] = {QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("inch"),
                              QStringLiteral("thousandths of an inch")};

// The text starts below the header's line and ends above the footer's, also
// where the top or bottom margin is smaller than the header's or footer's
// distance from the edge (settings written by hand, or by an older version):
// a header or footer that prints is never laid over the text.
void KeepTextClearOfBlocks(TVeEditPrintMargins &page, const THeader &header, const TFooter &footer)
{
    // Only a block with items moves an edge. For example, with PixTop 200 and PixHeader 260, the
    // text starts at 260; an empty header leaves PixTop at 200.
    if (header.Count() > 0)
        page.PixTop = std::max(page.PixTop, page.PixHeader);
    if (footer.Count() > 0)
        page.PixBottom = std::min(page.PixBottom, page.PixFooter);
}

} // namespace

// The header and footer start with the text's font, a 10 point fixed-pitch Courier New.
TVeEditPrint::TVeEditPrint()
{
    m_font.Name = QStringLiteral("Courier New");
    m_font.Pitch = fpFixed;
    m_font.SetSize(10);
    Header.DefaultFont = m_font;
    Footer.DefaultFont = m_font;
}

TVeEditPrint::~TVeEditPrint() = default;

// m_sourceLines keeps the unexpanded text so that PrintedSpan can map editor character positions
// to columns. Any tab the conversion leaves is turned into a space. Both the highlighter states
// and the page table become stale.
void TVeEditPrint::SetLines(const QStringList &lines)
{
    m_sourceLines = lines;
    m_lines.clear();
    m_lines.reserve(lines.size());
    const TConvertTabsProc convert = GetBestConvertTabsProc(TabWidth);
    for (const QString &line : lines) {
        QString expanded = convert(line, TabWidth);
        expanded.replace(u'\t', u' ');
        m_lines.append(expanded);
    }
    m_rangesOK = false;
    m_pagesCounted = false;
}

// Only the pages are invalidated: InitRanges reads nothing but the lines and the highlighter.
void TVeEditPrint::SetFont(const TVePrintFont &font)
{
    m_font = font;
    m_pagesCounted = false;
}

void TVeEditPrint::SetHighlighter(TVeCustomHighlighter *highlighter)
{
    m_highlighter = highlighter;
    m_rangesOK = false;
    m_pagesCounted = false;
}

void TVeEditPrint::SetSelection(bool hasSelection, TBufferCoord blockBegin, TBufferCoord blockEnd,
                                TVeSelectionMode mode)
{
    // A selection made upwards or right to left is taken in reading order.
    if (blockEnd.Line < blockBegin.Line || (blockEnd.Line == blockBegin.Line && blockEnd.Char < blockBegin.Char))
        std::swap(blockBegin, blockEnd);
    m_hasSelection = hasSelection;
    m_blockBegin = blockBegin;
    m_blockEnd = blockEnd;
    m_selMode = mode;
}

bool TVeEditPrint::InRange(int line) const
{
    if (!SelectedOnly)
        return true;
    return line >= m_blockBegin.Line - 1 && line <= m_blockEnd.Line - 1;
}

// Returns the start and length of the printed part of expanded line m_lines[line]. In column mode
// every line gets the same column range; in normal mode only the block's first and last lines are
// trimmed. The clamps keep the span inside the line with a length of at least zero, so a line
// shorter than a column block prints nothing.
TVeEditPrint::LineSpan TVeEditPrint::PrintedSpan(int line) const
{
    const int length = int(m_lines.at(line).size());
    if (!SelectedOnly || !m_hasSelection || m_selMode == smLine)
        return {0, length};
    // Character positions of the editor become positions in the expanded line.
    const auto column = [this](const TBufferCoord &pos) {
        const int row = pos.Line - 1;
        if (row < 0 || row >= m_sourceLines.size())
            return pos.Char;
        return VeCharIndexToColumn(m_sourceLines.at(row), pos.Char, TabWidth, nullptr);
    };
    int first = 0;
    int last = length;
    if (m_selMode == smColumn) {
        const int a = column(m_blockBegin);
        const int b = column(m_blockEnd);
        first = std::min(a, b) - 1;
        last = std::max(a, b) - 1;
    } else {
        if (line == m_blockBegin.Line - 1)
            first = column(m_blockBegin) - 1;
        if (line == m_blockEnd.Line - 1)
            last = column(m_blockEnd) - 1;
    }
    first = std::clamp(first, 0, length);
    last = std::clamp(last, first, length);
    return {first, last - first};
}

// Returns the index where each row after the first begins, or none when the text fits or maxCol is
// below 1. The function breaks first at tab, space, comma or hyphen. If that fails, it tries ')',
// '.' and ';'. If that also fails, the hard-cut loop alone splits the text.
std::vector<int> TVeEditPrint::WrapPositions(const QString &text, int maxCol)
{
    std::vector<int> positions;
    const int length = int(text.size());
    if (length <= maxCol || maxCol < 1)
        return positions;
    if (!WrapTextEx(text, std::string_view("\t ,-", 4), maxCol, positions)) {
        positions.clear();
        if (!WrapTextEx(text, ").;", maxCol, positions))
            positions.clear();
    }
    // No row may be longer than the columns that fit: what the break
    // characters left too long is cut hard, so nothing is lost.
    std::vector<int> rows;
    // Trace with length 25, maxCol 10 and soft breaks {8}. Cut 8 is kept. For the end cut 25, 25-8
    // = 17 exceeds 10, so 18 is added. The result is {8, 18}, giving rows [0,8), [8,18) and
    // [18,25). The end itself is never a break.
    int previous = 0;
    positions.push_back(length);
    for (int cut : positions) {
        while (cut - previous > maxCol) {
            previous += maxCol;
            rows.push_back(previous);
        }
        if (cut < length)
            rows.push_back(cut);
        previous = cut;
    }
    return rows;
}

std::vector<int> TVeEditPrint::RowBreaks(const QString &text) const
{
    // The width test counts display cells as the text drawer measures them; the text is not
    // wrapped when Wrap is off or the text fits in m_maxCol cells.
    if (!Wrap || VeLineCells(text, 1, m_drawer.get()) <= m_maxCol)
        return {};
    return WrapPositions(text, m_maxCol);
}

// m_ranges[i] is the highlighter state at the start of line i. It is built by starting from a
// reset state and carrying RangeAfterLine over each preceding line. With no highlighter the table
// is all zeros and m_rangesOK stays false.
void TVeEditPrint::InitRanges()
{
    m_ranges.assign(std::size_t(m_lines.size()), 0);
    if (!m_highlighter || m_lines.isEmpty())
        return;
    m_highlighter->ResetRange();
    m_ranges[0] = m_highlighter->GetRange();
    for (int i = 1; i < m_lines.size(); ++i) {
        m_ranges[std::size_t(i)] = RangeAfterLine(*m_highlighter, m_lines.at(i - 1), i - 1);
    }
    m_rangesOK = true;
}

// The point size is read first and set again after the resolution is changed, so the returned font
// is sized in printer pixels. m_font keeps the printer's resolution afterwards.
QFont TVeEditPrint::PrinterFont()
{
    const int points = m_font.Size();
    m_font.SetPixelsPerInch(m_printerInfo.GetYPixPrInch());
    m_font.SetSize(points);
    return m_font.ToQFont();
}

// A row is measured with bold, italic, underline and strike-out all on, so it is tall enough for
// any token style. The minimum of 1 keeps the divisions by the row height in CalcPages, WriteRows
// and NoRoomReason valid.
int TVeEditPrint::RowHeight(const QFont &font, QPaintDevice *device)
{
    QFont all = font;
    all.setBold(true);
    all.setItalic(true);
    all.setUnderline(true);
    all.setStrikeOut(true);
    const QFontMetrics allMetrics(all, device);
    return std::max(1, allMetrics.height() + allMetrics.leading());
}

// Tests the given margins and blocks on copies, leaving Margins, Header and Footer untouched. The
// 8x8 image only supplies the resolution; for example, 600 ppi gives 600/0.0254 ≈ 23622 dots per
// metre. Pages 1 and 2 are both laid out because InitPage takes the page number. The result is
// empty when the text fits.
QString TVeEditPrint::NoRoomReason(const TVeEditPrintMargins &margins, bool lineNumbers, bool lineNumbersInMargin,
                                   const THeader &header, const TFooter &footer)
{
    const int ppi = m_printerInfo.GetYPixPrInch();
    QImage device(8, 8, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(ppi / 0.0254 + 0.5));
    device.setDotsPerMeterY(int(ppi / 0.0254 + 0.5));
    QPainter canvas(&device);
    const QFont font = PrinterFont();
    const TheTextDrawer drawer(TFontStyles{}, font);
    const int charWidth = std::max(1, drawer.GetCharWidth());
    const int lineHeight = RowHeight(font, &device);
    const QFontMetrics metrics(font, &device);
    const int printableHeight = m_printerInfo.GetPrintableHeight();

    TVeEditPrintMargins page = margins;
    THeader headerBlock;
    headerBlock.Assign(header);
    headerBlock.SetPixPrInch(ppi);
    TFooter footerBlock;
    footerBlock.Assign(footer);
    footerBlock.SetPixPrInch(ppi);
    for (const int pageNum : {1, 2}) {
        page.InitPage(metrics, pageNum, m_printerInfo, lineNumbers, lineNumbersInMargin,
                      int(m_lines.size()) + LineOffset);
        KeepTextClearOfBlocks(page, header, footer);
        // Same column formula as CalcPages, so a reason returned here covers the case in which
        // CalcPages would throw kNoRoom.
        if ((page.PixRight - page.PixLeft - 1) / charWidth < 1)
            return lineNumbers && !lineNumbersInMargin
                       ? QStringLiteral(
                             "The margins leave no room for the text: the left and right margins, the "
                             "gutter and the line numbers (up to %1) together are as wide as the page or wider. "
                             "Make the margins smaller.")
                             .arg(int(m_lines.size()) + LineOffset)
                       : QStringLiteral("The margins leave no room for the text: the left and right margins and "
                                        "the gutter together are as wide as the page or wider. Make them smaller.");
        // A page count of 1 is enough here: the blocks are prepared only to measure their frame
        // heights.
        headerBlock.InitPrint(canvas, 1, Title, &page);
        footerBlock.InitPrint(canvas, 1, Title, &page);
        bool blocksFit = true;
        // A header frame must fit between the top edge and PixHeader, and a footer frame must end
        // within the printable height. For example, PixHeader 50 with a frame 60 high does not
        // fit.
        if (headerBlock.FrameHeight() > 0)
            blocksFit = page.PixHeader - headerBlock.FrameHeight() >= 0;
        if (footerBlock.FrameHeight() > 0)
            blocksFit = blocksFit && page.PixFooter + footerBlock.FrameHeight() <= printableHeight;
        if (!blocksFit || (page.PixBottom - page.PixTop) / lineHeight < 1)
            return QStringLiteral("The margins leave no room for the text: the top and bottom margins with the "
                                  "header and the footer together are as tall as the page or taller. Make them "
                                  "smaller.");
    }
    return {};
}

QString TVeEditPrint::BlocksOverTextReason(const TVeEditPrintMargins &margins, const THeader &header,
                                           const TFooter &footer)
{
    // Values are shown in the user's unit with up to six significant digits; for example, 12.5 in
    // mm becomes "12.5 mm". Only a block with items is checked, and the header is checked first,
    // so at most one reason is returned.
    const QString unit = kUnitNames[std::min<int>(margins.UnitSystem, 3)];
    const auto shown = [&unit](double value) { return QString::number(value, 'g', 6) + u' ' + unit; };
    if (header.Count() > 0 && margins.GetTop() < margins.GetHeader())
        return QStringLiteral("The header would print over the text: the top margin (%1) is smaller than the "
                              "header's distance from the top edge (%2). Make the top margin at least as large "
                              "as the header's distance, or the header's distance smaller.")
            .arg(shown(margins.GetTop()), shown(margins.GetHeader()));
    if (footer.Count() > 0 && margins.GetBottom() < margins.GetFooter())
        return QStringLiteral("The footer would print over the text: the bottom margin (%1) is smaller than the "
                              "footer's distance from the bottom edge (%2). Make the bottom margin at least as "
                              "large as the footer's distance, or the footer's distance smaller.")
            .arg(shown(margins.GetBottom()), shown(margins.GetFooter()));
    return {};
}

// Order matters here. The font metrics feed InitPage, the margins feed CalcPages, and CalcPages
// must run before the header and footer get the page count. A throw from CalcPages leaves the
// header and footer unprepared.
void TVeEditPrint::InitPrint(QPainter &canvas)
{
    m_canvas = &canvas;
    m_defaultFG = m_font.Color;
    const int ppi = m_printerInfo.GetYPixPrInch();
    Header.SetPixPrInch(ppi);
    Footer.SetPixPrInch(ppi);
    QFont font = PrinterFont();
    m_drawer = std::make_unique<TheTextDrawer>(TFontStyles{}, font);
    m_charWidth = std::max(1, m_drawer->GetCharWidth());
    m_lineHeight = RowHeight(font, canvas.device());
    canvas.setFont(font);

    const QFontMetrics metrics(font, canvas.device());
    Margins.InitPage(metrics, 1, m_printerInfo, LineNumbers, LineNumbersInMargin, int(m_lines.size()) + LineOffset);
    KeepTextClearOfBlocks(Margins, Header, Footer);
    CalcPages();
    Header.InitPrint(canvas, int(m_pages.size()), Title, &Margins);
    Footer.InitPrint(canvas, int(m_pages.size()), Title, &Margins);
    m_useHighlighter = Highlight && m_highlighter && !m_lines.isEmpty();
}

// Each TPageLine holds the line and wrapped row where a page begins. For example, a body 1000
// pixels wide with characters 60 wide gives (1000-1)/60 = 16 columns. When not one column or row
// fits, the page table is left with one empty page and m_maxCol at 1 before throwing.
void TVeEditPrint::CalcPages()
{
    if (m_highlighter && !m_lines.isEmpty() && !m_rangesOK)
        InitRanges();
    m_pages.clear();
    const int bodyWidth = Margins.PixRight - Margins.PixLeft;
    m_maxCol = (bodyWidth - 1) / m_charWidth;
    const int rowsPerPage = (Margins.PixBottom - Margins.PixTop) / m_lineHeight;
    if (m_maxCol < 1 || rowsPerPage < 1) {
        m_maxCol = 1;
        m_pages.push_back(TPageLine{});
        throw EVeError(kNoRoom);
    }
    m_maxWidth = m_maxCol * m_charWidth;

    int first = 0;
    int last = int(m_lines.size()) - 1;
    if (SelectedOnly) {
        first = std::max(0, m_blockBegin.Line - 1);
        last = std::min(last, m_blockEnd.Line - 1);
    }
    // With no lines, last is -1, so the one page starts at {0, 0} and the loop never runs.
    m_pages.push_back(TPageLine{std::min(first, std::max(0, last)), 0});
    int y = Margins.PixTop;
    for (int i = first; i <= last; ++i) {
        const LineSpan span = PrintedSpan(i);
        const int rows = 1 + int(RowBreaks(m_lines.at(i).mid(span.start, span.length)).size());
        // A line that fits on a page is not split across two.
        if (rows > 1 && rows <= rowsPerPage && y != Margins.PixTop && y + rows * m_lineHeight > Margins.PixBottom) {
            m_pages.push_back(TPageLine{i, 0});
            y = Margins.PixTop;
        }
        for (int r = 0; r < rows; ++r) {
            // The page that begins here starts at row r of line i, so PrintPage resumes the line
            // mid-way.
            if (y + m_lineHeight > Margins.PixBottom) {
                m_pages.push_back(TPageLine{i, r});
                y = Margins.PixTop;
            }
            y += m_lineHeight;
        }
    }
    m_pagesCounted = true;
}

int TVeEditPrint::GetPageCount()
{
    // Lays the pages out only after a change, on an 8x8 image at the printer's resolution.
    // m_canvas is cleared because the local painter is destroyed on return. InitPrint may throw.
    if (!m_pagesCounted) {
        const int dpi = m_printerInfo.GetYPixPrInch();
        QImage canvasImage(8, 8, QImage::Format_RGB32);
        canvasImage.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        canvasImage.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        QPainter canvas(&canvasImage);
        InitPrint(canvas);
        m_canvas = nullptr;
    }
    return int(m_pages.size());
}

void TVeEditPrint::UpdatePages(QPainter &canvas)
{
    // The printer's geometry is read again before the layout is redone on the given canvas.
    m_printerInfo.UpdatePrinter();
    InitPrint(canvas);
}

void TVeEditPrint::PrintToCanvas(QPainter &canvas, int pageNumber)
{
    // m_printing is false, so a cancel request from OnPrintStatus neither stops the page nor sets
    // m_abort. Layout runs here only when no page table exists yet.
    m_abort = false;
    m_printing = false;
    m_canvas = &canvas;
    if (m_pages.empty())
        InitPrint(canvas);
    PrintPage(pageNumber);
}

bool TVeEditPrint::PrintStatus(TVePrintStatus status, int pageNumber)
{
    // Returns false when the handler sets abort; m_abort is latched only during a print job.
    bool abort = false;
    if (OnPrintStatus)
        OnPrintStatus(status, pageNumber, abort);
    if (abort && m_printing)
        m_abort = true;
    return !abort;
}

// Writes the number as line+1+LineOffset; for example, index 9 with offset 0 gives "10: ". It is
// drawn in the plain style, in black on the background Color, right-aligned to end at PixLeft.
// save and restore leave the canvas's font and pen as they were.
void TVeEditPrint::WriteLineNumber(int line, int y)
{
    QFont font = m_font.ToQFont();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    const QString text = QString::number(line + 1 + LineOffset) + QStringLiteral(": ");
    const QFontMetrics metrics(font, m_canvas->device());
    const int width = metrics.horizontalAdvance(text);
    m_canvas->save();
    m_canvas->setFont(font);
    m_canvas->fillRect(QRect(Margins.PixLeft - width, y, width, m_lineHeight), VeQColor(Color));
    m_canvas->setPen(Qt::black);
    m_canvas->drawText(QPoint(Margins.PixLeft - width, y + metrics.ascent()), text);
    m_canvas->restore();
}

void TVeEditPrint::DrawPiece(int x, int y, QStringView piece)
{
    if (piece.isEmpty())
        return;
    // The width is the piece's cell count times the character width, and the whole row height is
    // filled opaquely behind the text.
    const int width = VeSaturateToInt(VeLineCells(piece, 1, m_drawer.get())) * m_charWidth;
    m_drawer->ExtTextOut(x, y, ETO_OPAQUE, QRect(x, y, width, m_lineHeight), piece);
}

// Draws rows from firstRow onward while they fit below m_yPos and returns how many were drawn. For
// example, with 5 rows, firstRow 0 and room for 3, it draws 3; CalcPages then starts the next page
// at row 3 of this line.
int TVeEditPrint::WriteRows(int line, const QString &text, const std::vector<int> &breaks, int firstRow)
{
    const LineSpan span = PrintedSpan(line);
    const int rows = 1 + int(breaks.size());
    // With breaks {8, 18} and a 25-character text, rows cover [0,8), [8,18) and [18,25).
    const auto rowStart = [&](int r) { return r == 0 ? 0 : breaks[std::size_t(r - 1)]; };
    const auto rowEnd = [&](int r) { return r + 1 < rows ? breaks[std::size_t(r)] : int(text.size()); };
    int endRow = rows;
    const int room = (Margins.PixBottom - m_yPos) / m_lineHeight;
    endRow = std::min(endRow, firstRow + std::max(room, 0));

    // Draws the characters [a, b) of the printed text in the current colours.
    const auto draw = [&](int a, int b) {
        for (int r = firstRow; r < endRow && a < b; ++r) {
            const int from = std::max(a, rowStart(r));
            int to = std::min(b, rowEnd(r));
            if (from >= to)
                continue;
            const int column = VeSaturateToInt(VeLineCells(QStringView(text).mid(rowStart(r), from - rowStart(r)), 1,
                                                           m_drawer.get()));
            if (column >= m_maxCol)
                continue; // clipped: beyond the body (word wrap off)
            const int fits = m_maxCol - column;
            QStringView piece = QStringView(text).mid(from, to - from);
            while (!piece.isEmpty() && VeLineCells(piece, 1, m_drawer.get()) > fits)
                piece.chop(1);
            DrawPiece(Margins.PixLeft + m_charWidth * column, m_yPos + (r - firstRow) * m_lineHeight, piece);
        }
    };

    m_drawer->BeginDrawing(m_canvas);
    // The highlighter scans the whole expanded line from its stored start state so that token
    // states are right. Token positions are moved into the printed span by subtracting span.start.
    // Tokens outside the span are skipped but still advanced past. Token colours apply only when
    // Colors is set, while the token's style always applies.
    if (m_useHighlighter) {
        const QString &whole = m_lines.at(line);
        m_highlighter->SetRange(m_ranges.at(std::size_t(line)));
        m_highlighter->SetLineExpandedAtWideGlyphs(whole, VeExpandAtWideGlyphs(whole, m_drawer.get()), line);
        while (!m_highlighter->GetEol()) {
            const int pos = m_highlighter->GetTokenPos();
            const int length = int(m_highlighter->GetToken().size());
            const int a = std::max(pos, span.start) - span.start;
            const int b = std::min(pos + length, span.start + span.length) - span.start;
            if (a < b) {
                const TVeHighlighterAttributes *attr = m_highlighter->GetTokenAttribute();
                TColor fg = m_defaultFG;
                TColor bg = Color;
                if (attr && Colors) {
                    if (attr->Foreground() != clNone)
                        fg = attr->Foreground();
                    if (attr->Background() != clNone)
                        bg = attr->Background();
                }
                m_drawer->SetStyle(attr ? attr->Style() : TFontStyles{});
                m_drawer->SetForeColor(fg);
                m_drawer->SetBackColor(bg);
                draw(a, b);
            }
            m_highlighter->Next();
        }
    } else {
        m_drawer->SetStyle(TFontStyles{});
        m_drawer->SetForeColor(m_defaultFG);
        m_drawer->SetBackColor(Color);
        draw(0, int(text.size()));
    }
    m_drawer->EndDrawing();
    return endRow - firstRow;
}

void TVeEditPrint::PrintPage(int pageNumber)
{
    if (m_pages.empty())
        return;
    // The page number is clamped; for example, 0 becomes 1, and 99 with 5 pages becomes 5. A
    // cancel returns here only during a job.
    pageNumber = std::clamp(pageNumber, 1, int(m_pages.size()));
    if (!PrintStatus(psNewPage, pageNumber) && m_printing)
        return;
    const QFontMetrics metrics(m_font.ToQFont(), m_canvas->device());
    Margins.InitPage(metrics, pageNumber, m_printerInfo, LineNumbers, LineNumbersInMargin,
                     int(m_lines.size()) + LineOffset);
    KeepTextClearOfBlocks(Margins, Header, Footer);
    m_canvas->fillRect(QRect(QPoint(Margins.PixLeft, Margins.PixTop), QPoint(Margins.PixRight, Margins.PixBottom)),
                       VeQColor(Color));
    Header.Print(*m_canvas, pageNumber + PageOffset);

    const TPageLine start = m_pages.at(std::size_t(pageNumber - 1));
    const bool lastPage = pageNumber == int(m_pages.size());
    // The next page's start ends this page. On the last page, the line count stops the loop
    // instead.
    const TPageLine next = lastPage ? TPageLine{int(m_lines.size()), 0} : m_pages.at(std::size_t(pageNumber));
    m_yPos = Margins.PixTop;
    for (int line = start.FirstLine; line < int(m_lines.size()); ++line) {
        // Stops before a line that the next page starts at row 0. A line the next page starts
        // mid-way is printed here only up to the rows that fit, and the break below ends the loop
        // after it.
        if (line > next.FirstLine || (line == next.FirstLine && next.FirstRow == 0))
            break;
        if (!InRange(line))
            continue;
        const LineSpan span = PrintedSpan(line);
        const QString text = m_lines.at(line).mid(span.start, span.length);
        const std::vector<int> breaks = RowBreaks(text);
        const int firstRow = line == start.FirstLine ? start.FirstRow : 0;
        // A line continued from the previous page gets no number on its later rows.
        if (LineNumbers && firstRow == 0)
            WriteLineNumber(line, m_yPos);
        const int drawn = WriteRows(line, text, breaks, firstRow);
        m_yPos += drawn * m_lineHeight;
        if (OnPrintLine)
            OnPrintLine(line + 1, pageNumber);
        if (line == next.FirstLine)
            break;
    }
    Footer.Print(*m_canvas, pageNumber + PageOffset);
}

bool TVeEditPrint::PrintRange(TVePrintOutput &output, int startPage, int endPage)
{
    m_error.clear();
    // Selection-only printing with no selection succeeds without starting a job.
    if (SelectedOnly && !m_hasSelection)
        return true;
    m_printing = true;
    m_abort = false;
    // Every failure records its message, aborts the output and ends the job state.
    const auto fail = [this, &output](const QString &message) {
        m_error = message;
        output.Abort();
        m_printing = false;
        return false;
    };
    if (!output.Begin(DocTitle.isEmpty() ? Title : DocTitle))
        return fail(output.ErrorString());
    QPainter painter;
    if (!painter.begin(&output.Device()))
        return fail(QStringLiteral("The printer could not start the job."));
    if (!PrintStatus(psBegin, startPage)) {
        painter.end();
        return fail(QStringLiteral("Printing was cancelled."));
    }
    try {
        output.ReadGeometry(m_printerInfo);
        InitPrint(painter);
    } catch (const EVeError &e) {
        painter.end();
        return fail(e.Message());
    }
    const int count = int(m_pages.size());
    const int first = std::clamp(startPage, 1, count);
    // A negative endPage means through the last page.
    const int last = endPage < 0 ? count : std::clamp(endPage, first, count);
    const int copies = std::max(1, Copies);
    // Each copy prints the whole range, with a new sheet after every page except the very last.
    // For example, pages 2 to 3 with 2 copies print 2, 3, 2, 3 and call NewSheet three times.
    for (int copy = 1; copy <= copies && !m_abort; ++copy) {
        for (int page = first; page <= last && !m_abort; ++page) {
            PrintPage(page);
            if (m_abort)
                break;
            if (!(copy == copies && page == last))
                output.NewSheet();
        }
    }
    if (m_abort) {
        painter.end();
        return fail(QStringLiteral("Printing was cancelled."));
    }
    // The end status is reported with the last page number, and its cancel result is not used.
    PrintStatus(psEnd, last);
    painter.end();
    const bool ok = output.End();
    // A failure to finish the job keeps the output's message and returns false.
    if (!ok)
        m_error = output.ErrorString();
    m_printing = false;
    m_canvas = nullptr;
    return ok;
}
