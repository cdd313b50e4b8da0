/*
 * Closes modal dialogs as not answered. CloseDialogsUnanswered marks and rejects every visible
 * waiting dialog, then installs an application-wide event filter that catches each later one on
 * its Show event. The filter keeps that dialog off the screen and queues its closing, so done()
 * runs from an event loop after the dialog has started showing. A counter lets several callers
 * overlap, and the filter is removed only when StopClosingDialogs brings the count back to zero.
 * The property set on a closed dialog is what ClosedUnanswered reads, and it is also what keeps
 * the filter from closing the same dialog twice.
 */
#include "controls/UnansweredDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

constexpr const char *kUnanswered = "vantoraClosedUnanswered";

bool IsWaitingDialog(const QWidget *widget)
{
    const auto *dialog = qobject_cast<const QDialog *>(widget);
    // A dialog counts when it is a top-level window and is either modal through setModal or given
    // any window modality other than NonModal.
    return dialog && dialog->isWindow() && (dialog->isModal() || dialog->windowModality() != Qt::NonModal);
}

void CloseUnanswered(QDialog &dialog)
{
    // The mark is set before done(), so anything that reacts to the rejection already sees the
    // dialog as unanswered.
    dialog.setProperty(kUnanswered, true);
    dialog.done(QDialog::Rejected);
}

// While it is installed, closes each waiting dialog as it comes up. Its loop starts only once it is
// shown, so the closing waits for the loop; meanwhile the dialog is kept off
// the screen.
class TDialogCloser : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (IsWaitingDialog(widget) && !widget->property(kUnanswered).toBool()) {
                // Keeps the dialog from reaching the screen while its loop starts; the queued call
                // takes the attribute off again once the dialog is closed.
                widget->setAttribute(Qt::WA_DontShowOnScreen);
                // A guarded pointer: if the dialog is deleted before the queued call runs, the
                // call finds null and does nothing.
                QPointer<QDialog> dialog = static_cast<QDialog *>(widget);
                // Queued, so the closing runs only when an event loop next processes events, after
                // the show has finished.
                QMetaObject::invokeMethod(
                    dialog, [dialog] {
                        if (!dialog || !dialog->isVisible())
                            return;
                        CloseUnanswered(*dialog);
                        dialog->setAttribute(Qt::WA_DontShowOnScreen, false);
                    },
                    Qt::QueuedConnection);
            }
        }
        // The event is never eaten: the dialog is still shown, only off the screen.
        return false;
    }
};

TDialogCloser *g_closer = nullptr;
// The number of CloseDialogsUnanswered calls not yet matched by a StopClosingDialogs.
int g_closings = 0;

void Watch(bool on)
{
    // Without an application object no filter is installed; a second call while one is installed
    // adds none.
    if (on && !g_closer && qApp) {
        g_closer = new TDialogCloser;
        qApp->installEventFilter(g_closer);
    } else if (!on && g_closer) {
        delete g_closer; // removes the filter
        g_closer = nullptr;
    }
}

} // namespace

void CloseDialogsUnanswered()
{
    ++g_closings;
    Watch(true);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->isVisible() && IsWaitingDialog(window))
            CloseUnanswered(*static_cast<QDialog *>(window));
}

void StopClosingDialogs()
{
    // A stop with no closing left does nothing, so an extra call cannot drive the count below
    // zero.
    if (g_closings > 0 && --g_closings == 0)
        Watch(false);
}

bool ClosedUnanswered(const QWidget &dialog)
{
    return dialog.property(kUnanswered).toBool();
}
