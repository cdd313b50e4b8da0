/*
 * Looks up, for each scanning thread, the highlighter range after a line, keyed by the range
 * before it, the encoding and the exact bytes. The table has 1024 slots, and a newly scanned line
 * overwrites whatever was in its slot.
 */
#include "editcore/VeLineRangeMemo.h"

#include "platform/ByteHash.h"

#include <cstring>

// The table is built at full size once; every entry starts unused.
TVeLineRangeMemo::TVeLineRangeMemo() : fEntries(Entries) {}

void TVeLineRangeMemo::Start(TVeEditHighlighter &highlighter, TVeRange range)
{
    highlighter.SetRange(range);
    fHighlighterBehind = false;
}

TVeRange TVeLineRangeMemo::After(TVeEditHighlighter &highlighter, TVeRange before,
                                 const TVeTextSnapshot::TLineView &line, QString &text, int lineIndex)
{
    const qsizetype bytes = line.Bytes();
    const bool kept = bytes <= KeptBytes;
    std::size_t hash = 0;
    if (kept) {
        // The range before the line and the encoding go into the seed, so the same bytes reached
        // from another range usually land in another slot.
        const std::size_t seed = std::size_t(before) ^ std::size_t(before >> 32) ^ std::size_t(line.Utf8);
        hash = std::size_t(ByteHash(line.Data, std::size_t(bytes), seed));
        const TEntry &entry = fEntries[hash % Entries];
        // A matching hash is not enough: the bytes are compared too, so a collision leads to a
        // scan instead of a wrong range.
        if (entry.Used && entry.Hash == hash && entry.Before == before && entry.Utf8 == line.Utf8 &&
            entry.Bytes.size() == bytes && (bytes == 0 || std::memcmp(entry.Bytes.constData(), line.Data, bytes) == 0)) {
            // On a hit the highlighter is not moved; the flag makes the next scanned line first
            // set it to that line's own range before.
            fHighlighterBehind = true;
            return entry.After;
        }
    }
    if (fHighlighterBehind) {
        highlighter.SetRange(before);
        fHighlighterBehind = false;
    }
    line.Decode(text);
    // When SkimLine returns true, its range is returned without a full scan and is not stored.
    if (highlighter.SkimLine(text))
        return highlighter.GetRange();
    highlighter.SetLine(text, lineIndex);
    highlighter.NextToEol();
    const TVeRange after = highlighter.GetRange();
    if (kept) {
        TEntry &entry = fEntries[hash % Entries];
        entry.Hash = hash;
        entry.Before = before;
        entry.After = after;
        entry.Utf8 = line.Utf8;
        // The entry's own buffer is reused: the line's bytes belong to the text.
        entry.Bytes.resize(bytes);
        // Empty lines skip the copy, so the line's data pointer is never used for them.
        if (bytes > 0)
            std::memcpy(entry.Bytes.data(), line.Data, std::size_t(bytes));
        entry.Used = true;
    }
    return after;
}
