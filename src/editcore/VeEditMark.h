#pragma once
// Marks: pictures in the gutter tied to a line, among them the ten numbered
// bookmarks. The editor's mark list owns its marks; removing one frees it.

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TVeEditCore;
class TVeEditMarkList;

class TVeEditMark
{
public:
    // A plain mark (BookmarkNumber -1) of the editor, in no list yet.
    explicit TVeEditMark(TVeEditCore *edit);
    virtual ~TVeEditMark() = default;
    TVeEditMark(const TVeEditMark &) = delete;
    TVeEditMark &operator=(const TVeEditMark &) = delete;

    // The editor, or none once the mark is no longer in that editor's list.
    virtual TVeEditCore *GetEdit();

    int Line() const { return fLine; }
    // Repaints the gutter of the old and the new line for a visible mark.
    virtual void SetLine(int value);
    int Char() const { return fChar; }
    virtual void SetChar(int value) { fChar = value; }
    int ImageIndex() const { return fImage; }
    virtual void SetImage(int value);
    bool Visible() const { return fVisible; }
    void SetVisible(bool value);
    bool InternalImage() const { return fInternalImage; }
    void SetInternalImage(bool value);
    int BookmarkNumber() const { return fBookmarkNum; }
    void SetBookmarkNumber(int value) { fBookmarkNum = value; }
    bool IsBookmark() const { return fBookmarkNum >= 0; }

protected:
    void InvalidateGutterLine(int line);

    int fLine = 0;
    int fChar = 0;
    int fImage = 0;
    TVeEditCore *fEdit;
    bool fVisible = false;
    bool fInternalImage = false;
    int fBookmarkNum = -1;
};

// Up to 16 marks of one line; unused entries are null.
using TVeEditMarks = std::array<TVeEditMark *, 16>;

class TVeEditMarkList
{
public:
    explicit TVeEditMarkList(TVeEditCore *owner) : fEdit(owner) {}
    TVeEditMarkList(const TVeEditMarkList &) = delete;
    TVeEditMarkList &operator=(const TVeEditMarkList &) = delete;

    int Count() const { return int(fItems.size()); }
    TVeEditMark *Items(int index) const { return fItems[std::size_t(index)].get(); }
    bool Contains(const TVeEditMark *mark) const { return IndexOf(mark) >= 0; }
    int IndexOf(const TVeEditMark *mark) const;

    // Takes the mark; returns it.
    TVeEditMark *Add(std::unique_ptr<TVeEditMark> mark);
    // Removes and frees the mark; nothing when it is not in the list.
    void Remove(TVeEditMark *mark);
    void Delete(int index);
    void Clear();

    // The marks on the line, in list order, at most 16; the rest null.
    void GetMarksForLine(int line, TVeEditMarks &marks) const;

    TVeEditCore *Edit() const { return fEdit; }

    std::function<void(TVeEditMarkList *sender)> OnChange;
    // A mark leaves the list and is about to be freed (the editor drops its
    // bookmark slot).
    std::function<void(TVeEditMark *mark)> OnRemoving;

private:
    void Changed();

    TVeEditCore *fEdit;
    std::vector<std::unique_ptr<TVeEditMark>> fItems;
};
