// Any text as a stored font or colour: parsing either fails with a conversion
// error or gives a value whose text form parses back to the same value.

#include "settings/ColorText.h"
#include "settings/IniFileEx.h"
#include "platform/VeError.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    TFontData font;
    bool parsed = true;
    try {
        TIniFileEx::StringToFont(text, font);
    } catch (const EConvertError &) {
        parsed = false;
    }
    if (parsed) {
        // A name with a comma cannot come back: the text form ends it there.
        if (!font.Name.contains(u',')) {
            TFontData again;
            TIniFileEx::StringToFont(TIniFileEx::FontToString(font), again);
            if (!(again == font))
                abort();
        }
    }

    TColor color = clNone;
    if (StringToColor(text, color)) {
        TColor again = clRed;
        if (!StringToColor(ColorToString(color), again) || again != color)
            abort();
    } else if (color != clNone) {
        abort();
    }
    return 0;
}
