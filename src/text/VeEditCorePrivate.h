#pragma once
// Helpers shared by the editor core's source files.

#include "text/VeEditCore.h"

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

// Text without its trailing spaces and tabs.
QString VeTrimTrailingSpaces(const QString &text);
