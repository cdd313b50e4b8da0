#pragma once
// TPairedCallScope: calls one member function of an object when the scope
// opens and its counterpart when it closes, on every way out (an update of a
// list, an undo block, an editor's paint lock).

template <typename T, void (T::*Open)(), void (T::*Close)()> class TPairedCallScope
{
public:
    explicit TPairedCallScope(T &object) : m_object(object) { (m_object.*Open)(); }
    ~TPairedCallScope() { (m_object.*Close)(); }
    TPairedCallScope(const TPairedCallScope &) = delete;
    TPairedCallScope &operator=(const TPairedCallScope &) = delete;

private:
    T &m_object;
};
