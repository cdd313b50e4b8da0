#include "shell/UnfinishedSaves.h"

#include "settings/MessageBoxes.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"

int OfferUnfinishedSaves()
{
    int restored = 0;
    for (const TVeUnfinishedSave &save : FindUnfinishedSaves()) {
        // Yes and No each give up one of the two texts (Yes keeps what it
        // replaces aside); Enter (Cancel) keeps both, and the question comes
        // again at the next start. A file written since the stop says so.
        const QString state = save.Changed
                                  ? QStringLiteral("The file has been changed since then, by another program or by "
                                                   "hand; the old text was kept whole.")
                                  : QStringLiteral("The file may hold part of the new text and part of the old one; "
                                                   "the old text was kept whole.");
        const int answer = QuestionCancel(
            QStringLiteral("The program stopped while it was saving \"%1\".\n%2\n\nDo you want to put the old text "
                           "back?\nYes: put the old text back (what the file holds now is kept aside).\n"
                           "No: keep the file as it is.\nCancel: decide at the next start.")
                .arg(save.FileName, state));
        if (answer != mrYes && answer != mrNo)
            continue;
        try {
            if (answer == mrYes) {
                const QString kept = RestoreUnfinishedSave(save);
                ++restored;
                if (!kept.isEmpty())
                    Information(QStringLiteral("The old text of \"%1\" is back. What the file held before is kept "
                                               "in \"%2\".")
                                    .arg(save.FileName, kept));
            } else {
                DiscardUnfinishedSave(save);
            }
        } catch (const EVeClassError &error) {
            // The copy stays, and the question comes again at the next start.
            Error(QStringLiteral("%1\nThe old text stays in \"%2\".").arg(error.Message(), save.CopyName));
        }
    }
    return restored;
}
