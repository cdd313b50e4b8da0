/*
 * Keeps the items of one header or footer block, each a text with its own font, line number and
 * alignment, and prints them in a band ending at the header margin or starting at the footer
 * margin. InitPrint must run before Print: it records the date, time, page count and margins,
 * sorts the items by line, renumbers the lines and measures them, so Print can stack them. GetText
 * fills in the $...$ macros on each page. Items and whole blocks turn into '/'-separated strings
 * and back.
 */
#include "print/HeaderFooter.h"

#include "print/VeEditPrintMargins.h"
#include "print/VePrintText.h"
#include "render/VeQtColor.h"
#include "text/VeEditMiscProcs.h"
#include "text/VeUnicode.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {

QString PageNumberText(int number, bool roman) { return roman ? IntToRoman(number) : QString::number(number); }

// The fields of a stored item or block, each up to the next "/".
QString TakeField(QString &rest)
{
    // "a/b/c" gives "a" and leaves "b/c"; with no '/' the whole rest is taken and rest becomes
    // empty.
    const qsizetype slash = rest.indexOf(u'/');
    QString field = slash < 0 ? rest : rest.left(slash);
    rest = slash < 0 ? QString() : rest.mid(slash + 1);
    return field;
}

// Text that is not a whole number, including an empty field, reads as 0.
int ToInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QString THeaderFooterItem::GetText(int numPages, int pageNum, bool roman, const QString &title, const QString &time,
                                   const QString &date) const
{
    if (WideTrim(Text).isEmpty())
        return {};
    const auto macroValue = [&](const QString &name, QString &value) {
        if (name == u"$PAGENUM$")
            value = PageNumberText(pageNum, roman);
        else if (name == u"$PAGECOUNT$")
            value = PageNumberText(numPages, roman);
        else if (name == u"$TITLE$")
            value = title;
        else if (name == u"$DATE$")
            value = date;
        else if (name == u"$TIME$")
            value = time;
        else if (name == u"$DATETIME$")
            value = date + u' ' + time;
        else if (name == u"$TIMEDATE$")
            value = time + u' ' + date;
        else
            return false;
        return true;
    };
    const qsizetype length = Text.size();
    QString result;
    qsizetype start = 0; // the first character not yet copied
    qsizetype p = 0;
    while (p < length) {
        if (Text.at(p) != u'$') {
            ++p;
            continue;
        }
        // At a '$', the plain text before it is copied and the scan looks for the next '$'. The
        // span between the two signs, upper-cased, is tried as a macro, so "$pagenum$" works too.
        // For "$5 $PAGENUM$", the span "$5 $" is no macro, so "$5 " is copied as text, and the
        // sign at index 3 then opens "$PAGENUM$", which is replaced.
        result += QStringView(Text).mid(start, p - start);
        start = p;
        for (++p; p < length; ++p) {
            if (Text.at(p) != u'$')
                continue;
            QString value;
            if (macroValue(VeWideUpperCase(Text.mid(start, p - start + 1)), value)) {
                result += value;
                start = p + 1;
                break;
            }
            // Not a macro: the name and its opening sign are text, and this
            // sign may open the next one.
            result += QStringView(Text).mid(start, p - start);
            start = p;
        }
        // After a match p stands on the closing sign, and this steps past it. When no closing sign
        // was found, it takes p past the end, and the tail from start is copied below.
        ++p;
    }
    if (start < length)
        result += QStringView(Text).mid(start);
    return result;
}

QString THeaderFooterItem::GetAsString() const
{
    const QChar sep = u'/';
    // The field order must match the order SetAsString reads them in; only Text and Font.Name pass
    // through EncodeString.
    return EncodeString(Text) + sep + QString::number(Font.Charset) + sep + QString::number(Font.Color) + sep +
           QString::number(Font.Height()) + sep + EncodeString(Font.Name) + sep + QString::number(int(Font.Pitch)) +
           sep + QString::number(Font.PixelsPerInch()) + sep + QString::number(Font.Size()) + sep +
           QString::number(int(Font.Style.Bits())) + sep + QString::number(LineNumber) + sep +
           QString::number(int(Alignment));
}

