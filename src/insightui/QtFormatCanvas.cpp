/*
 * Gives the formatted-text painter a canvas that measures and draws text with a QPainter. It keeps
 * an unchanged base font and rebuilds the working font from it whenever the style changes, while
 * Save/Restore hold one snapshot of style and colour. TQtFormatImages draws fixed-size pictures by
 * index through a painter the popup sets beforehand. CompletionImages builds the popup's letter
 * badges once and keeps them for the rest of the program.
 */
#include "insightui/QtFormatCanvas.h"

#include "render/VeQtColor.h"


TQtFormatCanvas::TQtFormatCanvas(QPainter *painter, const QFont &font, const QColor &textColor)
    : m_painter(painter), m_base(font), m_font(font), m_color(textColor)
{
    // Packs the given font's own flags into style bits (bold 1, italic 2, underline 4, strike-out
    // 8), so the initial style matches the font passed in.
    m_style = TFontStyles::FromBits((font.bold() ? 1u : 0u) | (font.italic() ? 2u : 0u) | (font.underline() ? 4u : 0u)
                                    | (font.strikeOut() ? 8u : 0u));
}

int TQtFormatCanvas::TextWidth(QStringView text)
{
    return QFontMetrics(m_font).horizontalAdvance(text.toString());
}

void TQtFormatCanvas::TextOut(int x, int y, QStringView text)
{
    // A null painter makes this a measuring-only canvas, so drawing is skipped.
    if (!m_painter)
        return;
    m_painter->setFont(m_font);
    m_painter->setPen(m_color);
    // drawText takes a baseline, while y is the line's top, so the ascent is added.
    m_painter->drawText(x, y + QFontMetrics(m_font).ascent(), text.toString());
}

void TQtFormatCanvas::SetFontStyle(TFontStyles style)
{
    m_style = style;
    Apply();
}

void TQtFormatCanvas::SetFontColor(TColor color)
{
    m_color = VeQColor(color);
}

void TQtFormatCanvas::Save()
{
    // A single slot: a second Save overwrites the first, so saves do not nest.
    m_savedStyle = m_style;
    m_savedColor = m_color;
}

void TQtFormatCanvas::Restore()
{
    m_style = m_savedStyle;
    m_color = m_savedColor;
    Apply();
}

void TQtFormatCanvas::Apply()
{
    // Starting from m_base keeps family and size and sets all four flags from m_style alone.
    m_font = m_base;
    m_font.setBold(m_style.Contains(fsBold));
    m_font.setItalic(m_style.Contains(fsItalic));
    m_font.setUnderline(m_style.Contains(fsUnderline));
    m_font.setStrikeOut(m_style.Contains(fsStrikeOut));
}

void TQtFormatImages::DrawImage(TFormatCanvas &, int x, int y, int index) const
{
    // A missing painter or an index outside the list draws nothing.
    if (Painter && index >= 0 && size_t(index) < m_images.size())
        Painter->drawImage(QRect(x, y, m_size, m_size), m_images[size_t(index)]);
}

// A small rounded badge with a letter: the kinds of entries told apart at a glance.
QImage Badge(const QColor &color, QChar letter, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Transparent fill keeps the corners outside the rounded rectangle clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker(140));
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 3, 3);
    QFont font;
    font.setPixelSize(size - 6);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(letter));
    return image;
}

TQtFormatImages *CompletionImages()
{
    // Built on the first call only (function-local static) and never deleted, so every caller
    // shares one list. The order of kinds fixes the image indexes.
    static TQtFormatImages *images = [] {
        auto *list = new TQtFormatImages(14);
        const struct {
            QColor Color;
            char Letter;
        } kinds[] = {{QColor(0x2a, 0x6f, 0xdb), 'f'}, {QColor(0xc0, 0x39, 0x2b), 'c'}, {QColor(0x1e, 0x8c, 0x5a), 't'},
                     {QColor(0x8e, 0x44, 0xad), 'p'}, {QColor(0x7f, 0x8c, 0x8d), 'v'}, {QColor(0xd3, 0x84, 0x00), 'a'},
                     {QColor(0x7f, 0x8c, 0x8d), 'v'}, {QColor(0x16, 0xa0, 0x85), '#'}, {QColor(0x7f, 0x8c, 0x8d), 'k'}};
        for (const auto &k : kinds)
            list->Add(Badge(k.Color, QLatin1Char(k.Letter), 14));
        return list;
    }();
    return images;
}
