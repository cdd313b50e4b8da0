/*
 * Drives a completion popup for one attached editor. SetEditor hooks the editor's key-down,
 * key-press and command events. The shortcut or the built-in timer leads to DoExecute, which reads
 * the word before the caret, lets OnExecute supply items and opens the form through ExecuteEx and
 * Place. The form calls back HandleOnValidate to replace the text from m_completionStart to the
 * caret or the word end, or HandleOnCancel to close. m_swallowChar links key-down to the following
 * key-press so that a key the popup used types nothing.
 */
#include "insightui/VeCompletionProposal.h"

#include "editor/CustomVeEdit.h"
#include "insightui/CompletionProposalForm.h"
#include "text/VeEditStringList.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

TVeCompletionProposal::TVeCompletionProposal(QObject *owner) : QObject(owner)
{
    // No parent: the form is its own top-level window and is deleted only in the destructor.
    m_form = new TVeBaseCompletionProposalForm(nullptr);
    m_form->OnValidate = [this](TShiftState shift, QChar endToken) { HandleOnValidate(shift, endToken); };
    m_form->OnCancel = [this] { HandleOnCancel(); };
    m_form->IsWordBreakChar = [this](QChar c) { return IsWordBreakChar(c); };
    // The next list opens at the size the user gave the last one.
    m_form->OnStoreSize = [this](int width, int lines) {
        Width = width;
        NbLinesInWindow = lines;
        WidthFromUser = true;
    };
    // Fewer letters typed, more entries: the widest of them shows whole too.
    m_form->OnEntriesChanged = [this] { FitToEntries(); };
    // Single-shot, one second after a trigger character, started through ActivateTimer.
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Not while another application is active.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            DoExecute();
        else if (m_form->isVisible())
            m_form->hide();
    });
    SetOptions(CompletionOptions({scoLimitToMatchedText, scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter}));
}

TVeCompletionProposal::~TVeCompletionProposal()
{
    // Detaching first unhooks the editor and cancels a visible popup while the form still exists.
    SetEditor(nullptr);
    delete m_form;
}

TVeEditCore *TVeCompletionProposal::Editor() const
{
    return m_editor.data();
}

void TVeCompletionProposal::SetCaseSensitive(bool value)
{
    // Each option is one bit at its enum position, kept in step with the form's flag.
    if (value)
        m_options |= TVeCompletionOptions(1u << scoCaseSensitive);
    else
        m_options &= TVeCompletionOptions(~(1u << scoCaseSensitive));
    m_form->CaseSensitive = value;
}

void TVeCompletionProposal::SetCurrentIndex(int value)
{
    m_form->CurrentIndex = value;
}

void TVeCompletionProposal::SetOptions(TVeCompletionOptions options)
{
    m_options = options;
    m_form->CaseSensitive = HasOption(scoCaseSensitive);
    m_form->LimitToMatchedText = HasOption(scoLimitToMatchedText);
    m_form->TitleIsCentered = HasOption(scoTitleIsCentered);
    m_form->UseInsertList = HasOption(scoUseInsertList);
    m_form->UsePrettyText = HasOption(scoUsePrettyText);
    m_form->CompleteWithTab = HasOption(scoCompleteWithTab);
    m_form->CompleteWithEnter = HasOption(scoCompleteWithEnter);
    // Turning the timer option off also drops a pending popup.
    if (!HasOption(scoUseBuiltInTimer))
        m_timer.stop();
}

bool TVeCompletionProposal::Resizeable() const
{
    return m_form->Resizeable;
}

void TVeCompletionProposal::SetResizeable(bool value)
{
    m_form->Resizeable = value;
}

bool TVeCompletionProposal::Visible() const
{
    return m_form->isVisible();
}

