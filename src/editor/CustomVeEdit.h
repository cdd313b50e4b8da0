#pragma once
// TCustomVeEdit: the source-text editor control. A scroll area over the
// editor core (TVeEditCore): it measures the font into a cell size, maps
// pixels, paints the gutter and the highlighted text, draws its own blinking
// caret, drives the scroll bars and the scroll hint, and turns focus, wheel,
// keys, input-method text and dropped files into calls on the core.
// TVeEdit is the control the application places.
//
// Split by concern: CustomVeEdit.cpp (construction, properties, the view the
// core talks to), CustomVeEditPaint.cpp (painting), CustomVeEditEvents.cpp
// (Qt events), CustomVeEditMouse.cpp (mouse, text drag-and-drop).

#include "render/BorderStyle.h"
#include "render/TextDrawer.h"
#include "render/VeBookMarkOpt.h"
#include "render/VeGlyph.h"
#include "render/VeGutter.h"
#include "render/VeLinePainter.h"
#include "highlight/VeCustomHighlighter.h"
#include "render/VeSelectedColor.h"
#include "text/UnicodeStringList.h"
#include "editcore/VeEditCore.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPicture;
class TVeCustomHighlighter;
class TVeInternalImage;

class TCustomVeEdit : public QAbstractScrollArea, public TVeEditCore, protected TVeEditView
{
public:
    using TPaintEvent = std::function<void(TCustomVeEdit *sender, QPainter &canvas)>;
    using TPaintTransientEvent =
        std::function<void(TCustomVeEdit *sender, QPainter &canvas, TTransientType transientType)>;
    using TSpecialLineColorsEvent =
        std::function<void(TCustomVeEdit *sender, int line, bool &special, TColor &foreground, TColor &background)>;
    using TGutterGetTextEvent = std::function<void(TCustomVeEdit *sender, int line, QString &text)>;
    using TGutterPaintEvent = std::function<void(TCustomVeEdit *sender, int line, int x, int y)>;
    using TMouseCursorEvent =
        std::function<void(TCustomVeEdit *sender, const TBufferCoord &lineCharPos, Qt::CursorShape &cursor)>;
    using TDropFilesEvent = std::function<void(TCustomVeEdit *sender, int x, int y, TUnicodeStrings *files)>;

    explicit TCustomVeEdit(QWidget *parent = nullptr);
    ~TCustomVeEdit() override;

    // ---- font and cell
    const QFont &Font() const { return fFont; }
    const QFont &GetFont() const { return fFont; }
    // A proportional font is replaced by a fixed-pitch one of the same name,
    // size and style.
    void SetFont(const QFont &value);
    TColor FontColor() const { return fFontColor; }
    void SetFontColor(TColor value);
    // The editor background (Color).
    TColor Color() const { return fColor; }
    void SetColor(TColor value);
    // The frame around the control: bsSingle (the default) or bsNone.
    TBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int ExtraLineSpacing() const { return fExtraLineSpacing; }
    void SetExtraLineSpacing(int value);
    void RecalcCharExtent();
    TheTextDrawer *TextDrawer() const { return fTextDrawer.get(); }

    // ---- appearance objects
    TVeGutter *Gutter() const { return fGutter.get(); }
    TVeSelectedColor *SelectedColor() const { return fSelectedColor.get(); }
    TVeBookMarkOpt *BookMarkOptions() const { return fBookMarkOpts.get(); }
    TVeGlyph *WordWrapGlyph() const { return fWordWrapGlyph.get(); }
    // Copies the glyph; the gutter repaints.
    void SetWordWrapGlyph(const TVeGlyph &value) { fWordWrapGlyph->Assign(value); }
    TColor ScrollHintColor() const { return fScrollHintColor; }
    void SetScrollHintColor(TColor value) { fScrollHintColor = value; }

    // ---- highlighter (shared; dropped when it is destroyed)
    TVeCustomHighlighter *Highlighter() const { return fCustomHighlighter.data(); }
    void SetHighlighter(TVeCustomHighlighter *value);

    // ---- focus: the last focus control when there is one, else the editor
    void SetFocus();

    // Paints the client rectangle into any painter (the paint event uses it).
    void PaintClient(QPainter &painter, const QRect &clip);
    // Where the caret is drawn, and whether it is showing (blink phase apart).
    QRect CaretRect() const { return fCaretRect; }
    bool CaretShowing() const { return fCaretCreated && fCaretVisible; }
    // The scroll hint's label (for looking at it).
    QLabel *ScrollHintWindow() const { return fScrollHint; }
    void UpdateMouseCursor();

    // ---- transient drawings (OnPaintTransient: bracket marks and the like)
    // The handler fires only while the transient lock count is 0. With lock,
    // ttBefore tests the count and then raises it, ttAfter lowers it and then
    // tests, so that the caret moves inside one locked operation fire nothing
    // of their own. Firing repaints only the rows under the drawing that goes
    // (ttBefore) or comes (ttAfter); the paint event draws the current one.
    virtual void DoOnPaintTransientEx(TTransientType transientType, bool lock);
    int PaintTransientLock() const { return fPaintTransientLock; }
    // Backspace runs inside one locked transient pair.
    void ExecuteCommand(TVeEditorCommand command, QChar aChar, const TVeCommandData &data) override;

