#include "editcore/VeLineRangeMemo.h"

#include <QHash>

#include <algorithm>

TVeLineRangeMemo::TVeLineRangeMemo() : fEntries(Entries) {}

void TVeLineRangeMemo::Start(TVeEditHighlighter &highlighter, TVeRange range)
{
    highlighter.SetRange(range);
    fHighlighterBehind = false;
}

TVeRange TVeLineRangeMemo::After(TVeEditHighlighter &highlighter, TVeRange before, const QString &text,
                                 int lineIndex)
{
    const bool kept = text.size() <= KeptLength;
    std::size_t hash = 0;
    if (kept) {
        hash = qHash(QStringView(text), std::size_t(before) ^ std::size_t(before >> 32));
        const TEntry &entry = fEntries[hash % Entries];
        if (entry.Used && entry.Hash == hash && entry.Before == before && entry.Text == text) {
            fHighlighterBehind = true;
            return entry.After;
        }
    }
    if (fHighlighterBehind) {
        highlighter.SetRange(before);
        fHighlighterBehind = false;
    }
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
        // The entry's own buffer is reused: the scanned text's buffer is the reader's.
        entry.Text.resize(text.size());
        std::copy(text.constBegin(), text.constEnd(), entry.Text.begin());
        entry.Used = true;
    }
    return after;
}
