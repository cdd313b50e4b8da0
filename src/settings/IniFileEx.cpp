/*
 * Adds colour and font values to the ini file class, each stored as one text value. Colours go
 * through the ColorText conversions. Fonts use the form "name,size,charset,style digits,colour",
 * with four 0/1 style digits and eight hex colour digits. Both readers fall back to the caller's
 * default when the stored text cannot be parsed.
 */
#include "settings/IniFileEx.h"

#include "settings/ColorText.h"
#include "platform/VeError.h"

namespace {

[[noreturn]] void InvalidFont()
{
    throw EConvertError(QString::fromUtf16(kInvalidFontString));
}

int ToInteger(QStringView text)
{
    int value = 0;
    if (!TIniFile::ParseInteger(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

bool TIniFileEx::WriteColor(const QString &section, const QString &key, TColor color)
{
    return WriteString(section, key, ColorToString(color));
}

TColor TIniFileEx::ReadColor(const QString &section, const QString &key, TColor defaultValue) const
{
    TColor color = defaultValue;
    // The default's own text serves as the fallback for a missing key, so a missing key and an
    // unreadable one both end in defaultValue.
    return StringToColor(ReadString(section, key, ColorToString(defaultValue)), color) ? color : defaultValue;
}

bool TIniFileEx::WriteFont(const QString &section, const QString &key, const TFontData &font)
{
    return WriteString(section, key, FontToString(font));
}

void TIniFileEx::ReadFont(const QString &section, const QString &key, TFontData &font) const
{
    const QString defaultText = FontToString(font);
    const QString text = ReadString(section, key, defaultText);
    try {
        // StringToFont assigns fields as it parses, so a failure part-way leaves some fields
        // changed; parsing the default text again restores all of them.
        StringToFont(text, font);
    } catch (const EConvertError &) {
        StringToFont(defaultText, font);
    }
}

QString TIniFileEx::FontToString(const TFontData &font)
{
    const auto digit = [&](TFontStyle style) { return font.Style.Contains(style) ? u'1' : u'0'; };
    // Example: Consolas, 11 pt, charset 1, bold only and colour 0 give
    // "Consolas,11,1,1000,00000000".
    return QStringLiteral("%1,%2,%3,").arg(font.Name, QString::number(font.Size), QString::number(font.Charset)) +
           digit(fsBold) + digit(fsItalic) + digit(fsUnderline) + digit(fsStrikeOut) + u',' +
           QString::number(std::uint32_t(font.Color), 16).toUpper().rightJustified(8, u'0');
}

void TIniFileEx::StringToFont(const QString &text, TFontData &font)
{
    const QStringView view(text);
    qsizetype comma = view.indexOf(u',');
    if (comma < 0)
        InvalidFont();
    font.Name = view.left(comma).toString();

    qsizetype start = comma + 1;
    comma = view.indexOf(u',', start);
    if (comma < 0)
        InvalidFont();
    // A size or charset that is not an integer throws EConvertError naming the text, which
    // ReadFont catches.
    font.Size = ToInteger(view.sliced(start, comma - start));

    start = comma + 1;
    comma = view.indexOf(u',', start);
    if (comma < 0)
        InvalidFont();
    font.Charset = ToInteger(view.sliced(start, comma - start));

    start = comma + 1;
    comma = view.indexOf(u',', start);
    // Exactly four characters must lie between the third and fourth commas; any character other
    // than '1' counts as off.
    if (comma != start + 4)
        InvalidFont();
    font.Style = TFontStyles();
    const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i)
        if (view[start + i] == u'1')
            font.Style.Include(styles[i]);

    // Everything after the fourth comma is prefixed with "$" and read as hexadecimal; an empty or
    // unparsable tail throws EConvertError.
    font.Color = TColor(ToInteger(QString(u'$').append(view.sliced(comma + 1))));
}
