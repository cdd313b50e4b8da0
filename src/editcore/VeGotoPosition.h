#pragma once
// The position a "Go To" entry names: "[+|-]line[:[+|-]column]".
//
// The text is split at its first ":". A part holding "+" or "-" moves from
// the caret's line (or column) by the part read as a signed number (no move
// when it does not read as one, such as "5+"); any other part is the line
// (or column) itself, or the caret's when it does not read as a number. A
// missing column keeps the caret's column. The result is pulled into the
// text: lines 1 to lineCount, columns from 1.

#include "text/VeEditTypes.h"

#include <QString>

TBufferCoord ParseGotoPosition(const QString &text, const TBufferCoord &caret, int lineCount);
