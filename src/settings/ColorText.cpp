/*
 * Converts colours to and from their settings-file text. Both directions scan the same fixed table
 * one entry at a time. Writing prefers a constant's name and otherwise uses "$" plus eight hex
 * digits. Reading tries a name first and then a number, so text written here reads back to the
 * same value.
 */
#include "settings/ColorText.h"

#include "platform/IniFile.h"

#include <array>

namespace {

// Pairs a colour value with the identifier it is written as; Name points at a static UTF-16
// literal.
struct TColorName {
    TColor Color;
    const char16_t *Name;
};

// The names a colour is written with. Colours outside this table (the light
// blue $00F0CAA6 among them) are written as numbers.
constexpr std::array<TColorName, 48> kColorNames = {{
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clScrollBar, u"clScrollBar"},
    {clBackground, u"clBackground"},
    {clActiveCaption, u"clActiveCaption"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clMenu, u"clMenu"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clMenuText, u"clMenuText"},
    {clWindowText, u"clWindowText"},
    {clCaptionText, u"clCaptionText"},
    {clActiveBorder, u"clActiveBorder"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clBtnFace, u"clBtnFace"},
    {clBtnShadow, u"clBtnShadow"},
    {clGrayText, u"clGrayText"},
    {clBtnText, u"clBtnText"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clBtnHighlight, u"clBtnHighlight"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clInfoText, u"clInfoText"},
    {clInfoBk, u"clInfoBk"},
    {clHotLight, u"clHotLight"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuBar, u"clMenuBar"},
    {clNone, u"clNone"},
    {clDefault, u"clDefault"},
}};

} // namespace

QString ColorToIdent(TColor color)
{
    // The scan stops at the first entry with an equal value, which supplies the name.
    for (const TColorName &entry : kColorNames)
        if (entry.Color == color)
            return QString::fromUtf16(entry.Name);
    return {};
}

bool IdentToColor(QStringView ident, TColor &color)
{
    for (const TColorName &entry : kColorNames) {
        // The whole text must equal a name apart from case: "CLBLUE" matches clBlue, while "clBlu"
        // does not. Nothing is assigned to color unless a name matches.
        if (ident.compare(QStringView(entry.Name), Qt::CaseInsensitive) == 0) {
            color = entry.Color;
            return true;
        }
    }
    return false;
}

QString ColorToString(TColor color)
{
    QString ident = ColorToIdent(color);
    if (!ident.isEmpty())
        return ident;
    // The value is cast to 32 bits unsigned, so it is always written as hex digits without a minus
    // sign. Example: a value with no name, 0xABC, gives "$00000ABC".
    return u'$' + QString::number(std::uint32_t(color), 16).toUpper().rightJustified(8, u'0');
}

bool StringToColor(QStringView text, TColor &color)
{
    // Surrounding blanks are dropped before both attempts, so " clRed " is read as clRed.
    const QStringView trimmed = text.trimmed();
    if (IdentToColor(trimmed, color))
        return true;
    // The number is parsed into a local, so color keeps its old value when the text is rejected.
    int value = 0;
    if (!TIniFile::ParseInteger(trimmed, value))
        return false;
    color = TColor(value);
    return true;
}
