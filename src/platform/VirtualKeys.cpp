/*
 * Translates between Qt key events and virtual keys, and between virtual keys, shortcut numbers
 * and their readable text. VirtualKeyFromQt tries these sources in a fixed order: keypad keys, the
 * digit row by X keycode, the special-key table, function keys, Latin letters, Qt digits,
 * punctuation by position, punctuation by Qt key, and finally the bare position.
 * QtKeyFromVirtualKey runs the same tables the other way, and the first entry for each virtual key
 * decides the result. Every table is searched linearly by lookup, and 0 stands for no key
 * throughout.
 */
#include "platform/VirtualKeys.h"

#include <cstddef>
#include <type_traits>

namespace {

struct KeyPair {
    int qt;
    TVirtualKey vk;
};

// Keys that name the same thing on both sides. The first entry for a virtual
// key is the one the reverse mapping gives.
constexpr KeyPair kSpecialKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Printer, VK_PRINT},
    {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_SysReq, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Super_R, VK_RWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_Sleep, VK_SLEEP},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Back, VK_BROWSER_BACK},
    {Qt::Key_Forward, VK_BROWSER_FORWARD},
    {Qt::Key_Refresh, VK_BROWSER_REFRESH},
    {Qt::Key_Stop, VK_BROWSER_STOP},
    {Qt::Key_Search, VK_BROWSER_SEARCH},
    {Qt::Key_Favorites, VK_BROWSER_FAVORITES},
    {Qt::Key_HomePage, VK_BROWSER_HOME},
    {Qt::Key_VolumeMute, VK_VOLUME_MUTE},
    {Qt::Key_VolumeDown, VK_VOLUME_DOWN},
    {Qt::Key_VolumeUp, VK_VOLUME_UP},
    {Qt::Key_MediaNext, VK_MEDIA_NEXT_TRACK},
    {Qt::Key_MediaPrevious, VK_MEDIA_PREV_TRACK},
    {Qt::Key_MediaStop, VK_MEDIA_STOP},
    {Qt::Key_MediaTogglePlayPause, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_MediaPlay, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_LaunchMail, VK_LAUNCH_MAIL},
};

