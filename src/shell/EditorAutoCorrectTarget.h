/*
 * Presents one editor control to the auto-correction component through the TVeAutoCorrectTarget
 * interface, covering its caret, line text, selection, update bracketing and command and
 * mouse-down hooks.
 */
#pragma once
// The editor control as the auto-correction component sees it.

#include "text/VeAutoCorrect.h"

#include <QPointer>

class TCustomVeEdit;

class TEditorAutoCorrectTarget : public TVeAutoCorrectTarget
{
public:
    explicit TEditorAutoCorrectTarget(TCustomVeEdit *editor);
    ~TEditorAutoCorrectTarget() override;

    TCustomVeEdit *Edit() const { return m_editor; }

    QObject *TargetObject() override;
    void RegisterCommandHandler(const TVeHookedCommandEvent &handler, void *handlerData) override;
    void UnregisterCommandHandler(const TVeHookedCommandEvent &handler) override;
    void AddMouseDownHandler(const TVeMouseDownHandler &handler) override;
    void RemoveMouseDownHandler(const TVeMouseDownHandler &handler) override;
    TBufferCoord CaretXY() const override;
    void SetCaretXY(TBufferCoord value) override;
    QString LineText(int line) const override;
    bool ReadOnly() const override;
    bool IsWordBreakChar(QChar c) const override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SetBlockBegin(TBufferCoord value) override;
    void SetBlockEnd(TBufferCoord value) override;
    void SetSelTextExternal(const QString &text) override;

private:
    // A QPointer reads null once the editor widget is destroyed, so Edit() can return null when
    // this target outlives its editor.
    QPointer<TCustomVeEdit> m_editor;
};
