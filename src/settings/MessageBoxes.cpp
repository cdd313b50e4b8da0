/*
 * Sends every message box through one presenter shared by the whole process. Each of the six
 * public functions hands its kind, text and caption to Show. Show copies the installed presenter
 * under the mutex and calls the copy with the lock released, so a box that is open never holds the
 * lock. SetMessagePresenter has to install a presenter before the first box is shown.
 * MayReplaceFile is built on QuestionDefaultNo.
 */
#include "settings/MessageBoxes.h"

#include "platform/VeAssert.h"

#include <QFileInfo>

#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
TMessagePresenter g_presenter;

int Show(TMessageKind kind, const QString &text, const QString &caption)
{
    TMessagePresenter presenter;
    {
        std::lock_guard lock(g_mutex);
        // Copying under the lock keeps this presenter alive for the call below, even if another
        // thread installs a new presenter while the box is open.
        presenter = g_presenter;
    }
    VE_ASSERT(presenter);
    return presenter(kind, text, caption);
}

} // namespace

TMessagePresenter SetMessagePresenter(TMessagePresenter presenter)
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_presenter, std::move(presenter));
}

int Warning(const QString &text, const QString &caption)
{
    return Show(TMessageKind::mkWarning, text, caption);
}

int Error(const QString &text, const QString &caption)
{
    return Show(TMessageKind::mkError, text, caption);
}

int Information(const QString &text, const QString &caption)
{
    return Show(TMessageKind::mkInformation, text, caption);
}

int Question(const QString &text, const QString &caption)
{
    return Show(TMessageKind::mkQuestion, text, caption);
}

int QuestionCancel(const QString &text, const QString &caption)
{
    return Show(TMessageKind::mkQuestionCancel, text, caption);
}

int QuestionDefaultNo(const QString &text, const QString &caption)
{
    return Show(TMessageKind::mkQuestionDefaultNo, text, caption);
}

bool MayReplaceFile(const QString &fileName)
{
    const QFileInfo target(fileName);
    // A symbolic link that points to nothing does not exist, yet writing there still meets the
    // link, so it is asked about too.
    if (!target.exists() && !target.isSymLink())
        return true;
    return QuestionDefaultNo(QString::fromUtf16(sFileExistsOverwrite).arg(fileName)) == mrYes;
}