void TVeCompletionProposal::SetEditor(TCustomVeEdit *editor)
{
    if (editor == m_editor)
        return;
    if (m_editor) {
        if (m_form->isVisible())
            CancelCompletion();
        m_editor->RemoveKeyDownHandler(TVeKeyDownHandler(this, &TVeCompletionProposal::EditorKeyDown));
        m_editor->RemoveKeyPressHandler(TVeKeyPressHandler(this, &TVeCompletionProposal::EditorKeyPress));
        m_editor->UnregisterCommandHandler(THookedCommandEvent(this, &TVeCompletionProposal::HookedEditorCommand));
        // Also removes the destroyed-signal lambda connected below.
        disconnect(m_editor, nullptr, this, nullptr);
    }
    // Cleared on every switch and set again when a popup is about to open.
    m_form->CurrentEditor = nullptr;
    m_timer.stop();
    m_editor = editor;
    if (!editor)
        return;
    editor->AddKeyDownHandler(TVeKeyDownHandler(this, &TVeCompletionProposal::EditorKeyDown));
    editor->AddKeyPressHandler(TVeKeyPressHandler(this, &TVeCompletionProposal::EditorKeyPress));
    editor->RegisterCommandHandler(THookedCommandEvent(this, &TVeCompletionProposal::HookedEditorCommand), nullptr);
    connect(editor, &QObject::destroyed, this, [this] {
        // Here the editor is going away, so only the form and timer are reset; the hooks are not
        // removed.
        m_form->hide();
        m_form->CurrentEditor = nullptr;
        m_timer.stop();
    });
}

bool TVeCompletionProposal::IsWordBreakChar(QChar c) const
{
    // The editor's word-break characters count only with scoConsiderWordBreakChars; EndOfTokenChr
    // always counts.
    if (HasOption(scoConsiderWordBreakChars) && m_editor && m_editor->IsWordBreakChar(c))
        return true;
    return EndOfTokenChr.contains(c);
}

void TVeCompletionProposal::EditorKeyDown(QObject *, TVirtualKey &key, TShiftState shift)
{
    // Reset on every key-down so a flag left from an earlier key never eats a later character.
    m_swallowChar = false;
    m_completedBeforeTyping = false;
    if (!m_editor)
        return;
    // Only modifier bits are compared. Zeroing key hides it from the editor, and m_swallowChar
    // drops the character the shortcut would otherwise type.
    if (key == ShortCutKey && (shift & ssModifiers) == ShortCutShift) {
        if (DefaultType == ctCode && m_editor->ReadOnly())
            return;
        key = 0;
        m_swallowChar = true;
        m_form->CurrentEditor = m_editor;
        DoExecute();
        return;
    }
    if (!m_form->isVisible())
        return;
    // A code list takes navigation keys through the form; a hint or parameter list only reacts to
    // Escape.
    if (m_form->DisplayKind() == ctCode) {
        if (m_form->KeyDown(key, shift)) {
            key = 0;
            m_swallowChar = true;
        }
    } else if (key == VK_ESCAPE) {
        CancelCompletion();
    }
}

void TVeCompletionProposal::EditorKeyPress(QObject *, QChar &key)
{
    // Checked first: the key-down already handled this key, so its character is cleared.
    if (m_swallowChar) {
        m_swallowChar = false;
        key = QChar(0);
        return;
    }
    // CompleteBeforeTyping already passed this character to the form, so it now goes to the editor
    // unchanged.
    if (m_completedBeforeTyping) {
        m_completedBeforeTyping = false;
        return;
    }
    if (m_form->isVisible() && m_form->DisplayKind() == ctCode) {
        m_form->KeyPress(key);
        return;
    }
    // A trigger character restarts the one-second wait and any other character stops it.
    if (HasOption(scoUseBuiltInTimer)) {
        if (TriggerChars.contains(key))
            ActivateTimer();
        else
            m_timer.stop();
    }
}

bool TVeCompletionProposal::CompleteBeforeTyping(QChar key)
{
    // Only a printable word-break character typed while a code list shows completes first, such as
    // "(" after a function name.
    if (!m_form->isVisible() || m_form->DisplayKind() != ctCode || key.unicode() < 32 || !IsWordBreakChar(key))
        return false;
    m_form->KeyPress(key);
    m_completedBeforeTyping = true;
    return true;
}

