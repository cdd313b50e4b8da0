#pragma once
// The program's own colours and styles of every highlighter attribute: what
// each highlighter of the editor data module shows before the user's stored
// settings are applied. Keyed by the highlighter's component name (the
// settings section, "PHP", "HTML", ...) and the attribute's Name.

#include "platform/Color.h"
#include "platform/FontStyles.h"

#include <QStringView>

#include <span>

class TVeCustomHighlighter;

struct TVeDefaultColor {
    const char16_t *Highlighter;
    const char16_t *Attribute;
    TColor Background;
    TColor Foreground;
    TFontStyles Style;
};

// Every entry, grouped by highlighter.
std::span<const TVeDefaultColor> VeDefaultColors();

// The entry of one attribute (names compare without regard to case, as the
// settings keys do); null when the program has none.
const TVeDefaultColor *FindVeDefaultColor(QStringView highlighter, QStringView attribute);

// Gives each attribute of the highlighter its entry's colours and style.
// Attributes without an entry keep what they have. Returns the number set.
int ApplyVeDefaultColors(TVeCustomHighlighter &highlighter, QStringView componentName);
