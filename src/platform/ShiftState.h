#pragma once
// Modifier and mouse-button state handed to key and mouse handlers, in the
// stored encoding of the key maps: bit 0 Shift, bit 1 Alt, bit 2 Ctrl, then the
// mouse buttons and the double-click flag.

#include <cstdint>

using TShiftState = std::uint8_t;

constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

// The three modifier keys; the mouse bits are not part of a key stroke.
constexpr TShiftState ssModifiers = ssShift | ssAlt | ssCtrl;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
