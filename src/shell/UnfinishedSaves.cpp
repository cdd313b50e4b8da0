#include "shell/UnfinishedSaves.h"

#include "settings/MessageBoxes.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"

void OfferUnfinishedSaves()
{
    for (const TVeUnfinishedSave &save : FindUnfinishedSaves()) {
        // Either answer loses one of the two texts: Enter (Cancel) keeps both
        // and the question comes again at the next start.
        const int answer = QuestionCancel(
            QStringLiteral("The program stopped while it was saving \"%1\".\n"
                           "The file may hold part of the new text and part of the old one; the old text was kept "
                           "whole.\n\nDo you want to put the old text back?\n"
                           "Yes: put the old text back.\nNo: keep the file as it is.\n"
                           "Cancel: decide at the next start.")
                .arg(save.FileName));
        if (answer != mrYes && answer != mrNo)
            continue;
        try {
            if (answer == mrYes)
                RestoreUnfinishedSave(save);
            else
                DiscardUnfinishedSave(save);
        } catch (const EVeClassError &error) {
            // The copy stays, and the question comes again at the next start.
            Error(QStringLiteral("%1\nThe old text stays in \"%2\".").arg(error.Message(), save.CopyName));
        }
    }
}
