#pragma once
// A font as a print job keeps it: face, character set, colour, height in
// pixels (negative for a character height), pitch, the resolution the height
// refers to, size in points and style. Setting the size recomputes the height
// for the resolution, and the other way round.

#include "platform/Color.h"
#include "platform/FontStyles.h"

#include <QFont>
#include <QString>

enum TFontPitch : std::uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

class TVePrintFont
{
public:
    QString Name = QStringLiteral("Arial");
    int Charset = 1;
    TColor Color = 0;
    TFontPitch Pitch = fpDefault;
    TFontStyles Style;

    int Height() const { return m_height; }
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    int PixelsPerInch() const { return m_pixelsPerInch; }
    // Changes the resolution without re-deriving the height.
    void SetPixelsPerInch(int ppi) { m_pixelsPerInch = ppi > 0 ? ppi : 96; }

    // The font for a painter whose device has the font's resolution.
    QFont ToQFont() const;

    bool operator==(const TVePrintFont &) const = default;

private:
    int m_height = -13;
    int m_pixelsPerInch = 96;
};
