#pragma once
// TEditorConfiguration: the editor settings of section "Editor" of the
// settings file: 31 switches, 4 numbers, 7 colours and the font. Every editor
// control is set up from them (ControlSettings); the document windows read
// the switches and colours that are not editor properties themselves.

#include "platform/Color.h"
#include "settings/FontData.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The switches, in their stored order (bit n of the state set is value n).
enum class TEditorState : std::uint8_t {
    eoAltSetsColumnMode,
    eoAutoIndent,
    eoAutoSizeMaxScrollWidth,
    eoCloseBrace,
    eoCloseDoubleQuote,
    eoCloseParentheses,
    eoCloseSingleQuote,
    eoCloseSquareBracket,
    eoDragDropEditing,
    eoDropFiles,
    eoEnhanceEndKey,
    eoEnhanceHomeKey,
    eoGroupUndo,
    eoHalfPageScroll,
    eoKeepCaretX,
    eoLineNumbers,
    eoMatchBrackets,
    eoRightMouseMovesCursor,
    eoScrollByOneLess,
    eoScrollHintFollows,
    eoScrollPastEof,
    eoScrollPastEol,
    eoShowScrollHint,
    eoShowSpecialChars,
    eoSmartTabDelete,
    eoSmartTabs,
    eoTabIndent,
    eoTabsToSpaces,
    eoTrimTrailingSpaces,
    eoUndoAfterSave,
    eoWordWrap
};
inline constexpr int kEditorStateCount = 31;

enum class TEditorOption : std::uint8_t { eoTabWidth, eoExtraLineSpacing, eoMaximumUndo, eoRightEdge };
inline constexpr int kEditorOptionCount = 4;

enum class TEditorColor : std::uint8_t {
    ecSelectionBG,
    ecSelectionFG,
    ecBookmarkBG,
    ecBookmarkFG,
    ecMatchedLineBG,
    ecMatchedLineFG,
    ecActiveLineBG
};
inline constexpr int kEditorColorCount = 7;

// The stored key of each value: its identifier.
QString EditorStateName(TEditorState state);
QString EditorOptionName(TEditorOption option);
QString EditorColorName(TEditorColor color);

// The editor control's option names in the order of their bits (bit value 1
// first): the names the switches are matched against.
const std::array<const char16_t *, 27> &EditorControlOptionNames();

// What an editor control takes from the settings.
struct TEditorControlSettings {
    std::uint32_t Options = 0; // the editor control's option set, as its bits
    bool LineNumbers = false;
    bool WordWrap = false;
    int MaxUndo = 0;
    int ExtraLineSpacing = 0;
    int TabWidth = 0;
    int RightEdge = 0;
    TColor ActiveLineColor = clNone;
    TColor SelectionBackground = clNone;
    TColor SelectionForeground = clNone;
    TFontData Font;
};

inline constexpr const char16_t *kEditorSection = u"Editor";
inline constexpr const char16_t *kEditorFontKey = u"TFont";

class TEditorConfiguration
{
public:
    // Whether a font face is installed; the user interface answers it. Without
    // it no face counts as installed.
    using TFontQuery = std::function<bool(const QString &face)>;

    explicit TEditorConfiguration(const QString &fileName, const TFontQuery &isFontInstalled = {});

    const QString &FileName() const { return m_fileName; }

    bool GetStates(TEditorState state) const;
    void SetStates(TEditorState state, bool value);
    int GetOptions(TEditorOption option) const;
    void SetOptions(TEditorOption option, int value);
    TColor GetColor(TEditorColor color) const;
    void SetColor(TEditorColor color, TColor value);
    const TFontData &Font() const { return m_font; }
    TFontData &Font() { return m_font; }

    // The state set as bits (bit n = state n).
    std::uint32_t StateBits() const { return m_states; }

    static std::uint32_t GetDefaultStates();
    static int GetDefaultOptions(TEditorOption option);
    static TColor GetDefaultColors(TEditorColor color);

    void LoadFromIniFile();
    void StoreToIniFile() const;

    // The values an editor control is given: the switches that are on and
    // carry the name of an editor option become its option set (all others
    // off), then line numbers, word wrap, the four numbers, the caret line and
    // selection colours and the font.
    TEditorControlSettings ControlSettings() const;

private:
    QString m_fileName;
    std::uint32_t m_states = 0;
    std::array<int, kEditorOptionCount> m_options{};
    std::array<TColor, kEditorColorCount> m_colors{};
    TFontData m_font;
};

// The global editor settings; the main window creates and frees them.
extern TEditorConfiguration *EditorConfiguration;
