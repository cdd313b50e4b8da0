#include "shell/UnfinishedSaves.h"

#include "settings/MessageBoxes.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"

namespace {

// Every question about an unfinished save has the same shape: what happened,
// the state of the file now, what Yes and No do; Cancel (Enter) decides at
// the next start.
int AskAboutUnfinishedSave(const TVeUnfinishedSave &save, const QString &state, const QString &question,
                           const QString &yes, const QString &no)
{
    return QuestionCancel(QStringLiteral("The program stopped while it was saving \"%1\".\n%2\n\n%3\nYes: %4\n"
                                         "No: %5\nCancel: decide at the next start.")
                              .arg(save.FileName, state, question, yes, no));
}

// The name leads elsewhere now: the old text may go to a new file, never to
// where the name leads.
int OfferNewFile(const TVeUnfinishedSave &save)
{
    const QString state =
        save.Now == TVeNameNow::NoFile
            ? QStringLiteral("The file is no longer there; the old text was kept whole.")
            : QStringLiteral("The name now leads to another file (a link or a file put there since), which is left "
                             "alone; the old text was kept whole.");
    const int answer = AskAboutUnfinishedSave(save, state,
                                              QStringLiteral("Do you want to write the old text to a new file?"),
                                              QStringLiteral("write it to a new file (nothing else is touched)."),
                                              QStringLiteral("forget the old text."));
    if (answer == mrYes) {
        const QString name = RestoreUnfinishedSaveToNewFile(save);
        Information(QStringLiteral("The old text of \"%1\" is in the new file \"%2\".").arg(save.FileName, name));
    } else if (answer == mrNo) {
        DiscardUnfinishedSave(save);
    }
    return answer;
}

} // namespace

int OfferUnfinishedSaves()
{
    int restored = 0;
    for (const TVeUnfinishedSave &save : FindUnfinishedSaves()) {
        try {
            if (save.Now != TVeNameNow::SameFile) {
                OfferNewFile(save);
                continue;
            }
            // Yes and No each give up one of the two texts (Yes keeps what it
            // replaces aside); Enter (Cancel) keeps both, and the question
            // comes again at the next start. A file written since the stop
            // says so.
            const QString state = save.Changed
                                      ? QStringLiteral("The file has been changed since then, by another program or "
                                                       "by hand; the old text was kept whole.")
                                      : QStringLiteral("The file may hold part of the new text and part of the old "
                                                       "one; the old text was kept whole.");
            const int answer = AskAboutUnfinishedSave(
                save, state, QStringLiteral("Do you want to put the old text back?"),
                QStringLiteral("put the old text back (what the file holds now is kept aside)."),
                QStringLiteral("keep the file as it is."));
            if (answer == mrYes) {
                const QString kept = RestoreUnfinishedSave(save);
                ++restored;
                Information(QStringLiteral("The old text of \"%1\" is back. What the file held before is kept "
                                           "in \"%2\".")
                                .arg(save.FileName, kept));
            } else if (answer == mrNo) {
                DiscardUnfinishedSave(save);
            }
        } catch (const EVeClassError &error) {
            // The copy stays, and the question comes again at the next start.
            Error(QStringLiteral("%1\nThe old text stays in \"%2\".").arg(error.Message(), save.CopyName));
        }
    }
    return restored;
}
