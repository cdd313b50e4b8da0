// The control's Qt events: paint, size, focus, wheel, keys, the input
// method, dropped files, the mouse cursor and the Tab key.

#include "editor/CustomVeEdit.h"

#include "render/VeQtColor.h"
#include "text/UnicodeStringList.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QWheelEvent>

#include <algorithm>

// Paints in three layers on the viewport: first the client area (gutter, text, the OnPaint handler
// and the transient drawing) through PaintClient, then the input method's composition text over
// the caret cell, and last the caret, so that nothing painted here covers it.
void TCustomVeEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    PaintClient(painter, event->rect());
    // The text being composed by the input method, inline at the caret.
    if (!fPreedit.isEmpty()) {
        // The composition box starts at the caret's display position and is at least one cell
        // wide; it is filled with the editor background so that the text under it does not show
        // through.
        const QPoint at = RowColumnToPixels(DisplayXY());
        const int width = fTextDrawer->TextWidth(fPreedit);
        const QRect rect(at.x(), at.y(), std::max(width, CellWidth()), RowHeight());
        painter.fillRect(rect, VeQColor(Color()));
        painter.setFont(fFont);
        painter.setPen(VeQColor(FontColor()));
        // The baseline is the row top plus the font ascent, and the line drawn along the box's
        // bottom edge marks the text as not yet committed.
        painter.drawText(at.x(), at.y() + QFontMetrics(fFont).ascent(), fPreedit);
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    }
    if (CaretShowing() && fCaretBlinkOn && !HasOption(eoNoCaret)) {
        // XOR with white inverts the pixels under the caret rectangle, so the caret stays visible
        // on any background colour; it is drawn only in the blink-on phase and never with
        // eoNoCaret.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(fCaretRect, Qt::white);
    }
}

void TCustomVeEdit::ClientResized()
{
    // The core is given the viewport's size, not the widget's, so the frame and the scroll bars
    // are not counted as text area.
    SetClientSize(viewport()->width(), viewport()->height());
    SizeOrFontChanged(false);
}

void TCustomVeEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    ClientResized();
}

void TCustomVeEdit::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Also done on show, so that the core's client size and the scroll bars match the viewport
    // when the control first appears.
    ClientResized();
    UpdateScrollBars();
}

// This replaces QAbstractScrollArea's handling, which would repaint the whole viewport each time a
// scroll bar moves.
void TCustomVeEdit::scrollContentsBy(int, int)
{
    // The editor scrolls its own contents (SetTopLine, SetLeftChar).
}

void TCustomVeEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The core learns of the focus before the caret is created; with HideSelection a selection is
    // repainted so that it shows again.
    CommandProcessor(ecGotFocus, QChar());
    InitializeCaret();
    if (HideSelection() && SelAvail())
        InvalidateSelection();
}

void TCustomVeEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    CommandProcessor(ecLostFocus, QChar());
    // The caret is taken down only when the view no longer reports focus and AlwaysShowCaret is
    // off; a selection hidden on focus loss is repainted so that it disappears.
    if (!ViewFocused() && !AlwaysShowCaret()) {
        HideCaret();
        ViewDestroyCaret();
        if (HideSelection() && SelAvail())
            InvalidateSelection();
    }
}

void TCustomVeEdit::wheelEvent(QWheelEvent *event)
{
    // Only the vertical wheel angle is used; a purely horizontal wheel movement (y of 0) is left
    // to QAbstractScrollArea.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // The raw delta in eighths of a degree goes to the core, usually 120 for one wheel notch.
    DoMouseWheel(ShiftStateFromQt(event->modifiers()), delta);
    event->accept();
}

void TCustomVeEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter goes to the dialog unless the editor wants it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !WantReturns()) {
        event->ignore();
        return;
    }
    // KeyDown handles the key as a command first; the text the key types is then fed in one
    // character at a time.
    const TVirtualKeyStroke stroke = VirtualKeyFromQt(event->key(), event->modifiers(), event->nativeScanCode());
    TVirtualKey key = stroke.Key;
    KeyDown(key, stroke.Shift);
    // With Alt (and not Ctrl, as AltGr reports) a key types nothing: Alt+keypad
    // digits build a character code instead (KeyUp).
    const bool alt = (event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier);
    const QString text = alt ? QString() : event->text();
    for (QChar c : text) {
        // Control characters other than Tab are dropped, so keys such as Enter, Backspace and
        // Escape, whose text is a control character, act only through KeyDown; Tab's "\t" is
        // typed.
        if (c.unicode() < 32 && c != u'\t')
            continue;
        DoKeyPressW(c);
    }
    event->accept();
}

