// The control's mouse and text drag-and-drop: Qt's events turned into the
// core's mouse calls, the automatic-scroll timer, and drags of selected text
// within one editor or between two (QDrag with the text, the block bytes and
// the source editor). Dropped files are handled here too.

#include "editor/CustomVeEdit.h"

#include "editor/VeQtClipboard.h"
#include "text/UnicodeStringList.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Any other button, the extra buttons included, counts as mbLeft.
TMouseButton ButtonOf(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        return mbRight;
    if (button == Qt::MiddleButton)
        return mbMiddle;
    return mbLeft;
}

TShiftState MouseShift(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // The buttons held are added to the shift state: on a press Qt's buttons() include the pressed
    // one, and on a release they leave it out.
    TShiftState shift = ShiftStateFromQt(modifiers);
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// qobject_cast gives null for mime data that no editor created, such as a drag from another
// application, which then takes the file-drop path.
const TVeEditDragData *EditorDrag(const QMimeData *data) { return qobject_cast<const TVeEditDragData *>(data); }

} // namespace

void TCustomVeEdit::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    MouseDown(ButtonOf(event->button()), MouseShift(event->modifiers(), event->buttons()), pos.x(), pos.y());
    event->accept();
}

void TCustomVeEdit::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    MouseMove(MouseShift(event->modifiers(), event->buttons()), pos.x(), pos.y());
    // The cursor is refreshed after each move, because the core's move handling can change the
    // selection under it.
    UpdateMouseCursor();
}

void TCustomVeEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    MouseUp(ButtonOf(event->button()), MouseShift(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

void TCustomVeEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click with a button other than the left one counts as a second press.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    DblClick(pos.x(), pos.y());
}

void TCustomVeEdit::ViewSetScrollTimer(bool enabled)
{
    // Starting only an inactive timer keeps repeated enable calls from restarting its interval,
    // which QTimer::start would do.
    if (enabled && !fScrollTimer.isActive())
        fScrollTimer.start();
    else if (!enabled)
        fScrollTimer.stop();
}

void TCustomVeEdit::ViewSetFocus()
{
    // SetFocus is skipped when the editor already has focus, since it can hand focus to the last
    // focus control instead.
    if (!hasFocus())
        SetFocus();
}

int TCustomVeEdit::ViewDragThreshold() const { return QApplication::startDragDistance(); }

void TCustomVeEdit::ViewBeginDrag()
{
    // The mime data carries plain text with platform line breaks for other programs, plus the
    // block bytes that keep the selection mode for editors; QDrag takes ownership of the mime
    // data.
    auto *data = new TVeEditDragData(this);
    const QString text = GetSelText();
    data->setText(WithPlatformLineBreaks(text));
    data->setData(QString::fromLatin1(kVeEditBlockMimeType), MakeBlockData(ActiveSelectionMode(), text));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    SetDragging(true);
    // The drop does the work (DragDrop), so the source is told nothing more.
    drag->exec(ReadOnly() ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction,
               ReadOnly() ? Qt::CopyAction : Qt::MoveAction);
    // The dragging flag is cleared and DragCanceled runs whether the drop succeeded or not.
    SetDragging(false);
    DragCanceled();
}

// ---------------------------------------------------------------- drag and drop

static void AcceptEditorDrag(TCustomVeEdit *target, QDropEvent *event, const TVeEditDragData *drag)
{
    // A drop in the same editor moves the text unless Ctrl is held; into another editor it moves
    // only with Shift and a writable source, and copies otherwise.
    TCustomVeEdit *source = drag->Source();
    const QPoint pos = event->position().toPoint();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The target core decides whether the position accepts the drop; a refusal ignores the event.
    if (!target->DragOver(source, pos.x(), pos.y(), false, ctrl)) {
        event->ignore();
        return;
    }
    const bool move = source == target ? !ctrl : (shift && !source->ReadOnly());
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void TCustomVeEdit::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is the first move: the same answer.
    dragMoveEvent(event);
}

void TCustomVeEdit::dragMoveEvent(QDragMoveEvent *event)
{
    // Editor drags with a source go to the editor logic; anything else is accepted only as file
    // URLs, with eoDropFiles on and an OnDropFiles handler set.
    if (const TVeEditDragData *drag = EditorDrag(event->mimeData()); drag && drag->Source()) {
        AcceptEditorDrag(this, event, drag);
        return;
    }
    if (HasOption(eoDropFiles) && OnDropFiles && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCustomVeEdit::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The true argument tells the core that the drag has left this editor, so it ends its
    // drag-over state.
    if (Dragging())
        DragOver(this, 0, 0, true, false);
    DragCanceled();
    QAbstractScrollArea::dragLeaveEvent(event);
}

void TCustomVeEdit::dropEvent(QDropEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (const TVeEditDragData *drag = EditorDrag(event->mimeData()); drag && drag->Source()) {
        TShiftState shift = ShiftStateFromQt(event->modifiers());
        // The drag state is ended before DragDrop changes the text.
        DragCanceled();
        if (DragDrop(drag->Source(), at.x(), at.y(), shift)) {
            // The text has moved already: the drag's source deletes nothing.
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (!(HasOption(eoDropFiles) && OnDropFiles && event->mimeData()->hasUrls())) {
        event->ignore();
        return;
    }
    TUnicodeStringList files;
    for (const QUrl &url : event->mimeData()->urls()) {
        // Names of any length: no fixed buffer cuts them.
        const QString name = url.isLocalFile() ? url.toLocalFile() : url.toString();
        if (!name.isEmpty())
            files.Add(name);
    }
    event->acceptProposedAction();
    OnDropFiles(this, at.x(), at.y(), &files);
}
