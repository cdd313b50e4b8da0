#pragma once
// TIniFileEx: the INI store of every settings file of the program, with
// colours and fonts stored as text.
//
// A colour is stored in its text form (ColorText.h). A font is stored as one
// line "name,size,charset,BIUS,colour": face name, size in points, character
// set, one digit ("1" on, "0" off) each for bold, italic, underline and
// strike-out, and the colour as eight upper-case hexadecimal digits of its
// 32-bit value, for example "Courier New,11,1,1001,FF000008".

#include "settings/FontData.h"
#include "platform/IniFile.h"

inline constexpr const char16_t *kInvalidFontString = u"Invalid string to font conversion";

class TIniFileEx : public TIniFile
{
public:
    using TIniFile::TIniFile;

    bool WriteColor(const QString &section, const QString &key, TColor color);
    // Text that is not a colour gives the default.
    TColor ReadColor(const QString &section, const QString &key, TColor defaultValue) const;

    bool WriteFont(const QString &section, const QString &key, const TFontData &font);
    // The font's current values are the default; a value that does not parse
    // leaves the font as it was.
    void ReadFont(const QString &section, const QString &key, TFontData &font) const;

    static QString FontToString(const TFontData &font);
    // Parses from left to right and sets each part as it goes: name, size,
    // character set, style (cleared first), colour. A missing or misplaced
    // comma raises EConvertError "Invalid string to font conversion", a number
    // that does not convert EConvertError "'%s' is not a valid integer value";
    // the parts set before the failure stay set.
    static void StringToFont(const QString &text, TFontData &font);
};
