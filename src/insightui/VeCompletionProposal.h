#pragma once
// The completion proposal component: brings the popup to an editor. It hooks
// the editor's key and command chains, opens the popup on its shortcut or,
// after a delay, on a trigger character, asks OnExecute for the entries, and
// replaces the word being typed with the chosen entry as one undoable step.
//
// The popup never takes the focus: every key stays with the editor, which
// hands it here first. The shortcut is a stored key and shift state, so the
// user can map it to another key.

#include "editcore/VeEditCore.h"
#include "insight/CodeInsight.h"
#include "platform/ShiftState.h"
#include "platform/VirtualKeys.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class TCustomVeEdit;
class TVeBaseCompletionProposalForm;

enum TVeCompletionOption : std::uint8_t {
    scoCaseSensitive,
    scoLimitToMatchedText,
    scoTitleIsCentered,
    scoUseInsertList,
    scoUsePrettyText,
    scoUseBuiltInTimer,
    scoEndCharCompletion,
    scoConsiderWordBreakChars,
    scoCompleteWithTab,
    scoCompleteWithEnter
};
using TVeCompletionOptions = std::uint16_t;
constexpr TVeCompletionOptions CompletionOptions(std::initializer_list<TVeCompletionOption> options)
{
    TVeCompletionOptions bits = 0;
    for (TVeCompletionOption o : options)
        bits |= TVeCompletionOptions(1u << o);
    return bits;
}

class TVeCompletionProposal : public QObject, public TCompletionTarget
{
public:
    using TExecuteEvent = std::function<void(TVeCompletionType kind, TVeCompletionProposal *sender,
                                             QString &currentInput, int &x, int &y, bool &canExecute)>;
    using TCodeCompletionEvent =
        std::function<void(TVeCompletionProposal *sender, QString &value, TShiftState shift, int index, QChar endToken)>;

    explicit TVeCompletionProposal(QObject *owner = nullptr);
    ~TVeCompletionProposal() override;

    // TCompletionTarget
    TVeEditCore *Editor() const override;
    QStringList &ItemList() override { return m_items; }
    QStringList &InsertList() override { return m_inserts; }
    void SetCaseSensitive(bool value) override;
    void SetCurrentIndex(int value) override;

    TCustomVeEdit *EditControl() const { return m_editor; }
    void SetEditor(TCustomVeEdit *editor);

    TVeCompletionType DefaultType = ctCode;
    TVeCompletionOptions Options() const { return m_options; }
    void SetOptions(TVeCompletionOptions options);
    bool HasOption(TVeCompletionOption o) const { return (m_options >> o) & 1u; }

    QString TriggerChars = QStringLiteral(".");
    QString EndOfTokenChr = QStringLiteral("()[]. ");
    TVirtualKey ShortCutKey = VK_SPACE;
    TShiftState ShortCutShift = ssCtrl;
    // A ctCode list opens wide enough for its entries' whole text, and at
    // least this wide; once the user has resized one, at the user's size.
    int Width = 260;
    int NbLinesInWindow = 8;
    bool WidthFromUser = false;
    // A ctCode list can be resized by its frame (the popup window holds the switch).
    bool Resizeable() const;
    void SetResizeable(bool value);
    int TimerInterval() const { return m_timer.interval(); }
    void SetTimerInterval(int ms) { m_timer.setInterval(ms); }

    TVeBaseCompletionProposalForm *Form() const { return m_form; }

    TExecuteEvent OnExecute;
    TCodeCompletionEvent OnCodeCompletion;
    TCodeCompletionEvent OnAfterCodeCompletion;
    std::function<void(TVeCompletionProposal *sender)> OnCancelled;
    // Each entry's width of a ctParams box may be changed.
    std::function<void(TVeCompletionProposal *sender, int index, int &width)> OnMeasureItem;

    void ActivateCompletion();
    void ActivateTimer();
    void DeactivateTimer() { m_timer.stop(); }
    bool TimerActive() const { return m_timer.isActive(); }
    void ExecuteEx(const QString &s, int x, int y, TVeCompletionType kind);
    void DoExecute();
    void CancelCompletion();
    // With the list open, a character that ends the word completes it before
    // it is typed: this does that at once for a handler that runs before the
    // list hears of the key (the editor's own key handler). True when it did.
    bool CompleteBeforeTyping(QChar key);
    bool IsWordBreakChar(QChar c) const;
    bool Visible() const;

private:
    void EditorKeyDown(QObject *sender, TVirtualKey &key, TShiftState shift);
    void EditorKeyPress(QObject *sender, QChar &key);
    void HookedEditorCommand(TVeEditCore *sender, bool afterProcessing, bool &handled, TVeEditorCommand &command,
                             QChar &aChar, const TVeCommandData &data, void *handlerData);
    QString GetCurrentInput();
    void HandleOnValidate(TShiftState shift, QChar endToken);
    void HandleOnCancel();
    void CloseWithoutCancel();
    void Place(int x, int y);
    // A list that shows is fitted again to the entries it offers now, from
    // the place it opened at, unless the user has sized it.
    void FitToEntries();
    // A completion popup (this one's or another's) holds the platform's focus.
    bool PopupHasFocus() const;
    void KeepEditorFocus();

    QPointer<TCustomVeEdit> m_editor;
    TVeBaseCompletionProposalForm *m_form;
    QStringList m_items, m_inserts;
    TVeCompletionOptions m_options = 0;
    QTimer m_timer;
    // The character of the key event that opened or completed the popup is
    // not typed; any later key event clears this.
    bool m_swallowChar = false;
    // The key press CompleteBeforeTyping answered: the list has had it.
    bool m_completedBeforeTyping = false;
    bool m_focusInPopup = false; // the editor lost the focus to a completion popup
    int m_completionStart = 1;
    QPoint m_placedAt; // where the list was asked to open, before the screen moved it
    bool m_adjustCompletionStart = false;
    bool m_canExecute = false;
};
