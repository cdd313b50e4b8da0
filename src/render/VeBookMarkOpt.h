#pragma once
// Options for drawing bookmarks and marks in the gutter.

#include "render/ImageList.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

class TVeBookMarkOpt
{
public:
    TVeBookMarkOpt() = default;
    ~TVeBookMarkOpt();
    TVeBookMarkOpt(const TVeBookMarkOpt &) = delete;
    TVeBookMarkOpt &operator=(const TVeBookMarkOpt &) = delete;

    // Copies every property and fires OnChange.
    void Assign(const TVeBookMarkOpt &source);

    // The pictures for marks; none (the built-in bookmark pictures) by default.
    // When the list is destroyed the reference becomes none and OnChange fires.
    TImageList *BookmarkImages() const { return m_bookmarkImages.data(); }
    void SetBookmarkImages(TImageList *value);
    bool DrawBookmarksFirst() const { return m_drawBookmarksFirst; }
    void SetDrawBookmarksFirst(bool value);
    bool EnableKeys() const { return m_enableKeys; }
    void SetEnableKeys(bool value);
    bool GlyphsVisible() const { return m_glyphsVisible; }
    void SetGlyphsVisible(bool value);
    int LeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int value);
    int Xoffset() const { return m_xoffset; }
    void SetXoffset(int value);

    std::function<void(TVeBookMarkOpt *sender)> OnChange;

private:
    void Changed();
    void Watch(TImageList *list);

    QPointer<TImageList> m_bookmarkImages;
    QMetaObject::Connection m_destroyedConnection;
    bool m_drawBookmarksFirst = true;
    bool m_enableKeys = true;
    bool m_glyphsVisible = true;
    int m_leftMargin = 2;
    int m_xoffset = 12;
};
