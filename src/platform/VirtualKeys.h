#pragma once
// Windows virtual-key numbers, the shortcut number form and the mapping from
// Qt key events. Key maps store virtual keys and shortcut numbers, so they stay
// the program's own vocabulary; Qt's keys are translated at the edge.
//
// Shortcut number: the virtual key in the low byte, plus 8192 (Shift),
// 16384 (Ctrl) and 32768 (Alt); 0 means no shortcut.

#include "platform/ShiftState.h"

#include <QString>
#include <QtCore/qnamespace.h>

#include <cstdint>

using TVirtualKey = std::uint16_t;
using TShortCut = std::uint16_t;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// Virtual keys.
constexpr TVirtualKey VK_LBUTTON = 0x01;
constexpr TVirtualKey VK_RBUTTON = 0x02;
constexpr TVirtualKey VK_CANCEL = 0x03;
constexpr TVirtualKey VK_MBUTTON = 0x04;
constexpr TVirtualKey VK_BACK = 0x08;
constexpr TVirtualKey VK_TAB = 0x09;
constexpr TVirtualKey VK_CLEAR = 0x0C;
constexpr TVirtualKey VK_RETURN = 0x0D;
constexpr TVirtualKey VK_SHIFT = 0x10;
constexpr TVirtualKey VK_CONTROL = 0x11;
constexpr TVirtualKey VK_MENU = 0x12;
constexpr TVirtualKey VK_PAUSE = 0x13;
constexpr TVirtualKey VK_CAPITAL = 0x14;
constexpr TVirtualKey VK_ESCAPE = 0x1B;
constexpr TVirtualKey VK_SPACE = 0x20;
constexpr TVirtualKey VK_PRIOR = 0x21;
constexpr TVirtualKey VK_NEXT = 0x22;
constexpr TVirtualKey VK_END = 0x23;
constexpr TVirtualKey VK_HOME = 0x24;
constexpr TVirtualKey VK_LEFT = 0x25;
constexpr TVirtualKey VK_UP = 0x26;
constexpr TVirtualKey VK_RIGHT = 0x27;
constexpr TVirtualKey VK_DOWN = 0x28;
constexpr TVirtualKey VK_SELECT = 0x29;
constexpr TVirtualKey VK_PRINT = 0x2A;
constexpr TVirtualKey VK_EXECUTE = 0x2B;
constexpr TVirtualKey VK_SNAPSHOT = 0x2C;
constexpr TVirtualKey VK_INSERT = 0x2D;
constexpr TVirtualKey VK_DELETE = 0x2E;
constexpr TVirtualKey VK_HELP = 0x2F;
constexpr TVirtualKey VK_0 = 0x30;
constexpr TVirtualKey VK_1 = 0x31;
constexpr TVirtualKey VK_2 = 0x32;
constexpr TVirtualKey VK_3 = 0x33;
constexpr TVirtualKey VK_4 = 0x34;
constexpr TVirtualKey VK_5 = 0x35;
constexpr TVirtualKey VK_6 = 0x36;
constexpr TVirtualKey VK_7 = 0x37;
constexpr TVirtualKey VK_8 = 0x38;
constexpr TVirtualKey VK_9 = 0x39;
constexpr TVirtualKey VK_A = 0x41;
constexpr TVirtualKey VK_B = 0x42;
constexpr TVirtualKey VK_C = 0x43;
constexpr TVirtualKey VK_D = 0x44;
constexpr TVirtualKey VK_E = 0x45;
constexpr TVirtualKey VK_F = 0x46;
constexpr TVirtualKey VK_G = 0x47;
constexpr TVirtualKey VK_H = 0x48;
constexpr TVirtualKey VK_I = 0x49;
constexpr TVirtualKey VK_J = 0x4A;
constexpr TVirtualKey VK_K = 0x4B;
constexpr TVirtualKey VK_L = 0x4C;
constexpr TVirtualKey VK_M = 0x4D;
constexpr TVirtualKey VK_N = 0x4E;
constexpr TVirtualKey VK_O = 0x4F;
constexpr TVirtualKey VK_P = 0x50;
constexpr TVirtualKey VK_Q = 0x51;
constexpr TVirtualKey VK_R = 0x52;
constexpr TVirtualKey VK_S = 0x53;
constexpr TVirtualKey VK_T = 0x54;
constexpr TVirtualKey VK_U = 0x55;
constexpr TVirtualKey VK_V = 0x56;
constexpr TVirtualKey VK_W = 0x57;
constexpr TVirtualKey VK_X = 0x58;
constexpr TVirtualKey VK_Y = 0x59;
constexpr TVirtualKey VK_Z = 0x5A;
constexpr TVirtualKey VK_LWIN = 0x5B;
constexpr TVirtualKey VK_RWIN = 0x5C;
constexpr TVirtualKey VK_APPS = 0x5D;
constexpr TVirtualKey VK_SLEEP = 0x5F;
constexpr TVirtualKey VK_NUMPAD0 = 0x60;
constexpr TVirtualKey VK_NUMPAD1 = 0x61;
constexpr TVirtualKey VK_NUMPAD2 = 0x62;
constexpr TVirtualKey VK_NUMPAD3 = 0x63;
constexpr TVirtualKey VK_NUMPAD4 = 0x64;
constexpr TVirtualKey VK_NUMPAD5 = 0x65;
constexpr TVirtualKey VK_NUMPAD6 = 0x66;
constexpr TVirtualKey VK_NUMPAD7 = 0x67;
constexpr TVirtualKey VK_NUMPAD8 = 0x68;
constexpr TVirtualKey VK_NUMPAD9 = 0x69;
constexpr TVirtualKey VK_MULTIPLY = 0x6A;
constexpr TVirtualKey VK_ADD = 0x6B;
constexpr TVirtualKey VK_SEPARATOR = 0x6C;
constexpr TVirtualKey VK_SUBTRACT = 0x6D;
constexpr TVirtualKey VK_DECIMAL = 0x6E;
constexpr TVirtualKey VK_DIVIDE = 0x6F;
constexpr TVirtualKey VK_F1 = 0x70;
constexpr TVirtualKey VK_F2 = 0x71;
constexpr TVirtualKey VK_F3 = 0x72;
constexpr TVirtualKey VK_F4 = 0x73;
constexpr TVirtualKey VK_F5 = 0x74;
constexpr TVirtualKey VK_F6 = 0x75;
constexpr TVirtualKey VK_F7 = 0x76;
constexpr TVirtualKey VK_F8 = 0x77;
constexpr TVirtualKey VK_F9 = 0x78;
constexpr TVirtualKey VK_F10 = 0x79;
constexpr TVirtualKey VK_F11 = 0x7A;
constexpr TVirtualKey VK_F12 = 0x7B;
constexpr TVirtualKey VK_F13 = 0x7C;
constexpr TVirtualKey VK_F14 = 0x7D;
constexpr TVirtualKey VK_F15 = 0x7E;
constexpr TVirtualKey VK_F16 = 0x7F;
constexpr TVirtualKey VK_F17 = 0x80;
constexpr TVirtualKey VK_F18 = 0x81;
constexpr TVirtualKey VK_F19 = 0x82;
constexpr TVirtualKey VK_F20 = 0x83;
constexpr TVirtualKey VK_F21 = 0x84;
constexpr TVirtualKey VK_F22 = 0x85;
constexpr TVirtualKey VK_F23 = 0x86;
constexpr TVirtualKey VK_F24 = 0x87;
constexpr TVirtualKey VK_NUMLOCK = 0x90;
constexpr TVirtualKey VK_SCROLL = 0x91;
constexpr TVirtualKey VK_LSHIFT = 0xA0;
constexpr TVirtualKey VK_RSHIFT = 0xA1;
constexpr TVirtualKey VK_LCONTROL = 0xA2;
constexpr TVirtualKey VK_RCONTROL = 0xA3;
constexpr TVirtualKey VK_LMENU = 0xA4;
constexpr TVirtualKey VK_RMENU = 0xA5;
constexpr TVirtualKey VK_BROWSER_BACK = 0xA6;
constexpr TVirtualKey VK_BROWSER_FORWARD = 0xA7;
constexpr TVirtualKey VK_BROWSER_REFRESH = 0xA8;
constexpr TVirtualKey VK_BROWSER_STOP = 0xA9;
constexpr TVirtualKey VK_BROWSER_SEARCH = 0xAA;
constexpr TVirtualKey VK_BROWSER_FAVORITES = 0xAB;
constexpr TVirtualKey VK_BROWSER_HOME = 0xAC;
constexpr TVirtualKey VK_VOLUME_MUTE = 0xAD;
constexpr TVirtualKey VK_VOLUME_DOWN = 0xAE;
constexpr TVirtualKey VK_VOLUME_UP = 0xAF;
constexpr TVirtualKey VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr TVirtualKey VK_MEDIA_PREV_TRACK = 0xB1;
constexpr TVirtualKey VK_MEDIA_STOP = 0xB2;
constexpr TVirtualKey VK_MEDIA_PLAY_PAUSE = 0xB3;
constexpr TVirtualKey VK_LAUNCH_MAIL = 0xB4;
constexpr TVirtualKey VK_OEM_1 = 0xBA;      // ;:
constexpr TVirtualKey VK_OEM_PLUS = 0xBB;   // =+
constexpr TVirtualKey VK_OEM_COMMA = 0xBC;  // ,<
constexpr TVirtualKey VK_OEM_MINUS = 0xBD;  // -_
constexpr TVirtualKey VK_OEM_PERIOD = 0xBE; // .>
constexpr TVirtualKey VK_OEM_2 = 0xBF;      // /?
constexpr TVirtualKey VK_OEM_3 = 0xC0;      // `~
constexpr TVirtualKey VK_OEM_4 = 0xDB;      // [{
constexpr TVirtualKey VK_OEM_5 = 0xDC;      // \|
constexpr TVirtualKey VK_OEM_6 = 0xDD;      // ]}
constexpr TVirtualKey VK_OEM_7 = 0xDE;      // '"
constexpr TVirtualKey VK_OEM_102 = 0xE2;    // the extra key beside the left Shift on 102-key boards