void TVeCompletionProposal::HookedEditorCommand(TVeEditCore *, bool afterProcessing, bool &, TVeEditorCommand &command,
                                                QChar &aChar, const TVeCommandData &, void *)
{
    // A character that a key-press handler took away types nothing.
    if (!afterProcessing || (command == ecChar && aChar.isNull()))
        return;
    // The focus going to a completion popup and coming back from it is no
    // move of the user's: the platform activated the popup (despite its
    // flags, and perhaps only after it closed) and the editor took it back.
    bool withinPopups = false;
    // A lost focus records whether it went to a popup; the next got-focus reads that and clears
    // it.
    if (command == ecLostFocus) {
        withinPopups = m_focusInPopup = PopupHasFocus();
    } else if (command == ecGotFocus) {
        withinPopups = m_focusInPopup;
        m_focusInPopup = false;
    }
    if (!m_form->isVisible()) {
        // Focus changes are no edits: they leave a pending popup alone.
        if (command != ecGotFocus && command != ecLostFocus && !(command == ecChar && TriggerChars.contains(aChar)))
            m_timer.stop();
        return;
    }
    switch (m_form->DisplayKind()) {
    // Any command after processing closes a plain hint.
    case ctHint:
        CancelCompletion();
        break;
    case ctParams:
        if (withinPopups)
            break;
        // Focus changes and an Escape character close the parameter hint; any other command runs
        // DoExecute again so the hint follows the caret.
        if (command == ecGotFocus || command == ecLostFocus || (command == ecChar && aChar == u'\x1b'))
            CancelCompletion();
        else
            DoExecute();
        break;
    case ctCode:
        break;
    }
}

bool TVeCompletionProposal::PopupHasFocus() const
{
    // Any completion popup, not only this one's: the platform's word that it
    // activated one may come late, after that list was closed and while the
    // parameter hint shows.
    const QWindow *focus = QGuiApplication::focusWindow();
    if (!focus)
        return false;
    // The focused window counts only when it belongs to a top-level completion form.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [focus](const QWidget *window) {
        return window->windowHandle() == focus && dynamic_cast<const TVeBaseCompletionProposalForm *>(window);
    });
}

void TVeCompletionProposal::KeepEditorFocus()
{
    // Showing the popup may activate it, so the editor's window is activated again and the editor
    // takes focus back.
    if (m_editor && PopupHasFocus()) {
        m_editor->window()->activateWindow();
        m_editor->setFocus();
    }
}

void TVeCompletionProposal::ActivateCompletion()
{
    DoExecute();
}

void TVeCompletionProposal::ActivateTimer()
{
    if (!HasOption(scoUseBuiltInTimer) || !m_editor)
        return;
    m_form->CurrentEditor = m_editor;
    m_timer.start();
}

// Walks back from the caret over characters above space that are not word breaks. For "echo strl"
// with the caret at 10, i stops at 5, start becomes 6 and "strl" is returned. A caret past the
// line's end gives empty input and sets m_adjustCompletionStart so HandleOnValidate clamps the
// start.
QString TVeCompletionProposal::GetCurrentInput()
{
    const TBufferCoord caret = m_editor->CaretXY();
    const QString s = m_editor->LineText();
    int i = caret.Char - 1;
    if (i <= s.size()) {
        while (i > 0 && s[i - 1].unicode() > 32 && !IsWordBreakChar(s[i - 1]))
            --i;
        m_completionStart = i + 1;
        m_adjustCompletionStart = false;
        return s.mid(i, caret.Char - 1 - i);
    }
    m_completionStart = caret.Char;
    m_adjustCompletionStart = true;
    return {};
}

