#pragma once
// The four message boxes through which expected conditions reach the user.
// The user interface installs the presenter that shows them; tests install a
// scripted one. Asking without a presenter is a programming error.

#include "settings/MessageTexts.h"

#include <QString>

#include <functional>

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// mkQuestionDefaultNo is a question whose answer Yes throws work away: No is
// the button that Enter presses. mkQuestionCancel offers Cancel beside Yes and
// No, and Cancel is the button that Enter presses: it asks whether to save or
// how, where one answer loses work and Cancel keeps it.
enum class TMessageKind { mkWarning, mkError, mkInformation, mkQuestion, mkQuestionCancel, mkQuestionDefaultNo };

inline bool IsQuestion(TMessageKind kind)
{
    return kind == TMessageKind::mkQuestion || kind == TMessageKind::mkQuestionCancel ||
           kind == TMessageKind::mkQuestionDefaultNo;
}

// A question one of whose answers loses work: no letter typed answers it.
inline bool CanLoseWork(TMessageKind kind)
{
    return kind == TMessageKind::mkQuestionCancel || kind == TMessageKind::mkQuestionDefaultNo;
}

// Shows the box and returns the button pressed (mrOk, or mrYes / mrNo for a
// question, and mrCancel too for a question that offers it); mrNone when the
// box was closed unanswered because the program is ending.
using TMessagePresenter = std::function<int(TMessageKind kind, const QString &text, const QString &caption)>;

// Installs a presenter and returns the one it replaces.
TMessagePresenter SetMessagePresenter(TMessagePresenter presenter);

int Warning(const QString &text, const QString &caption = QString::fromUtf16(kProductName));
int Error(const QString &text, const QString &caption = QString::fromUtf16(kProductName));
int Information(const QString &text, const QString &caption = QString::fromUtf16(kProductName));
// Yes and No; callers compare the result with mrYes.
int Question(const QString &text, const QString &caption = QString::fromUtf16(kProductName));
// Yes, No and Cancel, with Cancel the default; anything but mrYes or mrNo
// means Cancel. For the questions before a save ("Save changes?").
int QuestionCancel(const QString &text, const QString &caption = QString::fromUtf16(kProductName));
// The same with No as the default button.
int QuestionDefaultNo(const QString &text, const QString &caption = QString::fromUtf16(kProductName));

// Whether a file chosen to be written may replace what stands there: true
// where nothing does, else the answer to the overwrite question (No kept).
// Every dialog that picks a file to write asks through this.
bool MayReplaceFile(const QString &fileName);
