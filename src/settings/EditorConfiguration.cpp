/*
 * Keeps the editor settings in memory and maps them to and from the settings file and to the
 * values an editor control takes. The switches are bits of one 32-bit word, while the numbers and
 * colours sit in arrays indexed by their enums. Each kind has a parallel name table giving its
 * keys, so table order must match enum order. Loading and storing open their own TIniFileEx on the
 * given file name and walk every switch, number and colour, then the font. ControlSettings
 * translates the switches to the control's option bits by name.
 */
#include "settings/EditorConfiguration.h"

#include "settings/IniFileEx.h"

namespace {

// Entry n is the key of TEditorState n and is also the name matched against kControlOptionNames.
constexpr std::array<const char16_t *, kEditorStateCount> kStateNames = {
    u"eoAltSetsColumnMode", u"eoAutoIndent",         u"eoAutoSizeMaxScrollWidth",
    u"eoCloseBrace",        u"eoCloseDoubleQuote",   u"eoCloseParentheses",
    u"eoCloseSingleQuote",  u"eoCloseSquareBracket", u"eoDragDropEditing",
    u"eoDropFiles",         u"eoEnhanceEndKey",      u"eoEnhanceHomeKey",
    u"eoGroupUndo",         u"eoHalfPageScroll",     u"eoKeepCaretX",
    u"eoLineNumbers",       u"eoMatchBrackets",      u"eoRightMouseMovesCursor",
    u"eoScrollByOneLess",   u"eoScrollHintFollows",  u"eoScrollPastEof",
    u"eoScrollPastEol",     u"eoShowScrollHint",     u"eoShowSpecialChars",
    u"eoSmartTabDelete",    u"eoSmartTabs",          u"eoTabIndent",
    u"eoTabsToSpaces",      u"eoTrimTrailingSpaces", u"eoUndoAfterSave",
    u"eoWordWrap",
};

constexpr std::array<const char16_t *, kEditorOptionCount> kOptionNames = {u"eoTabWidth", u"eoExtraLineSpacing",
                                                                           u"eoMaximumUndo", u"eoRightEdge"};

constexpr std::array<const char16_t *, kEditorColorCount> kEditorColorNames = {
    u"ecSelectionBG",   u"ecSelectionFG",   u"ecBookmarkBG",  u"ecBookmarkFG",
    u"ecMatchedLineBG", u"ecMatchedLineFG", u"ecActiveLineBG"};

// Position n is bit n of the control's option set. Names that are absent from kStateNames, such as
// eoNoCaret, have no switch and stay off. Switches that are absent here, such as eoCloseBrace, map
// to no bit.
constexpr std::array<const char16_t *, 27> kControlOptionNames = {
    u"eoAltSetsColumnMode",
    u"eoAutoIndent",
    u"eoAutoSizeMaxScrollWidth",
    u"eoDisableScrollArrows",
    u"eoDragDropEditing",
    u"eoDropFiles",
    u"eoEnhanceHomeKey",
    u"eoEnhanceEndKey",
    u"eoGroupUndo",
    u"eoHalfPageScroll",
    u"eoHideShowScrollbars",
    u"eoKeepCaretX",
    u"eoNoCaret",
    u"eoNoSelection",
    u"eoRightMouseMovesCursor",
    u"eoScrollByOneLess",
    u"eoScrollHintFollows",
    u"eoScrollPastEof",
    u"eoScrollPastEol",
    u"eoShowScrollHint",
    u"eoShowSpecialChars",
    u"eoSmartTabDelete",
    u"eoSmartTabs",
    u"eoSpecialLineDefaultFg",
    u"eoTabIndent",
    u"eoTabsToSpaces",
    u"eoTrimTrailingSpaces",
};

// The defaults follow TEditorOption order: tab width 4, no extra spacing, 1024 undo steps and the
// right edge at column 80.
constexpr std::array<int, kEditorOptionCount> kDefaultOptions = {4, 0, 1024, 80};

constexpr std::array<TColor, kEditorColorCount> kDefaultColors = {clHighlight, clHighlightText, clBlue, clWindow,
                                                                  clSkyBlue,   clWindow,        clNone};

// Bit i is the default of switch i.
constexpr std::uint32_t kDefaultStates = 0x3F7FBFFB;

QString Section()
{
    return QString::fromUtf16(kEditorSection);
}

} // namespace

TEditorConfiguration *EditorConfiguration = nullptr;

QString EditorStateName(TEditorState state)
{
    return QString::fromUtf16(kStateNames[std::size_t(state)]);
}

QString EditorOptionName(TEditorOption option)
{
    return QString::fromUtf16(kOptionNames[std::size_t(option)]);
}

QString EditorColorName(TEditorColor color)
{
    return QString::fromUtf16(kEditorColorNames[std::size_t(color)]);
}

const std::array<const char16_t *, 27> &EditorControlOptionNames()
{
    return kControlOptionNames;
}

TEditorConfiguration::TEditorConfiguration(const QString &fileName, const TFontQuery &isFontInstalled)
    : m_fileName(fileName)
{
    const QString preferred = QStringLiteral("Consolas");
    // A missing or empty query counts as "not installed", which gives Courier New.
    m_font.Name = isFontInstalled && isFontInstalled(preferred) ? preferred : QStringLiteral("Courier New");
    m_font.Size = 11;
    // The font is set before loading because ReadFont uses the current font as its fallback when
    // the key is missing or unreadable.
    m_states = 0;
    LoadFromIniFile();
}

