#pragma once
// The print engine: lays the lines of a document out on pages between the
// margins, with optional word wrap and line numbers, and draws each page with
// the highlighter's token styles and colours, a header and a footer. The same
// page drawing serves the printer (Print, PrintRange) and the preview
// (PrintToCanvas). All measures are printer pixels; the fonts are scaled to
// the printer's resolution.

#include "highlight/VeCustomHighlighter.h"
#include "platform/Color.h"
#include "print/HeaderFooter.h"
#include "print/VeEditPrintMargins.h"
#include "print/VeEditPrinterInfo.h"
#include "print/VePrintFont.h"
#include "text/VeEditTypes.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class TheTextDrawer;
class TVePrintOutput;

enum TVePrintStatus : std::uint8_t { psBegin = 0, psNewPage = 1, psEnd = 2 };

// Where a page starts: its first source line (0-based) and, for a line that
// continues from the page before, the first of its rows printed here.
struct TPageLine {
    int FirstLine = 0;
    int FirstRow = 0;
};

class TVeEditPrint
{
public:
    TVeEditPrint();
    ~TVeEditPrint();

    int Copies = 1;
    THeader Header;
    TFooter Footer;
    TVeEditPrintMargins Margins;
    QString Title;
    QString DocTitle;
    bool Wrap = true;
    bool Highlight = true;
    bool SelectedOnly = false;
    bool Colors = false;
    bool LineNumbers = false;
    int LineOffset = 0;
    int PageOffset = 0;
    bool LineNumbersInMargin = false;
    int TabWidth = 8;
    TColor Color = 0xFFFFFF;
    std::function<void(int lineNumber, int pageNumber)> OnPrintLine;
    std::function<void(TVePrintStatus status, int pageNumber, bool &abort)> OnPrintStatus;

    // The text: tabs are expanded with TabWidth.
    void SetLines(const QStringList &lines);
    const QStringList &Lines() const { return m_lines; }
    const TVePrintFont &Font() const { return m_font; }
    void SetFont(const TVePrintFont &font);
    TVeCustomHighlighter *Highlighter() const { return m_highlighter.data(); }
    void SetHighlighter(TVeCustomHighlighter *highlighter);
    // The editor's selection, in its own (unexpanded) character positions.
    void SetSelection(bool hasSelection, TBufferCoord blockBegin, TBufferCoord blockEnd, TVeSelectionMode mode);

    TVeEditPrinterInfo &PrinterInfo() { return m_printerInfo; }

    // Pages of the layout of the last UpdatePages, or of a layout at the
    // printer's resolution when lines, font or highlighter changed since.
    int GetPageCount();
    // A new layout on the canvas, after reading the printer geometry again.
    void UpdatePages(QPainter &canvas);
    // Lays out on the canvas with the printer geometry already known.
    void InitPrint(QPainter &canvas);
    // Draws page pageNumber (1-based, clamped to the pages) on the canvas; the
    // layout comes from the last UpdatePages or InitPrint on that canvas.
    void PrintToCanvas(QPainter &canvas, int pageNumber);

    // Prints pages startPage .. endPage (endPage < 0: to the last), Copies
    // times in order. False with ErrorString() when the output failed or the
    // job was aborted; nothing happens with SelectedOnly and no selection.
    bool Print(TVePrintOutput &output) { return PrintRange(output, 1, -1); }
    bool PrintRange(TVePrintOutput &output, int startPage, int endPage);
    QString ErrorString() const { return m_error; }

    // Why pages with these margins would hold no text, empty when they hold
    // some: between the margins, less the column of the line numbers (as wide
    // as the number of the document's last line), a character across; between
    // the top and bottom margins, below the header and above the footer, a
    // line down; on odd and even pages alike, in the print font on the
    // printer's page.
    QString NoRoomReason(const TVeEditPrintMargins &margins, bool lineNumbers, bool lineNumbersInMargin,
                         const THeader &header, const TFooter &footer);
    // Why a header or footer with these margins would reach into the text
    // (a top margin smaller than the header's distance from the top edge, a
    // bottom margin smaller than the footer's), empty when neither does. The
    // pages keep the text clear of them anyway, below the header and above
    // the footer; Page Setup refuses such margins.
    static QString BlocksOverTextReason(const TVeEditPrintMargins &margins, const THeader &header,
                                        const TFooter &footer);

    // Layout figures, valid after a layout.
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    int MaxCol() const { return m_maxCol; }
    const std::vector<TPageLine> &Pages() const { return m_pages; }

    // The 1-based positions of the last character of each printed row but
    // the last, for a text longer than maxCol.
    static std::vector<int> WrapPositions(const QString &text, int maxCol);

private:
    struct LineSpan {
        int start = 0;  // 0-based first character printed
        int length = 0; // characters printed
    };

    // The print font at the printer's resolution, and the width of a column
    // and the height of a row in it (every style fits the row) on canvas.
    QFont PrinterFont();
    static int RowHeight(const QFont &font, QPaintDevice *device);
    void InitRanges();
    void CalcPages();
    LineSpan PrintedSpan(int line) const;
    std::vector<int> RowBreaks(const QString &text) const;
    bool InRange(int line) const;
    void PrintPage(int pageNumber);
    void WriteLineNumber(int line, int y);
    // Draws rows firstRow .. of one line from m_yPos down, stopping at the
    // page bottom; returns the number of rows drawn.
    int WriteRows(int line, const QString &text, const std::vector<int> &breaks, int firstRow);
    void DrawPiece(int x, int y, QStringView piece);
    bool PrintStatus(TVePrintStatus status, int pageNumber);

    QStringList m_sourceLines;
    QStringList m_lines;
    std::vector<TVeRange> m_ranges;
    TVePrintFont m_font;
    QPointer<TVeCustomHighlighter> m_highlighter;
    TVeEditPrinterInfo m_printerInfo;
    std::vector<TPageLine> m_pages;
    std::unique_ptr<TheTextDrawer> m_drawer;
    QPainter *m_canvas = nullptr;
    int m_charWidth = 1;
    int m_lineHeight = 1;
    int m_yPos = 0;
    int m_maxCol = 1;
    int m_maxWidth = 1;
    bool m_useHighlighter = false;
    bool m_rangesOK = false;
    bool m_pagesCounted = false;
    bool m_printing = false;
    bool m_abort = false;
    TColor m_defaultFG = 0;
    bool m_hasSelection = false;
    TVeSelectionMode m_selMode = smNormal;
    TBufferCoord m_blockBegin;
    TBufferCoord m_blockEnd;
    QString m_error;
};