// Punctuation keys of the main block, unshifted and shifted as the US layout
// has them (the unshifted one first, for the reverse mapping).
constexpr KeyPair kPunctuationKeys[] = {
    {Qt::Key_Semicolon, VK_OEM_1},     {Qt::Key_Colon, VK_OEM_1},        {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},       {Qt::Key_Comma, VK_OEM_COMMA},    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},     {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},  {Qt::Key_Slash, VK_OEM_2},        {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},     {Qt::Key_AsciiTilde, VK_OEM_3},   {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},     {Qt::Key_Backslash, VK_OEM_5},    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},  {Qt::Key_BraceRight, VK_OEM_6},   {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// Keypad keys other than the digits (Qt reports them with Qt::KeypadModifier).
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

// X keycodes (evdev + 8) of the keys that map by position.
struct ScanPair {
    quint32 scan;
    TVirtualKey vk;
};
// Only keys of the main block are listed, so any other keycode gives 0 from positionKey.
constexpr ScanPair kPositionKeys[] = {
    // digit row
    {10, VK_1}, {11, VK_2}, {12, VK_3}, {13, VK_4}, {14, VK_5}, {15, VK_6}, {16, VK_7}, {17, VK_8}, {18, VK_9},
    {19, VK_0},
    // punctuation
    {20, VK_OEM_MINUS}, {21, VK_OEM_PLUS}, {34, VK_OEM_4}, {35, VK_OEM_6}, {47, VK_OEM_1}, {48, VK_OEM_7},
    {49, VK_OEM_3}, {51, VK_OEM_5}, {59, VK_OEM_COMMA}, {60, VK_OEM_PERIOD}, {61, VK_OEM_2}, {94, VK_OEM_102},
    // letters
    {24, VK_Q}, {25, VK_W}, {26, VK_E}, {27, VK_R}, {28, VK_T}, {29, VK_Y}, {30, VK_U}, {31, VK_I}, {32, VK_O},
    {33, VK_P}, {38, VK_A}, {39, VK_S}, {40, VK_D}, {41, VK_F}, {42, VK_G}, {43, VK_H}, {44, VK_J}, {45, VK_K},
    {46, VK_L}, {52, VK_Z}, {53, VK_X}, {54, VK_C}, {55, VK_V}, {56, VK_B}, {57, VK_N}, {58, VK_M},
};

bool isDigitVk(TVirtualKey vk) { return vk >= VK_0 && vk <= VK_9; }
bool isLetterVk(TVirtualKey vk) { return vk >= VK_A && vk <= VK_Z; }
// Two ranges plus one key: the OEM punctuation keys sit at 0xBA..0xC0 and 0xDB..0xDE, with 0xE2
// separate. Codes in the gap 0xC1..0xDA are not punctuation.
bool isPunctuationVk(TVirtualKey vk) { return (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_7) || vk == VK_OEM_102; }

// The To member of the first entry whose From member is key; 0 when none is.
template <auto From, auto To, typename Entry, std::size_t N, typename Key>
auto lookup(const Entry (&table)[N], Key key)
{
    using Result = std::remove_cvref_t<decltype(table[0].*To)>;
    // The first match wins, which is why table order decides the reverse mapping. For example,
    // lookupQt(kSpecialKeys, VK_TAB) gives Qt::Key_Tab and never Qt::Key_Backtab.
    for (const Entry &p : table)
        if (p.*From == key)
            return Result(p.*To);
    // None of the tables holds a 0 key on either side, so a 0 result can only mean not found.
    return Result(0);
}

TVirtualKey positionKey(quint32 scan)
{
    // The unknown keycode 0 returns 0 at once, without a search.
    return scan == 0 ? 0 : lookup<&ScanPair::scan, &ScanPair::vk>(kPositionKeys, scan);
}

template <std::size_t N>
TVirtualKey lookupVk(const KeyPair (&table)[N], int qtKey)
{
    return lookup<&KeyPair::qt, &KeyPair::vk>(table, qtKey);
}

template <std::size_t N>
int lookupQt(const KeyPair (&table)[N], TVirtualKey vk)
{
    return lookup<&KeyPair::vk, &KeyPair::qt>(table, vk);
}

TVirtualKey keypadKey(int qtKey)
{
    // Keypad digits are computed rather than looked up: Qt::Key_7 with the keypad modifier gives
    // VK_NUMPAD0 + 7 = 0x67.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return TVirtualKey(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    return lookupVk(kKeypadKeys, qtKey);
}

} // namespace

TShortCut ShortCut(TVirtualKey key, TShiftState shift)
{
    if (key > 0xFF)
        return 0;
    // For example, VK_S (0x53) with Ctrl gives 0x53 | 0x4000 = 0x4053.
    TShortCut result = key;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, TVirtualKey &key, TShiftState &shift)
{
    // Masks off the three modifier bits and keeps the rest as the key. For example, 0x4053 gives
    // the key 0x53 with ssCtrl.
    key = TVirtualKey(shortCut & ~(scShift | scCtrl | scAlt));
    shift = 0;
    if (shortCut & scShift)
        shift |= ssShift;
    if (shortCut & scCtrl)
        shift |= ssCtrl;
    if (shortCut & scAlt)
        shift |= ssAlt;
}

