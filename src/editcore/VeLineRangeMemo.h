#pragma once
// The ranges after lines met before. The range after a line depends only on
// the range before it and the line's text, and texts repeat (closing braces,
// blank and comment lines, generated code), so a line met again from the same
// range costs a look-up instead of a scan. One memo per scanning thread; a
// direct-mapped table of the lines that had to be scanned (long ones are not
// kept).

#include "text/VeEditHighlighter.h"

#include <QString>

#include <cstddef>
#include <vector>

class TVeLineRangeMemo
{
public:
    TVeLineRangeMemo();

    // The range after `text` from `before`, the highlighter's range at that
    // point or the range it was last told to take by Start. After a look-up
    // the highlighter is set to the range only when a later line is scanned.
    TVeRange After(TVeEditHighlighter &highlighter, TVeRange before, const QString &text, int lineIndex);
    // A scan starts (again) at `range`: the highlighter is set to it.
    void Start(TVeEditHighlighter &highlighter, TVeRange range);

    static constexpr int KeptLength = 160; // units of the longest line kept
    static constexpr std::size_t Entries = 1024;

private:
    struct TEntry {
        std::size_t Hash = 0;
        TVeRange Before = 0;
        TVeRange After = 0;
        QString Text;
        bool Used = false;
    };
    std::vector<TEntry> fEntries;
    bool fHighlighterBehind = false; // the highlighter's range lags after look-ups
};
