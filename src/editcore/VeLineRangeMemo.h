#pragma once
// The ranges after lines met before. The range after a line depends only on
// the range before it and the line's text, and texts repeat (closing braces,
// blank and comment lines, generated code), so a line met again from the same
// range costs a look-up instead of a scan, and its text is not even decoded.
// One memo per scanning thread; a direct-mapped table of the lines that had to
// be scanned (long ones are not kept).

#include "text/VeEditHighlighter.h"
#include "text/VeTextSnapshot.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

class TVeLineRangeMemo
{
public:
    TVeLineRangeMemo();

    // The range after `line` from `before`, the highlighter's range at that
    // point or the range it was last told to take by Start. A line that has
    // to be scanned is decoded into `text` (the highlighter holds on to it
    // until the next line). After a look-up the highlighter is set to the
    // range only when a later line is scanned.
    TVeRange After(TVeEditHighlighter &highlighter, TVeRange before, const TVeTextSnapshot::TLineView &line,
                   QString &text, int lineIndex);
    // A scan starts (again) at `range`: the highlighter is set to it.
    void Start(TVeEditHighlighter &highlighter, TVeRange range);

    static constexpr qsizetype KeptBytes = 320; // the longest line kept
    static constexpr std::size_t Entries = 1024;

private:
    struct TEntry {
        std::size_t Hash = 0;
        TVeRange Before = 0;
        TVeRange After = 0;
        QByteArray Bytes;
        bool Utf8 = false;
        bool Used = false;
    };
    std::vector<TEntry> fEntries;
    bool fHighlighterBehind = false; // the highlighter's range lags after look-ups
};
