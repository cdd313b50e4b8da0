#pragma once
// The small vocabulary shared by the editor engine and its neighbours: the two
// coordinate records, the selection mode and the answer to a replace prompt.

#include <cstdint>

// A position in the text: 1-based UTF-16 unit index in the line (values past the
// line's end are positions in virtual space) and 1-based line number.
struct TBufferCoord {
    std::int32_t Char = 0;
    std::int32_t Line = 0;

    friend constexpr bool operator==(const TBufferCoord &, const TBufferCoord &) = default;
};

constexpr TBufferCoord BufferCoord(std::int32_t AChar, std::int32_t ALine) { return TBufferCoord{AChar, ALine}; }

// A position on screen: 1-based cell column after tab expansion and double-width
// cells, and 1-based display row after word wrap.
struct TDisplayCoord {
    std::int32_t Column = 0;
    std::int32_t Row = 0;

    friend constexpr bool operator==(const TDisplayCoord &, const TDisplayCoord &) = default;
};

constexpr TDisplayCoord DisplayCoord(std::int32_t AColumn, std::int32_t ARow) { return TDisplayCoord{AColumn, ARow}; }

enum TVeSelectionMode : std::uint8_t { smNormal = 0, smLine = 1, smColumn = 2 };

// The highlighter's state after a line, as the line buffer stores it. Opaque to
// the buffer and compared only for equality.
using TVeRange = std::uint64_t;

enum TVeReplaceAction : std::uint8_t { raCancel, raSkip, raReplace, raReplaceAll };