// Shortcut number of a key and modifiers; 0 for a key above 255.
TShortCut ShortCut(TVirtualKey key, TShiftState shift);
// Splits a shortcut number into key and modifiers.
void ShortCutToKey(TShortCut shortCut, TVirtualKey &key, TShiftState &shift);

// Readable name of a key ("Enter", "PgDn", "A", "F5", ";", "Num 3"); empty for
// a key that has no name.
QString VirtualKeyName(TVirtualKey key);
// Readable form of a shortcut: "Shift+", "Ctrl+", "Alt+" in this order before
// the key's name ("Shift+Ctrl+Z"); empty for 0 and for a key without a name.
QString ShortCutToText(TShortCut shortCut);

// A key event in virtual-key terms. Key is 0 when the Qt key has no virtual key.
struct TVirtualKeyStroke {
    TVirtualKey Key = 0;
    TShiftState Shift = 0;
    friend bool operator==(const TVirtualKeyStroke &, const TVirtualKeyStroke &) = default;
};

// The modifier bits of a Qt modifier set (Shift, Alt, Ctrl; Meta is dropped).
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers QtModifiersFromShiftState(TShiftState shift);

// Maps a Qt key event to a virtual key. The native scan code is the X keycode
// (evdev code + 8, as both X11 and Wayland report it; 0 when unknown): the
// digit row is taken from it, whatever character the layout puts there, so
// Ctrl+Shift+1 is VK_1 with Ctrl and Shift; the punctuation keys of the main
// block map by position too, and so do letters of layouts whose letters are not
// Latin. Keypad keys (Qt::KeypadModifier) map to the VK_NUMPAD keys and the
// keypad operators.
TVirtualKeyStroke VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);

// The Qt key and modifiers that produce a virtual key (the US layout's key for
// the punctuation keys, a keypad key with Qt::KeypadModifier for VK_NUMPAD0..9
// and the keypad operators). Qt::Key_unknown when there is none.
QKeyCombination QtKeyFromVirtualKey(TVirtualKey key, TShiftState shift = 0);
