#include "shell/KeptTexts.h"

#include "editor/CustomVeEdit.h"
#include "settings/MessageBoxes.h"
#include "shell/CustomMainForm.h"
#include "shell/EditorForm.h"
#include "text/VeKeptText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

int KeepUnsavedTexts(const QList<TEditorForm *> &forms)
{
    int kept = 0;
    for (TEditorForm *form : forms) {
        if (!form->Editor->Modified())
            continue;
        const bool ownFile = form->IsLocalFile() && !form->IsNewDocument();
        QString caption = form->Caption();
        if (caption.endsWith(u'*'))
            caption.chop(1); // the mark of a changed document
        if (!KeepText(ownFile ? form->LocalFile() : QString(), caption, form->Editor->Text()).isEmpty())
            ++kept;
    }
    return kept;
}

void OfferKeptTexts(TCustomMainForm &mainForm)
{
    for (const TVeKeptText &kept : FindKeptTexts()) {
        const QString name = kept.FileName.isEmpty() ? kept.Caption : kept.FileName;
        const int answer =
            QuestionDefaultNo(QStringLiteral("The program ended before \"%1\" was saved: the terminal or the display it ran "
                                    "on went away. Its unsaved text was kept.\n\n"
                                    "Do you want to open it now?\n"
                                    "Yes: open it, changed and not yet saved.\n"
                                    "No: leave it for the next start (it stays in \"%2\").")
                         .arg(name, kept.Path));
        if (answer != mrYes)
            continue;
        QPointer<TEditorForm> form =
            !kept.FileName.isEmpty() && QFileInfo(kept.FileName).isFile() ? mainForm.LoadFile(kept.FileName)
                                                                           : nullptr;
        if (!form)
            form = mainForm.NewDocument();
        // A large file is read in the background: the kept text goes in once
        // the read is done.
        while (form && form->Loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!form)
            continue;
        form->Editor->SetText(kept.Text);
        form->Editor->SetModified(true);
        DropKeptText(kept);
    }
}