QString VirtualKeyName(TVirtualKey key)
{
    // VK_OEM_5 and VK_OEM_102 both read as a backslash. Keys without a case, such as VK_SELECT,
    // VK_SLEEP and the browser and media keys, end up with an empty name unless one of the range
    // tests below matches.
    switch (key) {
    case VK_BACK: return QStringLiteral("BkSp");
    case VK_TAB: return QStringLiteral("Tab");
    case VK_CLEAR: return QStringLiteral("Clear");
    case VK_RETURN: return QStringLiteral("Enter");
    case VK_SHIFT: return QStringLiteral("Shift");
    case VK_CONTROL: return QStringLiteral("Ctrl");
    case VK_MENU: return QStringLiteral("Alt");
    case VK_PAUSE: return QStringLiteral("Pause");
    case VK_CAPITAL: return QStringLiteral("Caps Lock");
    case VK_ESCAPE: return QStringLiteral("Esc");
    case VK_SPACE: return QStringLiteral("Space");
    case VK_PRIOR: return QStringLiteral("PgUp");
    case VK_NEXT: return QStringLiteral("PgDn");
    case VK_END: return QStringLiteral("End");
    case VK_HOME: return QStringLiteral("Home");
    case VK_LEFT: return QStringLiteral("Left");
    case VK_UP: return QStringLiteral("Up");
    case VK_RIGHT: return QStringLiteral("Right");
    case VK_DOWN: return QStringLiteral("Down");
    case VK_SNAPSHOT: return QStringLiteral("Print Screen");
    case VK_INSERT: return QStringLiteral("Ins");
    case VK_DELETE: return QStringLiteral("Del");
    case VK_HELP: return QStringLiteral("Help");
    case VK_LWIN: return QStringLiteral("Left Windows");
    case VK_RWIN: return QStringLiteral("Right Windows");
    case VK_APPS: return QStringLiteral("Application");
    case VK_MULTIPLY: return QStringLiteral("Num *");
    case VK_ADD: return QStringLiteral("Num +");
    case VK_SUBTRACT: return QStringLiteral("Num -");
    case VK_DECIMAL: return QStringLiteral("Num .");
    case VK_DIVIDE: return QStringLiteral("Num /");
    case VK_NUMLOCK: return QStringLiteral("Num Lock");
    case VK_SCROLL: return QStringLiteral("Scroll Lock");
    case VK_OEM_1: return QStringLiteral(";");
    case VK_OEM_PLUS: return QStringLiteral("=");
    case VK_OEM_COMMA: return QStringLiteral(",");
    case VK_OEM_MINUS: return QStringLiteral("-");
    case VK_OEM_PERIOD: return QStringLiteral(".");
    case VK_OEM_2: return QStringLiteral("/");
    case VK_OEM_3: return QStringLiteral("`");
    case VK_OEM_4: return QStringLiteral("[");
    case VK_OEM_5: return QStringLiteral("\\");
    case VK_OEM_6: return QStringLiteral("]");
    case VK_OEM_7: return QStringLiteral("'");
    case VK_OEM_102: return QStringLiteral("\\");
    default: break;
    }
    // Digit and letter virtual keys equal their ASCII codes, so the key number is its own
    // character: VK_A (0x41) is 'A'.
    if (isDigitVk(key) || isLetterVk(key))
        return QString(QChar(key));
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return QStringLiteral("Num ") + QChar(u'0' + (key - VK_NUMPAD0));
    if (key >= VK_F1 && key <= VK_F24)
        return QStringLiteral("F") + QString::number(key - VK_F1 + 1);
    return {};
}

