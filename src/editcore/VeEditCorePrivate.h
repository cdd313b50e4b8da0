#pragma once
// Helpers shared by the editor core's source files.

#include "editcore/VeEditCore.h"
#include "platform/PairedCallScope.h"

#include <exception>

// Holds the editor's paint lock for a scope, also when an exception passes.
class TVePaintLockScope
{
public:
    explicit TVePaintLockScope(TVeEditCore &edit) : m_edit(edit), m_unwinding(std::uncaught_exceptions())
    {
        m_edit.IncPaintLock();
    }
    ~TVePaintLockScope() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_unwinding) {
            // Already unwinding: a second exception from the status report is dropped.
            try {
                m_edit.DecPaintLock();
            } catch (...) {
            }
            return;
        }
        m_edit.DecPaintLock();
    }
    TVePaintLockScope(const TVePaintLockScope &) = delete;
    TVePaintLockScope &operator=(const TVePaintLockScope &) = delete;

private:
    TVeEditCore &m_edit;
    int m_unwinding;
};

// A view batch (TVeEditCore::BeginViewBatch) for a scope; it ends also when
// an exception passes.
class TVeViewBatchScope
{
public:
    explicit TVeViewBatchScope(TVeEditCore &edit) : m_edit(edit), m_unwinding(std::uncaught_exceptions())
    {
        m_edit.BeginViewBatch();
    }
    ~TVeViewBatchScope() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_unwinding) {
            // Already unwinding: a second exception from OnChange is dropped.
            try {
                m_edit.EndViewBatch();
            } catch (...) {
            }
            return;
        }
        m_edit.EndViewBatch();
    }
    TVeViewBatchScope(const TVeViewBatchScope &) = delete;
    TVeViewBatchScope &operator=(const TVeViewBatchScope &) = delete;

private:
    TVeEditCore &m_edit;
    int m_unwinding;
};

// Text without its trailing spaces and tabs.
QString VeTrimTrailingSpaces(const QString &text);

#include <vector>

// Splits at CR, LF and CR LF: n line breaks give n + 1 pieces.
std::vector<QStringView> VeSplitAtBreaks(QStringView text);

// Sets or clears an option for a scope and restores it afterwards, also when
// an exception passes.
class TVeOptionScope
{
public:
    TVeOptionScope(TVeEditorOptions &options, TVeEditorOption option, bool on)
        : m_options(options), m_option(option), m_saved(options & option)
    {
        m_options = on ? (m_options | option) : (m_options & ~option);
    }
    ~TVeOptionScope() { m_options = (m_options & ~m_option) | m_saved; }
    TVeOptionScope(const TVeOptionScope &) = delete;
    TVeOptionScope &operator=(const TVeOptionScope &) = delete;

private:
    TVeEditorOptions &m_options;
    TVeEditorOption m_option;
    TVeEditorOptions m_saved;
};

// An undo block of a list for a scope.
using TVeUndoBlockScope = TPairedCallScope<TVeEditUndoList, &TVeEditUndoList::BeginBlock, &TVeEditUndoList::EndBlock>;