    // ---- events
    TPaintEvent OnPaint;
    TPaintTransientEvent OnPaintTransient;
    TSpecialLineColorsEvent OnSpecialLineColors;
    TGutterGetTextEvent OnGutterGetText;
    TGutterPaintEvent OnGutterPaint;
    TMouseCursorEvent OnMouseCursor;
    TDropFilesEvent OnDropFiles;

    // ---- core hooks
    bool GutterShowsLineNumbers() const override { return fGutter->ShowLineNumbers(); }
    void GutterChanged() override;
    void DropFilesOptionChanged() override;
    void HighlighterAttrChanged(bool fromHighlighter) override;
    bool BookmarkKeysEnabled() const override { return fBookMarkOpts->EnableKeys(); }
    bool HasBookmarkImages() const override { return fBookMarkOpts->BookmarkImages() != nullptr; }

protected:
    // TVeEditView
    bool ViewHandleAllocated() const override { return true; }
    bool ViewVisible() const override { return isVisible() || testAttribute(Qt::WA_DontShowOnScreen) || fPaintingOffscreen; }
    bool ViewFocused() const override;
    void ViewInvalidateRect(const QRect &rect) override;
    void ViewScroll(int dx, int dy, const QRect &area) override;
    void ViewUpdate() override;
    void ViewSetScrollBar(TScrollBarKind kind, const TVeScrollBarInfo &info) override;
    void ViewCreateCaret(int width, int height) override;
    void ViewDestroyCaret() override;
    void ViewSetCaretPos(int x, int y) override;
    bool ViewShowCaret() override;
    bool ViewHideCaret() override;
    void ViewScrollHint(const QString &text) override;
    void ViewPaintTransient(TTransientType transientType) override;
    void ViewSetScrollTimer(bool enabled) override;
    void ViewBeginDrag() override;
    void ViewSetFocus() override;
    int ViewDragThreshold() const override;

    // Qt
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;

    virtual void PaintGutter(QPainter &painter, const QRect &clip, int firstRow, int lastRow);
    virtual void PaintTextLines(QPainter &painter, QRect clip, int firstRow, int lastRow, int firstCol, int lastCol);
    virtual bool DoOnSpecialLineColors(int line, TColor &foreground, TColor &background);
    void DoOnGutterClick(TMouseButton button, int x, int y) override;
    virtual void DoOnPaint(QPainter &painter);

private:
    // A mark's place in the gutter: its row, its left x, whether its picture
    // is drawn there, and whether the picture is a built-in one.
    struct TGutterMarkSlot {
        TVeEditMark *Mark;
        int Row;
        int X;
        bool Drawn;
        bool Internal;
    };
    // The places of the visible marks on the rows firstRow..lastRow, in
    // drawing order; offsets gets each row's offset after its marks.
    std::vector<TGutterMarkSlot> GutterMarkSlots(int firstRow, int lastRow, std::vector<int> &offsets) const;
    // The look and the grid of the text area for the line painter.
    TVeLinePaintView LinePaintView() const;
    void ConnectScrollBar(TScrollBarKind kind);
    // Runs OnPaintTransient on a recording painter; the bounds of what it draws.
    QRect RecordPaintTransient(TTransientType transientType, QPicture &picture);
    // Repaints the rows that a client rectangle touches.
    void InvalidateRowsOf(const QRect &rect);
    void InvalidateCaretRect();
    void ClientResized();

    QFont fFont;
    TColor fFontColor = clWindowText;
    TColor fColor = clWindow;
    int fExtraLineSpacing = 0;
    TBorderStyle fBorderStyle = bsSingle;
    TColor fScrollHintColor = clInfoBk;
    std::unique_ptr<TheTextDrawer> fTextDrawer;
    std::unique_ptr<TVeGutter> fGutter;
    std::unique_ptr<TVeSelectedColor> fSelectedColor;
    std::unique_ptr<TVeBookMarkOpt> fBookMarkOpts;
    std::unique_ptr<TVeGlyph> fWordWrapGlyph;
    std::unique_ptr<TVeInternalImage> fInternalBookmarkImage;
    // The highlighter is shared and may be freed first: the control lets go of it then.
    QPointer<TVeCustomHighlighter> fCustomHighlighter;
    QMetaObject::Connection fHighlighterDestroyed;

    // The caret drawn by the control.
    QTimer fCaretTimer;
    QRect fCaretRect;
    bool fCaretCreated = false;
    bool fCaretVisible = false;
    bool fCaretBlinkOn = true;
    // The input method's text being composed, drawn at the caret.
    QString fPreedit;

    QLabel *fScrollHint = nullptr;
    // Automatic scrolling while the mouse button is held outside the text.
    QTimer fScrollTimer;
    bool fUpdatingScrollBars = false;
    bool fPaintingOffscreen = false;
    int fPaintTransientLock = 0;
    // Where the transient drawing of the last paint lies (client pixels).
    QRect fTransientRect;
};

class TVeEdit : public TCustomVeEdit
{
public:
    using TCustomVeEdit::TCustomVeEdit;
};
