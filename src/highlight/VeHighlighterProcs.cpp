/*
 * Numbers highlighters of the same class and walks a highlighter tree to give each attribute a
 * unique dotted name. EnumHighlighterAttris starts EnumStep with two vectors. The visited vector
 * lists every highlighter met so far and feeds GetHighlighterIndex. The stack vector holds the
 * multi-language highlighters currently being entered, so a highlighter that contains itself is
 * not recursed into again. EnumStep recurses through EnumMulti into a multi-highlighter's default
 * and scheme highlighters, and any false returned by proc ends the whole walk.
 */
#include "highlight/VeHighlighterProcs.h"

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeMultiSyn.h"

#include <algorithm>
#include <typeinfo>

int GetHighlighterIndex(const TVeCustomHighlighter *highlighter, const std::vector<TVeCustomHighlighter *> &list)
{
    // For the list [PHP a, HTML b, PHP c] and highlighter c, a counts, b does not, and the loop
    // stops at c, giving 2.
    int result = 1;
    for (const TVeCustomHighlighter *entry : list) {
        if (entry == highlighter)
            break;
        // typeid of the dereferenced objects compares the dynamic class, so a subclass counts as a
        // different class; null entries are skipped.
        if (entry && highlighter && typeid(*entry) == typeid(*highlighter))
            ++result;
    }
    return result;
}

namespace {

bool EnumMulti(TVeMultiSyn *multi, const QString &prefix, bool skipDuplicates, const TVeHighlighterAttriProc &proc,
               std::vector<TVeCustomHighlighter *> &visited, std::vector<TVeCustomHighlighter *> &stack);

bool EnumStep(TVeCustomHighlighter *highlighter, bool skipDuplicates, const TVeHighlighterAttriProc &proc,
              std::vector<TVeCustomHighlighter *> &visited, std::vector<TVeCustomHighlighter *> &stack)
{
    // A multi-language highlighter that contains itself is entered once.
    if (std::find(stack.begin(), stack.end(), highlighter) != stack.end())
        return true;
    // Without skipDuplicates a repeated highlighter is enumerated again but not re-added, so it
    // keeps the index of its first occurrence.
    if (std::find(visited.begin(), visited.end(), highlighter) != visited.end()) {
        if (skipDuplicates)
            return true;
    } else {
        visited.push_back(highlighter);
    }
    // The second PHP highlighter met, with export name "PHP", gets the prefix "PHP2.".
    const QString prefix =
        highlighter->GetExportName() + QString::number(GetHighlighterIndex(highlighter, visited)) + QLatin1Char('.');
    // A multi-highlighter's own attribute list is not walked; only its scheme markers and its
    // contained highlighters are.
    if (auto *multi = dynamic_cast<TVeMultiSyn *>(highlighter)) {
        // Pushed before the recursion and popped after it, so only the current path counts as a
        // cycle.
        stack.push_back(highlighter);
        const bool result = EnumMulti(multi, prefix, skipDuplicates, proc, visited, stack);
        stack.pop_back();
        return result;
    }
    for (int i = 0; i < highlighter->GetAttribCount(); ++i) {
        TVeHighlighterAttributes *attri = highlighter->GetAttribute(i);
        if (!proc(highlighter, attri, prefix + attri->Name()))
            return false;
    }
    return true;
}

bool EnumMulti(TVeMultiSyn *multi, const QString &prefix, bool skipDuplicates, const TVeHighlighterAttriProc &proc,
               std::vector<TVeCustomHighlighter *> &visited, std::vector<TVeCustomHighlighter *> &stack)
{
    {
        if (multi->DefaultHighlighter() &&
            !EnumStep(multi->DefaultHighlighter(), skipDuplicates, proc, visited, stack))
            return false;
        for (int i = 0; i < multi->Schemes()->Count(); ++i) {
            TScheme *scheme = multi->Schemes()->Items(i);
            TVeHighlighterAttributes *marker = scheme->MarkerAttri();
            // Scheme numbers start at 1, so the first scheme's marker is named prefix + marker
            // name + "1".
            if (!proc(multi, marker, prefix + marker->Name() + QString::number(i + 1)))
                return false;
            if (scheme->Highlighter() && !EnumStep(scheme->Highlighter(), skipDuplicates, proc, visited, stack))
                return false;
        }
        return true;
    }
}

} // namespace

bool EnumHighlighterAttris(TVeCustomHighlighter *highlighter, bool skipDuplicates,
                           const TVeHighlighterAttriProc &proc)
{
    // A missing highlighter or callback gives false, the same result as a callback that stopped
    // the walk.
    if (!highlighter || !proc)
        return false;
    std::vector<TVeCustomHighlighter *> visited;
    std::vector<TVeCustomHighlighter *> stack;
    return EnumStep(highlighter, skipDuplicates, proc, visited, stack);
}