bool TEditorConfiguration::GetStates(TEditorState state) const
{
    // There is no range check; state values run from 0 to 30, all below 32.
    return (m_states >> unsigned(state)) & 1u;
}

void TEditorConfiguration::SetStates(TEditorState state, bool value)
{
    if (value)
        m_states |= 1u << unsigned(state);
    else
        m_states &= ~(1u << unsigned(state));
}

int TEditorConfiguration::GetOptions(TEditorOption option) const
{
    return m_options[std::size_t(option)];
}

void TEditorConfiguration::SetOptions(TEditorOption option, int value)
{
    m_options[std::size_t(option)] = value;
}

TColor TEditorConfiguration::GetColor(TEditorColor color) const
{
    return m_colors[std::size_t(color)];
}

void TEditorConfiguration::SetColor(TEditorColor color, TColor value)
{
    m_colors[std::size_t(color)] = value;
}

std::uint32_t TEditorConfiguration::GetDefaultStates()
{
    return kDefaultStates;
}

int TEditorConfiguration::GetDefaultOptions(TEditorOption option)
{
    return kDefaultOptions[std::size_t(option)];
}

TColor TEditorConfiguration::GetDefaultColors(TEditorColor color)
{
    return kDefaultColors[std::size_t(color)];
}

void TEditorConfiguration::LoadFromIniFile()
{
    // This is a fresh TIniFileEx on m_fileName, not the global SettingsIni.
    const TIniFileEx ini(m_fileName);
    const QString section = Section();
    for (int i = 0; i < kEditorStateCount; ++i) {
        const auto state = TEditorState(i);
        // (kDefaultStates >> i) & 1 picks the default of switch i, which is used when its key is
        // missing.
        SetStates(state, ini.ReadBool(section, EditorStateName(state), (kDefaultStates >> i) & 1u));
    }
    for (int i = 0; i < kEditorOptionCount; ++i) {
        const auto option = TEditorOption(i);
        SetOptions(option, ini.ReadInteger(section, EditorOptionName(option), GetDefaultOptions(option)));
    }
    for (int i = 0; i < kEditorColorCount; ++i) {
        const auto color = TEditorColor(i);
        SetColor(color, ini.ReadColor(section, EditorColorName(color), GetDefaultColors(color)));
    }
    // The font is read last and falls back to the current m_font, so a repeated load keeps the
    // font now set when the key is absent.
    ini.ReadFont(section, QString::fromUtf16(kEditorFontKey), m_font);
}

void TEditorConfiguration::StoreToIniFile() const
{
    TIniFileEx ini(m_fileName);
    const QString section = Section();
    for (int i = 0; i < kEditorStateCount; ++i)
        ini.WriteBool(section, EditorStateName(TEditorState(i)), GetStates(TEditorState(i)));
    for (int i = 0; i < kEditorOptionCount; ++i)
        ini.WriteInteger(section, EditorOptionName(TEditorOption(i)), GetOptions(TEditorOption(i)));
    for (int i = 0; i < kEditorColorCount; ++i)
        ini.WriteColor(section, EditorColorName(TEditorColor(i)), GetColor(TEditorColor(i)));
    ini.WriteFont(section, QString::fromUtf16(kEditorFontKey), m_font);
}

TEditorControlSettings TEditorConfiguration::ControlSettings() const
{
    TEditorControlSettings settings;
    for (int i = 0; i < kEditorStateCount; ++i) {
        // Switches that are off add nothing, since the bits start at zero.
        if (!GetStates(TEditorState(i)))
            continue;
        const QStringView name(kStateNames[std::size_t(i)]);
        // Matching is by name, not by position, because the orders differ: eoEnhanceEndKey is
        // switch 10 but control bit 7, and eoEnhanceHomeKey is switch 11 but bit 6. Example:
        // eoDragDropEditing being on sets bit 4, value 16.
        for (std::size_t bit = 0; bit < kControlOptionNames.size(); ++bit)
            if (name == QStringView(kControlOptionNames[bit]))
                settings.Options |= 1u << bit;
    }
    // These two switches have no control option name, so they are passed as separate fields.
    settings.LineNumbers = GetStates(TEditorState::eoLineNumbers);
    settings.WordWrap = GetStates(TEditorState::eoWordWrap);
    settings.MaxUndo = GetOptions(TEditorOption::eoMaximumUndo);
    settings.ExtraLineSpacing = GetOptions(TEditorOption::eoExtraLineSpacing);
    settings.TabWidth = GetOptions(TEditorOption::eoTabWidth);
    settings.RightEdge = GetOptions(TEditorOption::eoRightEdge);
    settings.ActiveLineColor = GetColor(TEditorColor::ecActiveLineBG);
    settings.SelectionBackground = GetColor(TEditorColor::ecSelectionBG);
    settings.SelectionForeground = GetColor(TEditorColor::ecSelectionFG);
    settings.Font = m_font;
    return settings;
}
