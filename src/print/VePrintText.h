#pragma once
// Text routines of printing: the break positions of a line too long for the
// page, and page numbers in Roman numerals.

#include <QString>

#include <string_view>
#include <vector>

// The 1-based positions of the break characters after which a line longer
// than maxCol is to be cut, each piece at most maxCol characters as far as the
// break characters allow. True when the line fits or could be cut; false when
// a piece has no break character within reach (the positions found so far
// stay in positions). breakChars holds 8-bit characters.
bool WrapTextEx(const QString &line, std::string_view breakChars, int maxCol, std::vector<int> &positions);

// Standard Roman numerals with subtractive pairs and any number of M; empty
// for 0 or less.
QString IntToRoman(int value);
