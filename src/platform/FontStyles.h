#pragma once
// A font's style set: bold, italic, underline, strike-out, one bit each. The
// value (0..15) also indexes the style variants of a font.

#include <cstdint>

using TFontStyles = std::uint8_t;

constexpr TFontStyles fsBold = 0x01;
constexpr TFontStyles fsItalic = 0x02;
constexpr TFontStyles fsUnderline = 0x04;
constexpr TFontStyles fsStrikeOut = 0x08;
constexpr TFontStyles fsAllStyles = 0x0F;