QString ShortCutToText(TShortCut shortCut)
{
    TVirtualKey key = 0;
    TShiftState shift = 0;
    ShortCutToKey(shortCut, key, shift);
    const QString name = VirtualKeyName(key);
    // Shortcut 0 splits into key 0, which has no name, so the text is empty.
    if (name.isEmpty())
        return {};
    QString result;
    // The prefixes always come in the order Shift, Ctrl, Alt, whatever the bit values.
    if (shift & ssShift)
        result += QStringLiteral("Shift+");
    if (shift & ssCtrl)
        result += QStringLiteral("Ctrl+");
    if (shift & ssAlt)
        result += QStringLiteral("Alt+");
    return result + name;
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

Qt::KeyboardModifiers QtModifiersFromShiftState(TShiftState shift)
{
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    return modifiers;
}

TVirtualKeyStroke VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    TVirtualKeyStroke stroke;
    stroke.Shift = ShiftStateFromQt(modifiers);

    // Keypad keys are handled first, so a keypad digit or operator is never taken for the main-row
    // key with the same Qt code.
    if (modifiers & Qt::KeypadModifier) {
        if (TVirtualKey vk = keypadKey(qtKey)) {
            stroke.Key = vk;
            return stroke;
        }
        // Keypad navigation keys, Enter and the like fall through to their
        // ordinary virtual keys.
    }

    // The position is looked up once here and is used by three of the later steps.
    const TVirtualKey byPosition = positionKey(nativeScanCode);
    // The digit row is taken by position before the Qt key is considered. For example, Shift+1 on
    // a US layout arrives as Qt::Key_Exclam with keycode 10 and still gives VK_1.
    if (isDigitVk(byPosition)) {
        stroke.Key = byPosition;
        return stroke;
    }
    // Special keys come before letters and digits, so keys such as Space and Enter map straight
    // from their Qt codes.
    if (TVirtualKey vk = lookupVk(kSpecialKeys, qtKey)) {
        stroke.Key = vk;
        return stroke;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        stroke.Key = TVirtualKey(VK_F1 + (qtKey - Qt::Key_F1));
        return stroke;
    }
    // Latin letters follow the Qt key, meaning the layout's letter rather than the key's position.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        stroke.Key = TVirtualKey(VK_A + (qtKey - Qt::Key_A));
        return stroke;
    }
    // This is reached for digits only when the keycode did not give a digit-row key, for example
    // when the keycode is 0.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        stroke.Key = TVirtualKey(VK_0 + (qtKey - Qt::Key_0));
        return stroke;
    }
    // Punctuation goes by position before the Qt key, so one physical key gives the same virtual
    // key whatever symbol the layout puts on it.
    if (isPunctuationVk(byPosition)) {
        stroke.Key = byPosition;
        return stroke;
    }
    // This is the fallback when the position gives nothing. For example, Qt::Key_Colon with
    // keycode 0 gives VK_OEM_1.
    if (TVirtualKey vk = lookupVk(kPunctuationKeys, qtKey)) {
        stroke.Key = vk;
        return stroke;
    }
    // A letter of a layout without Latin letters: the key's position.
    stroke.Key = byPosition;
    return stroke;
}

QKeyCombination QtKeyFromVirtualKey(TVirtualKey key, TShiftState shift)
{
    Qt::KeyboardModifiers modifiers = QtModifiersFromShiftState(shift);
    int qtKey = 0;
    if (isDigitVk(key))
        qtKey = Qt::Key_0 + (key - VK_0);
    else if (isLetterVk(key))
        qtKey = Qt::Key_A + (key - VK_A);
    else if (key >= VK_F1 && key <= VK_F24)
        qtKey = Qt::Key_F1 + (key - VK_F1);
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        // The keypad digits map back to the Qt digit keys, with the keypad modifier added so
        // VirtualKeyFromQt reads them as VK_NUMPAD keys again.
        qtKey = Qt::Key_0 + (key - VK_NUMPAD0);
        modifiers |= Qt::KeypadModifier;
    } else if (int k = lookupQt(kKeypadKeys, key)) {
        qtKey = k;
        modifiers |= Qt::KeypadModifier;
    } else if (int k2 = lookupQt(kSpecialKeys, key))
        qtKey = k2;
    else if (key == VK_OEM_102)
        qtKey = Qt::Key_Less;
    else
        qtKey = lookupQt(kPunctuationKeys, key);
    // With no Qt key found, Qt::Key_unknown is returned and the modifiers are kept.
    if (qtKey == 0)
        return QKeyCombination(modifiers, Qt::Key_unknown);
    return QKeyCombination(modifiers, Qt::Key(qtKey));
}
