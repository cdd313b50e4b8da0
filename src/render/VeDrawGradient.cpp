/*
 * Fills a rectangle with colour bands along its width or height, computing each band's span and
 * colour with MulDiv so the first band has the start colour and the last the end colour.
 */
#include "render/VeDrawGradient.h"

#include "platform/MulDiv.h"

#include <QPainter>

#include <algorithm>

void VeDrawGradient(QPainter &painter, TColor startColor, TColor endColor, int steps, const QRect &rect,
                    bool horizontal, const QRect &visible)
{
    steps = std::clamp(steps, 2, 256);
    const TColor start = ColorToRGB(startColor);
    const TColor end = ColorToRGB(endColor);
    const int r0 = GetRValue(start), g0 = GetGValue(start), b0 = GetBValue(start);
    const int dr = GetRValue(end) - r0, dg = GetGValue(end) - g0, db = GetBValue(end) - b0;
    const int extent = horizontal ? rect.width() : rect.height();
    for (int i = 0; i < steps; ++i) {
        const int from = MulDiv(i, extent, steps);
        const int to = MulDiv(i + 1, extent, steps);
        // When extent is smaller than steps some bands are empty, for example 3 pixels split into
        // 256 bands, and these are skipped.
        if (to <= from)
            continue;
        // Dividing by steps - 1 lets the last band reach the end colour: with 4 steps and a
        // channel rising by 255, the bands add 0, 85, 170 and 255.
        const QColor color((r0 + MulDiv(i, dr, steps - 1)) & 0xFF, (g0 + MulDiv(i, dg, steps - 1)) & 0xFF,
                           (b0 + MulDiv(i, db, steps - 1)) & 0xFF);
        const QRect band = horizontal ? QRect(rect.left() + from, rect.top(), to - from, rect.height())
                                      : QRect(rect.left(), rect.top() + from, rect.width(), to - from);
        if (visible.isValid() && !visible.intersects(band))
            continue;
        painter.fillRect(band, color);
    }
}
