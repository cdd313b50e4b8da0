/*
 * Parses a Go To entry into a buffer position relative to the caret, keeping the line within
 * 1..lineCount and the column at 1 or more.
 */
#include "editcore/VeGotoPosition.h"

#include <algorithm>
#include <climits>

namespace {

// A decimal number with an optional sign; blanks around it are allowed.
bool ReadNumber(const QString &text, int &value)
{
    bool ok = false;
    const int number = QStringView(text).trimmed().toInt(&ok, 10);
    if (ok)
        value = number;
    return ok;
}

int Resolve(const QString &part, int current)
{
    int value = 0;
    if (part.contains(u'+') || part.contains(u'-')) {
        if (!ReadNumber(part, value))
            value = 0;
        // The sum is done in 64 bits and clamped, so "+5" from a caret near INT_MAX cannot
        // overflow.
        const long long moved = static_cast<long long>(current) + value;
        return int(std::clamp<long long>(moved, INT_MIN, INT_MAX));
    }
    return ReadNumber(part, value) ? value : current;
}

} // namespace

TBufferCoord ParseGotoPosition(const QString &text, const TBufferCoord &caret, int lineCount)
{
    const qsizetype colon = text.indexOf(u':');
    const QString linePart = colon < 0 ? text : text.left(colon);
    // With no colon the column part is a blank, which never reads as a number and so keeps the
    // caret's column; after a colon at most 255 characters are read.
    const QString columnPart = colon < 0 ? QStringLiteral(" ") : text.mid(colon + 1, 255);
    TBufferCoord result;
    result.Line = std::clamp(Resolve(linePart, caret.Line), 1, std::max(1, lineCount));
    result.Char = std::max(1, Resolve(columnPart, caret.Char));
    return result;
}
