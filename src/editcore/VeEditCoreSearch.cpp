// TVeEditCore: search and replace. The buffer walk lives in VeSearchReplace;
// the editor hands itself over as the walk's target.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditCorePrivate.h"
#include "editcore/VeSearchReplace.h"

#include <algorithm>

class TVeEditCoreSearchTarget final : public TVeSearchReplaceTarget
{
public:
    explicit TVeEditCoreSearchTarget(TVeEditCore &edit) : m_edit(edit) {}

    int LineCount() const override { return m_edit.fLines->GetCount(); }
    QString LineText(int line) const override
    {
        return line >= 1 && line <= m_edit.fLines->GetCount() ? m_edit.fLines->Get(line - 1) : QString();
    }
    bool SelAvail() const override { return m_edit.SelAvail(); }
    TBufferCoord BlockBegin() const override { return m_edit.BlockBegin(); }
    TBufferCoord BlockEnd() const override { return m_edit.BlockEnd(); }
    TVeSelectionMode ActiveSelectionMode() const override { return m_edit.ActiveSelectionMode(); }
    TBufferCoord CaretXY() const override { return m_edit.CaretXY(); }
    void SetCaretXY(TBufferCoord value) override { m_edit.SetCaretXY(value); }
    void SetBlockEnd(TBufferCoord value) override { m_edit.SelectRange(m_edit.fBlockBegin, value, m_edit.CaretXY()); }
    void SelectFound(TBufferCoord begin, TBufferCoord end, bool caretAtBegin) override
    {
        TVePaintLockScope lock(m_edit);
        // The line centred first, then the caret at the match (which may
        // scroll sideways).
        m_edit.SetCaretXYEx(false, BufferCoord(1, begin.Line));
        m_edit.EnsureCursorPosVisibleEx(true);
        m_edit.SelectRange(begin, end, caretAtBegin ? begin : end);
    }
    void SetSelTextExternal(const QString &text) override { m_edit.SetSelTextExternal(text); }
    bool HasReplaceTextHandler() const override { return bool(m_edit.OnReplaceText); }
    TVeReplaceAction DoOnReplaceText(const QString &search, const QString &replace, int line, int column) override
    {
        return m_edit.DoOnReplaceText(search, replace, line, column);
    }
    void BeginUpdate() override { m_edit.BeginUpdate(); }
    void EndUpdate() override { m_edit.EndUpdate(); }
    void BeginUndoBlock() override { m_edit.BeginUndoBlock(); }
    void EndUndoBlock() override { m_edit.EndUndoBlock(); }
    void TransientOperation(bool begins) override { m_edit.DoOnPaintTransient(begins ? ttBefore : ttAfter); }

private:
    TVeEditCore &m_edit;
};

int TVeEditCore::SearchReplace(const QString &search, const QString &replace, TVeSearchOptions options)
{
    TVeEditCoreSearchTarget target(*this);
    return VeSearchReplace(target, fSearchEngine.data(), search, replace, options);
}

TVeReplaceAction TVeEditCore::DoOnReplaceText(const QString &search, const QString &replace, int line, int column)
{
    TVeReplaceAction action = raCancel;
    if (OnReplaceText)
        OnReplaceText(this, search, replace, line, column, action);
    return action;
}

void TVeEditCore::SelectRange(const TBufferCoord &begin, const TBufferCoord &end, const TBufferCoord &caret)
{
    TVePaintLockScope lock(*this);
    if (SelAvail())
        InvalidateSelection();
    SetCaretXYEx(true, caret);
    if (fActiveSelectionMode != smNormal)
        SetActiveSelectionMode(smNormal);
    TBufferCoord b = begin, e = end;
    ClampToText(b, true);
    ClampToText(e, true);
    fBlockBegin = b;
    fBlockEnd = e;
    InvalidateLines(std::min(b.Line, e.Line), std::max(b.Line, e.Line));
    StatusChanged(scSelection);
}
