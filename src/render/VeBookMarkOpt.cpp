/*
 * Keeps the gutter's bookmark options and fires OnChange only when a value really changes. The
 * picture list is held through a QPointer plus a connection to its destroyed signal, which Watch
 * replaces whenever the list changes, so a destroyed list becomes none and reports a change.
 */
#include "render/VeBookMarkOpt.h"

TVeBookMarkOpt::~TVeBookMarkOpt()
{
    // Disconnects so the lambda, which captures this, cannot run once this object is gone.
    QObject::disconnect(m_destroyedConnection);
}

void TVeBookMarkOpt::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVeBookMarkOpt::Watch(TImageList *list)
{
    // Drops the watch on the previous list before taking the new one; a null list leaves no
    // connection.
    QObject::disconnect(m_destroyedConnection);
    m_destroyedConnection = {};
    m_bookmarkImages = list;
    if (list) {
        m_destroyedConnection = QObject::connect(list, &QObject::destroyed, [this] {
            m_bookmarkImages = nullptr;
            m_destroyedConnection = {};
            Changed();
        });
    }
}

void TVeBookMarkOpt::Assign(const TVeBookMarkOpt &source)
{
    if (&source == this)
        return;
    // Watches the source's list through a connection of this object's own rather than sharing the
    // source's.
    Watch(source.BookmarkImages());
    m_drawBookmarksFirst = source.m_drawBookmarksFirst;
    m_enableKeys = source.m_enableKeys;
    m_glyphsVisible = source.m_glyphsVisible;
    m_leftMargin = source.m_leftMargin;
    m_xoffset = source.m_xoffset;
    Changed();
}

void TVeBookMarkOpt::SetBookmarkImages(TImageList *value)
{
    if (value == BookmarkImages())
        return;
    Watch(value);
    Changed();
}

void TVeBookMarkOpt::SetDrawBookmarksFirst(bool value)
{
    if (m_drawBookmarksFirst == value)
        return;
    m_drawBookmarksFirst = value;
    Changed();
}

void TVeBookMarkOpt::SetEnableKeys(bool value)
{
    if (m_enableKeys == value)
        return;
    m_enableKeys = value;
    Changed();
}

void TVeBookMarkOpt::SetGlyphsVisible(bool value)
{
    if (m_glyphsVisible == value)
        return;
    m_glyphsVisible = value;
    Changed();
}

void TVeBookMarkOpt::SetLeftMargin(int value)
{
    if (m_leftMargin == value)
        return;
    m_leftMargin = value;
    Changed();
}

void TVeBookMarkOpt::SetXoffset(int value)
{
    if (m_xoffset == value)
        return;
    m_xoffset = value;
    Changed();
}
