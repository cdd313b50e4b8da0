#pragma once
// Routines over highlighters that the exporters use to name every attribute
// uniquely ("PHP1.Comment" for the first PHP highlighter's comment attribute).

#include <QString>
#include <functional>
#include <vector>

class TVeCustomHighlighter;
class TVeHighlighterAttributes;

// 1 + the number of entries before the first occurrence of `highlighter` in
// `list` that are of exactly the same class; 1 for an empty list.
int GetHighlighterIndex(const TVeCustomHighlighter *highlighter, const std::vector<TVeCustomHighlighter *> &list);

// Called for each attribute with its unique name; returning false stops the enumeration.
using TVeHighlighterAttriProc = std::function<bool(TVeCustomHighlighter *highlighter,
                                                   TVeHighlighterAttributes *attri, const QString &uniqueAttriName)>;

// Calls proc for every attribute of the highlighter and of the highlighters it
// contains (a multi-language highlighter's default and scheme highlighters, with
// the schemes' marker attributes). With skipDuplicates a highlighter met twice is
// enumerated once. False when the highlighter or proc is missing or proc returned false.
bool EnumHighlighterAttris(TVeCustomHighlighter *highlighter, bool skipDuplicates,
                           const TVeHighlighterAttriProc &proc);