void THeaderFooterItem::SetAsString(const QString &value)
{
    // Missing trailing fields come back empty from TakeField and read as 0; pitch and alignment
    // outside 0 to 2 fall back to defaults, and the style keeps only its low 8 bits.
    QString rest = value;
    Text = DecodeString(TakeField(rest));
    Font.Charset = ToInt(TakeField(rest));
    Font.Color = ToInt(TakeField(rest));
    Font.SetHeight(ToInt(TakeField(rest)));
    Font.Name = DecodeString(TakeField(rest));
    const int pitch = ToInt(TakeField(rest));
    Font.Pitch = pitch >= 0 && pitch <= 2 ? TFontPitch(pitch) : fpDefault;
    Font.SetPixelsPerInch(ToInt(TakeField(rest)));
    Font.SetSize(ToInt(TakeField(rest)));
    Font.Style = TFontStyles::FromBits(unsigned(ToInt(TakeField(rest))) & 0xFF);
    LineNumber = ToInt(TakeField(rest));
    const int alignment = ToInt(TakeField(rest));
    Alignment = alignment >= 0 && alignment <= 2 ? TAlignment(alignment) : TAlignment::taLeftJustify;
}

// A null font takes a copy of DefaultFont; Index and the returned value are the item's position
// when it is added.
int THeaderFooter::Add(const QString &text, const TVePrintFont *font, int lineNumber, TAlignment alignment)
{
    auto item = std::make_unique<THeaderFooterItem>();
    item->Font = font ? *font : DefaultFont;
    item->LineNumber = lineNumber;
    item->Alignment = alignment;
    item->Index = int(m_items.size());
    item->Text = text;
    m_items.push_back(std::move(item));
    return int(m_items.size()) - 1;
}

void THeaderFooter::SetPixPrInch(int value)
{
    // Each item's Size is read before the resolution changes and set again after it, so the Size
    // value survives the change.
    for (auto &item : m_items) {
        const int size = item->Font.Size();
        item->Font.SetPixelsPerInch(value);
        item->Font.SetSize(size);
    }
}

// Renumbers the lines to 1, 2, 3 in the order the items stand, with one fresh TLineInfo for each
// run of equal numbers: 2, 2, 5, 7 become 1, 1, 2, 3 with three entries. Equal numbers merge only
// when adjacent, which the sort in InitPrint arranges.
void THeaderFooter::FixLines()
{
    m_lines.clear();
    int previous = 0;
    bool first = true;
    for (auto &item : m_items) {
        if (first || item->LineNumber != previous) {
            previous = item->LineNumber;
            m_lines.push_back(TLineInfo{});
            first = false;
        }
        item->LineNumber = int(m_lines.size());
    }
}

void THeaderFooter::CalcHeight(QPainter &canvas)
{
    if (m_items.empty()) {
        m_frameHeight = -1;
        return;
    }
    m_frameHeight = 0;
    int currentLine = -1;
    int lineTop = 0;
    for (const auto &item : m_items) {
        if (item->LineNumber != currentLine) {
            currentLine = item->LineNumber;
            lineTop = m_frameHeight;
        }
        const QFontMetrics metrics(item->Font.ToQFont(), canvas.device());
        // Indexing by line number minus one relies on FixLines having numbered the lines from 1.
        TLineInfo &line = m_lines.at(std::size_t(currentLine - 1));
        const int textHeight = metrics.height(); // the height of "W": every glyph of the font has it
        line.LineHeight = std::max(line.LineHeight, textHeight);
        // Keeps the largest distance from the line's top to a font's baseline; Print draws every
        // item of the line on that baseline.
        line.MaxBaseDist = std::max(line.MaxBaseDist, metrics.height() - metrics.descent());
        m_frameHeight = std::max(m_frameHeight, lineTop + textHeight);
    }
    m_frameHeight += 2 * (m_margins ? m_margins->PixHFInternalMargin : 0);
}

void THeaderFooter::InitPrint(QPainter &canvas, int numPages, const QString &title, TVeEditPrintMargins *margins)
{
    canvas.save();
    // Date and time are taken once per job, so every page shows the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    m_date = QLocale().toString(now.date(), QLocale::ShortFormat);
    m_time = QLocale().toString(now.time(), QLocale::LongFormat);
    m_numPages = numPages;
    m_margins = margins;
    m_title = title;
    // The sort is stable, so items on one line keep the order they were added in; FixLines and
    // CalcHeight need it to run first.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
        return a->LineNumber < b->LineNumber;
    });
    FixLines();
    CalcHeight(canvas);
    canvas.restore();
}

