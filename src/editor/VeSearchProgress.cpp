#include "editor/VeSearchProgress.h"

#include "editor/CustomVeEdit.h"

#include <QPointer>
#include <QProgressDialog>

#include <memory>

namespace {

const QString kSearchingCaption = QStringLiteral("Searching...");
const QString kCancelCaption = QStringLiteral("Cancel");

} // namespace

void VeAttachSearchProgress(TCustomVeEdit &edit)
{
    auto dialog = std::make_shared<QPointer<QProgressDialog>>();
    edit.OnSearchProgress = [&edit, dialog](TVeEditCore *, int done, int total, bool &cancel) {
        if (done >= total) {
            delete dialog->data();
            return;
        }
        if (!*dialog) {
            *dialog = new QProgressDialog(kSearchingCaption, kCancelCaption, 0, total, &edit);
            (*dialog)->setWindowModality(Qt::WindowModal);
            (*dialog)->setMinimumDuration(0);
            (*dialog)->setAutoReset(false);
            (*dialog)->setAutoClose(false);
            // Esc rejects the dialog: that cancels as the button does.
            QObject::connect(*dialog, &QDialog::rejected, *dialog, &QProgressDialog::cancel);
            // Shown now: at 0 % the dialog would show itself from a timer in
            // whatever event loop runs next, a replace question's among them,
            // and come over the question.
            (*dialog)->show();
        }
        QProgressDialog *d = *dialog;
        d->setMaximum(total);
        // A modal dialog takes its events here: Esc and Cancel reach it.
        d->setValue(done);
        cancel = d->wasCanceled();
    };
}
