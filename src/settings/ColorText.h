#pragma once
// The text form of a colour in settings files: the name of a standard colour
// constant where the value has one ("clBlue", "clWindow", "clNone", ...),
// otherwise "$" and eight upper-case hexadecimal digits of the 32-bit value
// ("$00F0CAA6"). Reading takes a name (any case) or a number in decimal, "$"
// or "0x" hexadecimal form.

#include "platform/Color.h"

#include <QString>
#include <QStringView>

// The constant's name, or an empty string when the value has none.
QString ColorToIdent(TColor color);
// Looks a name up (without regard to case); false when it names no colour.
bool IdentToColor(QStringView ident, TColor &color);

QString ColorToString(TColor color);
// False (and color unchanged) when the text is neither a name nor a number.
bool StringToColor(QStringView text, TColor &color);
