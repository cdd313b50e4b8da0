/*
 * Keeps the highlighter class registry in one function-local static list, which
 * RegisterPlaceableHighlighter fills. Add skips classes without a name and names already present.
 */
#include "highlight/VeHighlighterList.h"

#include <cstring>

int TVeHighlighterList::IndexOf(const char *className) const
{
    for (std::size_t i = 0; i < m_classes.size(); ++i) {
        // Compares the name texts, case-sensitively, rather than the pointers.
        if (std::strcmp(m_classes[i].ClassName, className) == 0)
            return int(i);
    }
    return -1;
}

void TVeHighlighterList::Add(const TVeHighlighterClass &highlighterClass)
{
    if (highlighterClass.ClassName && IndexOf(highlighterClass.ClassName) < 0)
        m_classes.push_back(highlighterClass);
}

TVeHighlighterList &GetPlaceableHighlighters()
{
    // Built on the first call, so registrations made from other files' static initialisers do not
    // depend on initialisation order.
    static TVeHighlighterList list;
    return list;
}

void RegisterPlaceableHighlighter(const TVeHighlighterClass &highlighterClass)
{
    GetPlaceableHighlighters().Add(highlighterClass);
}
