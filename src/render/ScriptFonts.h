#pragma once
// Whether any installed font serves the script of a character. For the
// scripts whose letters are shaped (Syriac to Sinhala, and Khmer), asking a
// font for a character makes the font machinery try every installed font for
// the script's shaping tables before it settles for the main font's own
// glyph: half a second or more, once for each font and style, under a lock
// that every thread drawing text shares. When no installed font declares
// the script's writing system, that search finds nothing, and the main font
// without fallbacks gives the same answer at once.

#include <QFont>

// True for a character of such a script that no installed font declares.
// The answer is worked out once per script.
bool VeScriptWithoutFonts(char32_t ch);

// The font to measure or draw ch with: font itself, or, for a character of a
// script without fonts, font without fallbacks.
QFont VeFontForChar(const QFont &font, char32_t ch);
