/*
 * Gutter marks that repaint only their own gutter line when they change, and the list that owns
 * them. A mark finds out it was dropped through GetEdit, which forgets the editor once that
 * editor's list no longer holds the mark. Removing from the list takes the mark out first, tells
 * OnRemoving, frees the mark and then tells OnChange.
 */
#include "editcore/VeEditMark.h"

#include "editcore/VeEditCore.h"

#include <algorithm>

TVeEditMark::TVeEditMark(TVeEditCore *edit) : fEdit(edit) {}

TVeEditCore *TVeEditMark::GetEdit()
{
    // fEdit is cleared for good, so adding the mark to the list afterwards does not bring the
    // editor back.
    if (fEdit && !fEdit->Marks()->Contains(this))
        fEdit = nullptr;
    return fEdit;
}

void TVeEditMark::InvalidateGutterLine(int line)
{
    if (fEdit && line > 0)
        fEdit->InvalidateGutterLines(line, line);
}

void TVeEditMark::SetLine(int value)
{
    if (fVisible && fEdit) {
        InvalidateGutterLine(fLine);
        fLine = value;
        InvalidateGutterLine(fLine);
    } else {
        // A hidden mark, or one with no editor, only stores the line, since nothing was drawn for
        // it.
        fLine = value;
    }
}

void TVeEditMark::SetImage(int value)
{
    fImage = value;
    if (fVisible)
        InvalidateGutterLine(fLine);
}

void TVeEditMark::SetVisible(bool value)
{
    if (fVisible == value)
        return;
    fVisible = value;
    InvalidateGutterLine(fLine);
}

void TVeEditMark::SetInternalImage(bool value)
{
    fInternalImage = value;
    if (fVisible)
        InvalidateGutterLine(fLine);
}

int TVeEditMarkList::IndexOf(const TVeEditMark *mark) const
{
    for (std::size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == mark)
            return int(i);
    return -1;
}

TVeEditMark *TVeEditMarkList::Add(std::unique_ptr<TVeEditMark> mark)
{
    TVeEditMark *result = mark.get();
    if (!result || Contains(result))
        return result;
    fItems.push_back(std::move(mark));
    Changed();
    return result;
}

void TVeEditMarkList::Remove(TVeEditMark *mark)
{
    const int index = IndexOf(mark);
    if (index >= 0)
        Delete(index);
}

void TVeEditMarkList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The mark leaves the vector before OnRemoving runs, so the handler sees the list without it;
    // the mark is freed only after the handler returns.
    std::unique_ptr<TVeEditMark> removed = std::move(fItems[std::size_t(index)]);
    fItems.erase(fItems.begin() + index);
    if (OnRemoving)
        OnRemoving(removed.get());
    removed.reset();
    Changed();
}

void TVeEditMarkList::Clear()
{
    if (fItems.empty())
        return;
    // The items are moved out first, so each OnRemoving call sees an empty list; Changed fires
    // once for the whole clear.
    std::vector<std::unique_ptr<TVeEditMark>> items = std::move(fItems);
    fItems.clear();
    if (OnRemoving)
        for (auto &mark : items)
            OnRemoving(mark.get());
    items.clear();
    Changed();
}

void TVeEditMarkList::GetMarksForLine(int line, TVeEditMarks &marks) const
{
    // Slots are reset to null before filling, and any marks of the line past the sixteenth are
    // left out.
    marks.fill(nullptr);
    std::size_t n = 0;
    for (const auto &mark : fItems) {
        if (mark->Line() == line) {
            marks[n++] = mark.get();
            if (n == marks.size())
                break;
        }
    }
}

void TVeEditMarkList::Changed()
{
    if (OnChange)
        OnChange(this);
}
