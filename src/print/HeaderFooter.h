#pragma once
// The header and footer blocks of printed pages: text items with their own
// font, line and alignment, drawn between the header/footer text indents of
// the page margins and optionally framed by a rule, a box and shading. Item
// texts may hold the macros $PAGENUM$, $PAGECOUNT$, $TITLE$, $DATE$, $TIME$,
// $DATETIME$ and $TIMEDATE$. Each block is stored as one line of text.

#include "platform/Color.h"
#include "print/VePrintFont.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TVeEditPrintMargins;

enum class TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

enum TFrameType : std::uint8_t { ftLine = 0, ftBox = 1, ftShaded = 2 };
using TFrameTypes = std::uint8_t; // bit n for TFrameType n
constexpr TFrameTypes FrameBit(TFrameType t) { return TFrameTypes(1u << t); }

class THeaderFooterItem
{
public:
    QString Text;
    TVePrintFont Font;
    int LineNumber = 1;
    TAlignment Alignment = TAlignment::taLeftJustify;
    int Index = 0;

    // The text with its macros replaced.
    QString GetText(int numPages, int pageNum, bool roman, const QString &title, const QString &time,
                    const QString &date) const;

    QString GetAsString() const;
    void SetAsString(const QString &value);
};

struct TLineInfo {
    int LineHeight = 0;
    int MaxBaseDist = 0;
};

class THeaderFooter
{
public:
    virtual ~THeaderFooter() = default;

    TFrameTypes FrameTypes = FrameBit(ftLine);
    TColor ShadedColor = 0xC0C0C0;
    TColor LineColor = 0;
    TVePrintFont DefaultFont;
    bool RomanNumbers = false;
    bool MirrorPosition = false;

    // 0 for a header, 1 for a footer.
    int Placement() const { return m_placement; }

    // Adds an item with a copy of font (DefaultFont when null); returns its index.
    int Add(const QString &text, const TVePrintFont *font, int lineNumber, TAlignment alignment);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    THeaderFooterItem &Get(int index) { return *m_items.at(std::size_t(index)); }
    const THeaderFooterItem &Get(int index) const { return *m_items.at(std::size_t(index)); }

    void SetDefaultFont(const TVePrintFont &font) { DefaultFont = font; }
    // Every item's font keeps its point size at the given resolution.
    void SetPixPrInch(int value);

    // Prepares a print job: date and time, page count, title and margins are
    // fixed for the job; items are ordered and their lines numbered 1, 2, ...
    void InitPrint(QPainter &canvas, int numPages, const QString &title, TVeEditPrintMargins *margins);
    // Draws the block on one page (nothing when it has no items).
    void Print(QPainter &canvas, int pageNum);
    // The height of the block in pixels after InitPrint; -1 without items.
    int FrameHeight() const { return m_frameHeight; }
    int LineCount() const { return int(m_lines.size()); }

    void Assign(const THeaderFooter &source);

    QString GetAsString();
    void SetAsString(const QString &value);

    // Replaces the date and time texts that InitPrint took for the job.
    void SetJobDateTime(const QString &date, const QString &time)
    {
        m_date = date;
        m_time = time;
    }

protected:
    explicit THeaderFooter(int placement) : m_placement(placement) {}

private:
    void FixLines();
    void CalcHeight(QPainter &canvas);
    void DrawFrame(QPainter &canvas);

    int m_placement;
    std::vector<std::unique_ptr<THeaderFooterItem>> m_items;
    std::vector<TLineInfo> m_lines;
    QString m_date;
    QString m_time;
    int m_numPages = 0;
    QString m_title;
    TVeEditPrintMargins *m_margins = nullptr;
    int m_frameHeight = -1;
};

class THeader : public THeaderFooter
{
public:
    THeader() : THeaderFooter(0) {}
};

class TFooter : public THeaderFooter
{
public:
    TFooter() : THeaderFooter(1) {}
};