void TCustomVeEdit::keyReleaseEvent(QKeyEvent *event)
{
    const TVirtualKeyStroke stroke = VirtualKeyFromQt(event->key(), event->modifiers(), event->nativeScanCode());
    TVirtualKey key = stroke.Key;
    TShiftState shift = stroke.Shift;
    // Releasing Alt may already report Alt up.
    if (event->key() == Qt::Key_Alt)
        shift |= ssAlt;
    // KeyUp sees Alt in the shift state even when Qt has already cleared the modifier, which
    // finishes an Alt+keypad character code begun in keyPressEvent.
    KeyUp(key, shift);
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TCustomVeEdit::UpdateMouseCursor()
{
    // The position is read from the global cursor, so this also works outside mouse events; in the
    // gutter `at` stays zeroed when it is passed to OnMouseCursor.
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    Qt::CursorShape cursor = Qt::IBeamCursor;
    TBufferCoord at{};
    if (pos.x() < GutterWidth()) {
        cursor = fGutter->Cursor();
    } else {
        at = DisplayToBufferPos(PixelsToRowColumn(pos.x(), pos.y()));
        // The arrow over a selection, shown while no left button is held, signals that the text
        // can be dragged; the OnMouseCursor handler has the last word.
        if (HasOption(eoDragDropEditing) && !(QApplication::mouseButtons() & Qt::LeftButton) && IsPointInSelection(at))
            cursor = Qt::ArrowCursor;
    }
    if (OnMouseCursor)
        OnMouseCursor(this, at, cursor);
    viewport()->setCursor(cursor);
}

void TCustomVeEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    // A replacement is applied only when the editor is writable and the caret is on an existing
    // line.
    if (event->replacementLength() > 0 && !ReadOnly() && CaretY() <= Lines()->GetCount()) {
        // The input method takes back characters beside the caret (a dead key
        // or a compose sequence typed as keys) and puts its commit in their place.
        const int length = int(LineText().size());
        // Example: on line "abcd" with the caret at column 5 and replacementStart -1, length 1:
        // from = clamp(4,1,5) = 4 and to = clamp(5,4,5) = 5, so 'd' is selected, and the commit
        // then types over it. With no commit the selected characters are deleted.
        const int from = std::clamp(CaretX() + event->replacementStart(), 1, length + 1);
        const int to = std::clamp(from + event->replacementLength(), from, length + 1);
        SetCaretAndSelection({to, CaretY()}, {from, CaretY()}, {to, CaretY()});
        if (commit.isEmpty())
            SetSelTextExternal(QString());
    }
    if (!commit.isEmpty())
        CommandProcessor(ecImeStr, QChar(), commit);
    if (fPreedit != event->preeditString()) {
        // A change of the composition text repaints the caret line, so the paint event draws the
        // new box or takes the old one away.
        fPreedit = event->preeditString();
        InvalidateLine(CaretY());
        InvalidateLines(CaretY(), CaretY());
    }
    event->accept();
}

QVariant TCustomVeEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return !ReadOnly();
    case Qt::ImCursorRectangle: {
        // Qt expects the cursor rectangle in widget coordinates, hence the viewport's offset is
        // added; ImCursorPosition is 0-based, hence CaretX() - 1.
        const QPoint at = RowColumnToPixels(DisplayXY()) + viewport()->geometry().topLeft();
        return QRect(at, QSize(std::max(1, CellWidth()), RowHeight()));
    }
    case Qt::ImFont:
        return fFont;
    case Qt::ImCursorPosition:
        return CaretX() - 1;
    case Qt::ImSurroundingText:
        return LineText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

bool TCustomVeEdit::focusNextPrevChild(bool next)
{
    // With WantTabs, returning false keeps Tab from moving focus to the next control.
    if (WantTabs())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool TCustomVeEdit::event(QEvent *event)
{
    // Tab and Backtab are caught here because QWidget::event uses them for focus navigation before
    // keyPressEvent would see them.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && WantTabs()) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}
