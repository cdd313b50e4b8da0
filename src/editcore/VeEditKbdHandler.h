#pragma once
// The editor's chains of key-down, key-press and mouse-down handlers, which
// other components (auto-correction, completion popups) hook into it.
//
// Handlers run from the newest to the oldest. Key-down handlers run until one
// sets the key to 0, key-press handlers until one sets the character to
// U+0000; mouse-down handlers all run. A chain that is already running does
// not run again from inside one of its handlers.

#include "platform/ShiftState.h"
#include "platform/VirtualKeys.h"
#include "text/MethodList.h"

#include <QChar>

class QObject;

using TVeKeyDownHandler = TBoundMethod<void(QObject *sender, TVirtualKey &key, TShiftState shift)>;
using TVeKeyPressHandler = TBoundMethod<void(QObject *sender, QChar &key)>;
using TVeMouseDownHandler =
    TBoundMethod<void(QObject *sender, TMouseButton button, TShiftState shift, int x, int y)>;

class TVeEditKbdHandler
{
public:
    void AddKeyDownHandler(TVeKeyDownHandler handler) { m_keyDownChain.Add(std::move(handler)); }
    void RemoveKeyDownHandler(const TVeKeyDownHandler &handler) { m_keyDownChain.Remove(handler); }
    void AddKeyPressHandler(TVeKeyPressHandler handler) { m_keyPressChain.Add(std::move(handler)); }
    void RemoveKeyPressHandler(const TVeKeyPressHandler &handler) { m_keyPressChain.Remove(handler); }
    void AddMouseDownHandler(TVeMouseDownHandler handler) { m_mouseDownChain.Add(std::move(handler)); }
    void RemoveMouseDownHandler(const TVeMouseDownHandler &handler) { m_mouseDownChain.Remove(handler); }

    void ExecuteKeyDown(QObject *sender, TVirtualKey &key, TShiftState shift);
    void ExecuteKeyPress(QObject *sender, QChar &key);
    void ExecuteMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y);

    int KeyDownHandlerCount() const { return m_keyDownChain.Count(); }
    int KeyPressHandlerCount() const { return m_keyPressChain.Count(); }
    int MouseDownHandlerCount() const { return m_mouseDownChain.Count(); }

private:
    TMethodList<void(QObject *, TVirtualKey &, TShiftState)> m_keyDownChain;
    TMethodList<void(QObject *, QChar &)> m_keyPressChain;
    TMethodList<void(QObject *, TMouseButton, TShiftState, int, int)> m_mouseDownChain;
    bool m_inKeyDown = false;
    bool m_inKeyPress = false;
    bool m_inMouseDown = false;
};
