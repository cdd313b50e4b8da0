#pragma once
// Fills a rectangle with bands of colour running from one colour to another.

#include "platform/Color.h"

#include <QRect>

class QPainter;

// steps bands (clamped to 2..256) of equal share along the width
// (horizontal) or the height: band i spans MulDiv(i, extent, steps) to
// MulDiv(i + 1, extent, steps) and has, per channel,
// start + MulDiv(i, end - start, steps - 1). System colours resolve first.
// With a valid visible rectangle only the bands that reach into it are drawn
// (what a paint event repaints of a tall gradient).
void VeDrawGradient(QPainter &painter, TColor startColor, TColor endColor, int steps, const QRect &rect,
                    bool horizontal, const QRect &visible = QRect());
