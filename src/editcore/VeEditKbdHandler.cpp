/*
 * Runs the key-down, key-press and mouse-down handler chains from newest to oldest over a snapshot
 * of each chain, skipping entries marked removed. Each chain has its own running flag, so a nested
 * call of the same chain returns at once. The flag is cleared by a scope object, also when a
 * handler throws.
 */
#include "editcore/VeEditKbdHandler.h"

namespace {

// Sets a running flag for the lifetime of a chain run, also when a handler throws.
class RunningFlag
{
public:
    explicit RunningFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

void TVeEditKbdHandler::ExecuteKeyDown(QObject *sender, TVirtualKey &key, TShiftState shift)
{
    if (m_inKeyDown)
        return;
    RunningFlag running(m_inKeyDown);
    const auto snapshot = m_keyDownChain.TakeSnapshot();
    // Stops as soon as a handler sets the key to 0, so older handlers never see a consumed key.
    for (auto it = snapshot.rbegin(); it != snapshot.rend() && key != 0; ++it)
        if (!(*it)->Removed())
            (*it)->GetMethod()(sender, key, shift);
}

void TVeEditKbdHandler::ExecuteKeyPress(QObject *sender, QChar &key)
{
    if (m_inKeyPress)
        return;
    RunningFlag running(m_inKeyPress);
    const auto snapshot = m_keyPressChain.TakeSnapshot();
    for (auto it = snapshot.rbegin(); it != snapshot.rend() && !key.isNull(); ++it)
        if (!(*it)->Removed())
            (*it)->GetMethod()(sender, key);
}

void TVeEditKbdHandler::ExecuteMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_inMouseDown)
        return;
    RunningFlag running(m_inMouseDown);
    const auto snapshot = m_mouseDownChain.TakeSnapshot();
    // Mouse-down has no stop condition: every handler not marked removed runs.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (!(*it)->Removed())
            (*it)->GetMethod()(sender, button, shift, x, y);
}