void TVeCompletionProposal::DoExecute()
{
    // A read-only editor gets no code list, though hints and parameter lists still open.
    if (!m_editor || (DefaultType == ctCode && m_editor->ReadOnly()))
        return;
    QPoint at;
    // A hint opens at the mouse; other kinds open one row below the caret.
    if (DefaultType == ctHint) {
        at = QCursor::pos();
    } else {
        const QPoint p = m_editor->RowColumnToPixels(m_editor->DisplayXY());
        at = m_editor->viewport()->mapToGlobal(p) + QPoint(0, m_editor->RowHeight());
    }
    m_form->CurrentEditor = m_editor;
    const QString input = GetCurrentInput();
    ExecuteEx(input, at.x(), at.y(), DefaultType);
}

void TVeCompletionProposal::ExecuteEx(const QString &s, int x, int y, TVeCompletionType kind)
{
    m_form->SetDisplayKind(kind);
    QString input = s;
    bool canExecute = true;
    // The handler may fill the items, narrow the input or refuse by clearing canExecute.
    if (OnExecute)
        OnExecute(kind, this, input, x, y, canExecute);
    m_canExecute = canExecute;
    // For example, with the caret at 10 and the input narrowed to "rl", the start moves to 8 when
    // the line before the caret ends with "rl".
    if (input != s && m_editor) {
        // The handler narrowed the input: the word to replace starts with it.
        const TBufferCoord caret = m_editor->CaretXY();
        if (QStringView(m_editor->LineText()).left(caret.Char - 1).endsWith(input))
            m_completionStart = caret.Char - int(input.size());
    }
    m_timer.stop();
    // With nothing to show, only a visible parameter list is hidden; other visible popups are left
    // as they are.
    if (!canExecute || m_items.isEmpty()) {
        if (m_form->isVisible() && kind == ctParams)
            m_form->hide();
        return;
    }
    m_form->InsertList = m_inserts;
    m_form->NbLinesInWindow = NbLinesInWindow;
    if (kind == ctCode) {
        // The input first, so that the new list is filtered once.
        m_form->SetCurrentString(input);
        m_form->SetItemList(m_items);
        Place(x, y);
        // Shown only when filtering by the input leaves at least one entry.
        if (m_form->AssignedCount() > 0) {
            m_form->show();
            KeepEditorFocus();
        }
    } else {
        m_form->SetItemList(m_items);
        Place(x, y);
        m_form->show();
        KeepEditorFocus();
        m_form->update();
    }
}

void TVeCompletionProposal::FitToEntries()
{
    // Refits only a visible code list whose size the user has not set.
    if (!m_form->isVisible() || m_form->DisplayKind() != ctCode || m_form->ResizedByUser())
        return;
    Place(m_placedAt.x(), m_placedAt.y());
}

void TVeCompletionProposal::Place(int x, int y)
{
    // Kept so FitToEntries can refit at the same spot.
    m_placedAt = QPoint(x, y);
    const int itemHeight = m_form->EffectiveItemHeight();
    int width = Width;
    int height = 0;
    const int margin = m_form->Margin;
    if (m_form->DisplayKind() == ctCode) {
        height = m_form->HeightForLines(NbLinesInWindow);
        if (!WidthFromUser)
            width = std::max(width, m_form->WidthForWholeEntries());
    } else {
        // Hints and parameter lists are one row per item, plus 2 for the border and a margin each
        // side.
        height = int(m_items.size()) * itemHeight + 2 + 2 * margin;
        width = 0;
        for (int i = 0; i < m_items.size(); ++i) {
            int w = 0;
            if (m_form->DisplayKind() == ctParams) {
                const QString plain = StripFormatCommands(m_items[i]);
                // The plain list is measured as formatted for each k from -1 to commas + 2,
                // keeping the widest: "a, b" has one comma, so k runs from -1 to 3.
                const int count = int(plain.count(u',')) + 3;
                for (int k = -1; k < count; ++k)
                    w = std::max(w, m_form->MeasureWidth(FormatParamList(plain, k)));
                if (OnMeasureItem)
                    OnMeasureItem(this, i, w);
            } else {
                w = m_form->MeasureWidth(m_items[i]);
            }
            width = std::max(width, w);
        }
        width += 2 * margin + 2;
    }
    // A very large area stands in when no screen is found, so no clamping takes effect.
    QRect desktop(0, 0, 1 << 20, 1 << 20);
    if (QScreen *screen = m_editor ? m_editor->screen() : QGuiApplication::primaryScreen())
        desktop = screen->availableGeometry();
    width = std::min(width, desktop.width());
    // Past the right edge, the popup shifts left with a 5-pixel gap. Past the bottom, it flips
    // above the caret's row.
    if (x + width > desktop.right())
        x = std::max(desktop.left(), desktop.right() - width - 5);
    if (y + height > desktop.bottom())
        y = std::max(desktop.top(), y - height - (m_editor ? m_editor->RowHeight() : 0) - 2);
    m_form->setGeometry(x, y, width, height);
}

