/*
 * Adapts a TCustomVeEdit to the auto-correction target interface by forwarding each call to the
 * editor, with every call tolerating a null editor by doing nothing or returning a neutral value
 * (caret 1,1, empty line, read-only, no word-break character). Command handlers go through Wrap,
 * which turns the auto-correction handler's signature into the editor's hooked-command signature
 * and passes the editor itself as the sender.
 */
#include "shell/EditorAutoCorrectTarget.h"

#include "editor/CustomVeEdit.h"

namespace {

// Tells the editor's wrappers of auto-correction handlers from other handlers.
const char kWrapperTag = 0;

// Each call builds a fresh THookedCommandEvent that carries the handler's Data() and the address
// of kWrapperTag, so registration and unregistration hand the editor wrappers built the same way.
THookedCommandEvent Wrap(const TVeHookedCommandEvent &handler, QObject *sender)
{
    return THookedCommandEvent(
        handler.Data(),
        [handler, sender](TVeEditCore *, bool afterProcessing, bool &handled, TVeEditorCommand &command, QChar &aChar,
                          const TVeCommandData &, void *handlerData) {
            // The handler never sees the editor core or the command data; it gets the sender
            // captured at wrapping and a null pointer in the command-data position.
            handler(sender, afterProcessing, handled, command, aChar, nullptr, handlerData);
        },
        &kWrapperTag);
}

} // namespace

TEditorAutoCorrectTarget::TEditorAutoCorrectTarget(TCustomVeEdit *editor) : m_editor(editor) {}

TEditorAutoCorrectTarget::~TEditorAutoCorrectTarget() = default;

QObject *TEditorAutoCorrectTarget::TargetObject()
{
    return m_editor;
}

void TEditorAutoCorrectTarget::RegisterCommandHandler(const TVeHookedCommandEvent &handler, void *handlerData)
{
    if (m_editor)
        m_editor->RegisterCommandHandler(Wrap(handler, m_editor), handlerData);
}

void TEditorAutoCorrectTarget::UnregisterCommandHandler(const TVeHookedCommandEvent &handler)
{
    if (m_editor)
        m_editor->UnregisterCommandHandler(Wrap(handler, m_editor));
}

void TEditorAutoCorrectTarget::AddMouseDownHandler(const TVeMouseDownHandler &handler)
{
    if (m_editor)
        m_editor->AddMouseDownHandler(handler);
}

void TEditorAutoCorrectTarget::RemoveMouseDownHandler(const TVeMouseDownHandler &handler)
{
    if (m_editor)
        m_editor->RemoveMouseDownHandler(handler);
}

TBufferCoord TEditorAutoCorrectTarget::CaretXY() const
{
    return m_editor ? m_editor->CaretXY() : BufferCoord(1, 1);
}

void TEditorAutoCorrectTarget::SetCaretXY(TBufferCoord value)
{
    if (m_editor)
        m_editor->SetCaretXY(value);
}

QString TEditorAutoCorrectTarget::LineText(int line) const
{
    if (!m_editor || line < 1 || line > m_editor->Lines()->GetCount())
        return QString();
    return m_editor->Lines()->Get(line - 1);
}

bool TEditorAutoCorrectTarget::ReadOnly() const
{
    return !m_editor || m_editor->ReadOnly();
}

bool TEditorAutoCorrectTarget::IsWordBreakChar(QChar c) const
{
    return m_editor && m_editor->IsWordBreakChar(c);
}

void TEditorAutoCorrectTarget::BeginUpdate()
{
    if (m_editor)
        m_editor->BeginUpdate();
}

void TEditorAutoCorrectTarget::EndUpdate()
{
    if (m_editor)
        m_editor->EndUpdate();
}

void TEditorAutoCorrectTarget::SetBlockBegin(TBufferCoord value)
{
    if (m_editor)
        m_editor->SetBlockBegin(value);
}

void TEditorAutoCorrectTarget::SetBlockEnd(TBufferCoord value)
{
    if (m_editor)
        m_editor->SetBlockEnd(value);
}

void TEditorAutoCorrectTarget::SetSelTextExternal(const QString &text)
{
    if (m_editor)
        m_editor->SetSelTextExternal(text);
}
