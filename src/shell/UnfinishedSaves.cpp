#include "shell/UnfinishedSaves.h"

#include "settings/MessageBoxes.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"

int OfferUnfinishedSaves()
{
    int restored = 0;
    for (const TVeUnfinishedSave &save : FindUnfinishedSaves()) {
        const QString question = QStringLiteral("\n\nDo you want to put the old text back?\n"
                                                "Yes: put the old text back (what the file holds now is kept aside).\n"
                                                "No: keep the file as it is.");
        // A file written since the stop holds later work: Enter keeps it.
        const int answer =
            save.Changed
                ? QuestionDefaultNo(QStringLiteral("The program stopped while it was saving \"%1\".\n"
                                                   "The file has been changed since then, by another program or "
                                                   "by hand; the old text was kept whole.")
                                        .arg(save.FileName) +
                                    question)
                : Question(QStringLiteral("The program stopped while it was saving \"%1\".\n"
                                          "The file may hold part of the new text and part of the old one; the old "
                                          "text was kept whole.")
                               .arg(save.FileName) +
                           question);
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