void TVeCompletionProposal::HandleOnValidate(TShiftState shift, QChar endToken)
{
    TCustomVeEdit *editor = m_editor;
    if (!editor)
        return;
    // Update and undo block are paired on both exits; the catch closes them before rethrowing so
    // the editor is not left locked.
    editor->BeginUpdate();
    editor->BeginUndoBlock();
    try {
        const TBufferCoord caret = editor->CaretXY();
        if (m_adjustCompletionStart)
            m_completionStart = std::min(m_completionStart, int(editor->LineText().size()) + 1);
        const TBufferCoord start{m_completionStart, caret.Line};
        // Tab or Enter (null endToken) replaces through the end of the word; a typed end character
        // replaces only up to the caret. An end before the caret or on another line falls back to
        // the caret.
        TBufferCoord end = endToken.isNull() ? editor->WordEnd() : caret;
        if (end.Line != caret.Line || end.Char < caret.Char)
            end = caret;
        editor->SetBlockBegin(start);
        editor->SetBlockEnd(end);
        const QString selected = editor->SelText();
        QString value = selected;
        const int position = m_form->Position();
        // The position in the filtered list is mapped to the index in the full item and insert
        // lists.
        int index = m_form->LogicalToPhysicalIndex(position);
        // With an insert list, the filtered list uses the physical index and the unfiltered one
        // uses the position; without one, the visible text is used. Otherwise value stays as the
        // selection and nothing is replaced.
        if (HasOption(scoEndCharCompletion) || endToken.isNull()) {
            if (HasOption(scoUseInsertList)) {
                if (HasOption(scoLimitToMatchedText)) {
                    if (position >= 0 && position < m_form->AssignedCount() && index < m_inserts.size())
                        value = m_inserts[index];
                } else if (position >= 0 && position < m_inserts.size()) {
                    value = m_inserts[position];
                }
            } else if (position >= 0 && position < m_form->AssignedCount()) {
                value = m_form->AssignedText(position);
            }
        }
        // The list goes before the handler runs: it may open a dialog (a
        // colour for "[color]"), which the list must not cover.
        CloseWithoutCancel();
        if (OnCodeCompletion)
            OnCodeCompletion(this, value, shift, index, endToken);
        // Replaced only when different, so an unchanged word adds no edit.
        if (selected != value)
            editor->SetSelTextExternal(value);
        editor->EnsureCursorPosVisible();
        // Collapses the block to the caret so no selection is left behind.
        editor->SetBlockBegin(editor->CaretXY());
        if (OnAfterCodeCompletion)
            OnAfterCodeCompletion(this, value, shift, index, endToken);
    } catch (...) {
        editor->EndUndoBlock();
        editor->EndUpdate();
        throw;
    }
    editor->EndUndoBlock();
    editor->EndUpdate();
}

void TVeCompletionProposal::CloseWithoutCancel()
{
    m_timer.stop();
    m_form->hide();
}

void TVeCompletionProposal::HandleOnCancel()
{
    // Does nothing when neither the form nor this object has an editor.
    if (!m_form->CurrentEditor && !m_editor)
        return;
    m_timer.stop();
    m_form->hide();
    if (OnCancelled)
        OnCancelled(this);
}

void TVeCompletionProposal::CancelCompletion()
{
    HandleOnCancel();
}
