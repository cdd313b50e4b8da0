/*
 * Converts between a character height in device pixels and a size in points at the font's
 * resolution, and builds the matching QFont.
 */
#include "print/VePrintFont.h"

#include "platform/MulDiv.h"

void TVePrintFont::SetHeight(int height) { m_height = height; }

int TVePrintFont::Size() const
{
    // Points from a character height, rounded as the height was derived.
    return -MulDiv(m_height, 72, m_pixelsPerInch);
}

// The negative result marks a character height: 12 points at 96 ppi gives -MulDiv(12, 96, 72) =
// -16.
void TVePrintFont::SetSize(int points) { m_height = -MulDiv(points, m_pixelsPerInch, 72); }

QFont TVePrintFont::ToQFont() const
{
    QFont font(Name);
    // The sign of the height is dropped; a height of zero falls back to 13 pixels.
    font.setPixelSize(m_height < 0 ? -m_height : (m_height > 0 ? m_height : 13));
    font.setBold(Style.Contains(fsBold));
    font.setItalic(Style.Contains(fsItalic));
    font.setUnderline(Style.Contains(fsUnderline));
    font.setStrikeOut(Style.Contains(fsStrikeOut));
    if (Pitch == fpFixed)
        font.setFixedPitch(true);
    return font;
}
