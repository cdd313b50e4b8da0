#pragma once
// Stored colours on a Qt canvas: system colours resolve first.

#include "platform/Color.h"

#include <QColor>

inline QColor VeQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
