/*
 * Loads built-in gutter pictures by name, makes one colour of a picture transparent and draws the
 * result. TVeGlyph prefers the user's picture to the built-in one and caches a masked copy of the
 * one in use; Changed clears that cache so the next Draw rebuilds it.
 */
#include "render/VeGlyph.h"

#include "render/VeEditBitmaps.h"
#include "render/VeInternalImage.h"

#include <QPainter>

QImage VeApplyMaskColor(const QImage &image, TColor maskColor)
{
    if (maskColor == clNone || image.isNull())
        return image;
    const TColor rgb = ColorToRGB(maskColor);
    const QRgb mask = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    // Works on a 32-bit ARGB copy so each pixel can be read and written as a QRgb; only fully
    // opaque pixels matching the mask's red, green and blue become 0, which is fully transparent.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == (mask & 0xFFFFFFu) && qAlpha(line[x]) == 255)
                line[x] = 0;
    }
    return result;
}

TVeGlyph::TVeGlyph(const QString &name, TColor internalMaskColor)
    : m_internalGlyph(LoadVeEditBitmap(name)), m_internalMaskColor(internalMaskColor)
{
}

void TVeGlyph::Changed()
{
    m_maskedValid = false;
    if (OnChange)
        OnChange(this);
}

void TVeGlyph::Assign(const TVeGlyph &source)
{
    if (&source == this)
        return;
    // copy() gives this object its own pixel data instead of sharing the source's.
    m_glyph = source.m_glyph.copy();
    m_maskColor = source.m_maskColor;
    m_visible = source.m_visible;
    m_internalGlyph = source.m_internalGlyph.copy();
    m_internalMaskColor = source.m_internalMaskColor;
    Changed();
}

void TVeGlyph::SetGlyph(const QImage &value)
{
    if (value == m_glyph)
        return;
    m_glyph = value.copy();
    Changed();
}

void TVeGlyph::SetMaskColor(TColor value)
{
    if (value == m_maskColor)
        return;
    m_maskColor = value;
    Changed();
}

void TVeGlyph::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    Changed();
}

int TVeGlyph::Width() const
{
    if (!m_glyph.isNull())
        return m_glyph.width();
    return m_internalGlyph.isNull() ? 0 : m_internalGlyph.width();
}

void TVeGlyph::Draw(QPainter &painter, int x, int y, int lineHeight) const
{
    // Rebuilt on the first draw after any change, since both pictures and both mask colours feed
    // the cached result.
    if (!m_maskedValid) {
        m_masked = !m_glyph.isNull() ? VeApplyMaskColor(m_glyph, m_maskColor)
                                     : VeApplyMaskColor(m_internalGlyph, m_internalMaskColor);
        m_maskedValid = true;
    }
    if (m_masked.isNull())
        return;
    // The source rows and the vertical offset come from VePictureRows, given the picture height
    // and the line height.
    const TVePictureRows rows = VePictureRows(m_masked.height(), lineHeight);
    painter.drawImage(QPoint(x, y + rows.DestOffset), m_masked, QRect(0, rows.SourceTop, m_masked.width(), rows.Rows));
}
