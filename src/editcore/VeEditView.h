#pragma once
// What the editor core needs of a screen: a view that repaints client
// rectangles, scrolls pixels, shows scroll bars and a caret, and a clipboard.
// The core runs without either (headless); every call then only records what
// would have been shown.

#include "editcore/VeEditCoreTypes.h"
#include "text/VeEditTypes.h"

#include <QByteArray>
#include <QRect>
#include <QString>

// One scroll bar as the core computes it: range Min..Max with a page of Page
// and the thumb at Pos (window-system terms: the thumb reaches Max - Page + 1).
struct TVeScrollBarInfo {
    bool Visible = false;
    // Both arrows, or only the low (left or up) or the high one, disabled.
    bool DisableLow = false;
    bool DisableHigh = false;
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Pos = 0;

    friend bool operator==(const TVeScrollBarInfo &, const TVeScrollBarInfo &) = default;
};

class TVeEditView
{
public:
    virtual ~TVeEditView() = default;

    // The window exists; the core neither scrolls nor places the caret before.
    virtual bool ViewHandleAllocated() const = 0;
    // The window is shown.
    virtual bool ViewVisible() const = 0;
    // The control (or one of its focus controls) has the keyboard focus.
    virtual bool ViewFocused() const = 0;

    // Repaint a rectangle of the client area (it may reach outside).
    virtual void ViewInvalidateRect(const QRect &rect) = 0;
    // Move the pixels inside area by (dx, dy) and repaint what is exposed.
    virtual void ViewScroll(int dx, int dy, const QRect &area) = 0;
    // Carry out pending repaints now.
    virtual void ViewUpdate() = 0;

    virtual void ViewSetScrollBar(TScrollBarKind kind, const TVeScrollBarInfo &info) = 0;

    // The caret: a rectangle of width x height at a client position.
    virtual void ViewCreateCaret(int width, int height) = 0;
    virtual void ViewDestroyCaret() = 0;
    virtual void ViewSetCaretPos(int x, int y) = 0;
    virtual bool ViewShowCaret() = 0;
    virtual bool ViewHideCaret() = 0;

    // The vertical scroll hint while the thumb is dragged; empty text hides it.
    virtual void ViewScrollHint(const QString &text) = 0;

    // A transient paint is due (before or after a caret move): with painting
    // allowed only inside paint events this becomes a repaint request.
    virtual void ViewPaintTransient(TTransientType transientType) = 0;

    // The mouse: the automatic-scroll timer (100 ms) runs or stops; a drag of
    // the selected text begins; the control takes the focus; the distance the
    // mouse must move before a press on the selection becomes a drag.
    virtual void ViewSetScrollTimer(bool enabled) { Q_UNUSED(enabled); }
    virtual void ViewBeginDrag() {}
    virtual void ViewSetFocus() {}
    virtual int ViewDragThreshold() const { return 4; }
};

// The clipboard as the editor uses it: Unicode text, and beside it the bytes of
// the editor's block format "VeEdit Control Block Type" (the selection mode in
// the first byte).
class TVeEditClipboard
{
public:
    virtual ~TVeEditClipboard() = default;
    virtual bool HasText() const = 0;
    virtual QString GetText() const = 0;
    // The block format's bytes; false when the clipboard holds none.
    virtual bool GetBlock(QByteArray &block) const = 0;
    // Replaces the contents by the text and, when block is not empty, the
    // block format beside it.
    virtual void SetText(const QString &text, const QByteArray &block) = 0;
};
