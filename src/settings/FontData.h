#pragma once
// A font as the settings store it: face name, size in points, character set,
// style and colour. The user interface turns it into its own font object.

#include "platform/Color.h"
#include "platform/FontStyles.h"

#include <QString>

// The character set number that means "the default one".
inline constexpr int kDefaultCharset = 1;

struct TFontData {
    QString Name;
    int Size = 10;
    int Charset = kDefaultCharset;
    TFontStyles Style;
    TColor Color = clWindowText;

    friend bool operator==(const TFontData &, const TFontData &) = default;
};