void THeaderFooter::DrawFrame(QPainter &canvas)
{
    if (FrameTypes == 0 || !m_margins)
        return;
    const bool box = FrameTypes & FrameBit(ftBox);
    const bool shaded = FrameTypes & FrameBit(ftShaded);
    // Placement 0 is a header, whose frame ends at the header margin; otherwise the frame starts
    // at the footer margin.
    const int top = m_placement == 0 ? m_margins->PixHeader - m_frameHeight : m_margins->PixFooter;
    if (box || shaded) {
        canvas.setPen(box ? QPen(VeQColor(LineColor)) : QPen(Qt::NoPen));
        canvas.setBrush(shaded ? QBrush(VeQColor(ShadedColor)) : QBrush(Qt::NoBrush));
        canvas.drawRect(QRect(m_margins->PixLeft, top, m_margins->PixRight - m_margins->PixLeft, m_frameHeight));
    }
    if (FrameTypes & FrameBit(ftLine)) {
        canvas.setPen(QPen(VeQColor(LineColor)));
        const int y = m_placement == 0 ? m_margins->PixHeader : m_margins->PixFooter;
        canvas.drawLine(m_margins->PixLeft, y, m_margins->PixRight, y);
    }
}

void THeaderFooter::Print(QPainter &canvas, int pageNum)
{
    if (m_frameHeight <= 0 || !m_margins)
        return;
    canvas.save();
    DrawFrame(canvas);
    canvas.setBrush(Qt::NoBrush);
    const int blockTop = m_placement == 0 ? m_margins->PixHeader - m_frameHeight : m_margins->PixFooter;
    int y = blockTop + m_margins->PixHFInternalMargin;
    int currentLine = 1;
    for (const auto &item : m_items) {
        const QFont font = item->Font.ToQFont();
        canvas.setFont(font);
        canvas.setPen(VeQColor(item->Font.Color));
        // Moving to a new line adds the height of the line just finished; this steps one line at a
        // time because FixLines left no gaps in the numbering.
        if (item->LineNumber != currentLine) {
            y += m_lines.at(std::size_t(currentLine - 1)).LineHeight;
            currentLine = item->LineNumber;
        }
        const QString text = item->GetText(m_numPages, pageNum, RomanNumbers, m_title, m_time, m_date);
        TAlignment alignment = item->Alignment;
        if (MirrorPosition && pageNum % 2 == 0) {
            if (alignment == TAlignment::taLeftJustify)
                alignment = TAlignment::taRightJustify;
            else if (alignment == TAlignment::taRightJustify)
                alignment = TAlignment::taLeftJustify;
        }
        const int width = QFontMetrics(font, canvas.device()).horizontalAdvance(text);
        int x = m_margins->PixLeftHFTextIndent;
        // Right alignment ends the text at the right indent, and centring splits the spare room:
        // indents 100 and 500 with text 80 wide give x = 260.
        if (alignment == TAlignment::taRightJustify)
            x = m_margins->PixRightHFTextIndent - width;
        else if (alignment == TAlignment::taCenter)
            x = (m_margins->PixLeftHFTextIndent + m_margins->PixRightHFTextIndent - width) / 2;
        canvas.drawText(QPoint(x, y + m_lines.at(std::size_t(currentLine - 1)).MaxBaseDist), text);
    }
    canvas.restore();
}

void THeaderFooter::Assign(const THeaderFooter &source)
{
    Clear();
    m_placement = source.m_placement;
    FrameTypes = source.FrameTypes;
    ShadedColor = source.ShadedColor;
    LineColor = source.LineColor;
    for (const auto &item : source.m_items)
        Add(item->Text, &item->Font, item->LineNumber, item->Alignment);
    DefaultFont = source.DefaultFont;
    RomanNumbers = source.RomanNumbers;
    MirrorPosition = source.MirrorPosition;
}

QString THeaderFooter::GetAsString()
{
    // FixLines runs first, so the stored line numbers are the renumbered ones.
    FixLines();
    QString result;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i)
            result += u'/';
        result += EncodeString(m_items[i]->GetAsString());
    }
    return result;
}

void THeaderFooter::SetAsString(const QString &value)
{
    Clear();
    QString rest = value;
    // Reads one item per field until the value is used up, so an empty value leaves the block
    // empty; each field is decoded into a scratch item and copied in through Add.
    while (!rest.isEmpty()) {
        THeaderFooterItem scratch;
        scratch.SetAsString(DecodeString(TakeField(rest)));
        Add(scratch.Text, &scratch.Font, scratch.LineNumber, scratch.Alignment);
    }
}
