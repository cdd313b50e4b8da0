#pragma once
// The keystroke table: each item binds one command to one or two key strokes
// (virtual key and modifiers), and the collection finds the command of a
// stroke. `ResetDefaults` fills the default key map.

#include "platform/VirtualKeys.h"
#include "editcore/VeEditorCommand.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class QObject;

inline constexpr const char *SVeDuplicateShortCut = "Shortcut already exists";

// A key binding that would duplicate another one.
class EVeKeyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TVeEditKeyStrokes;

class TVeEditKeyStroke
{
public:
    TVeEditKeyStroke(const TVeEditKeyStroke &) = delete;
    TVeEditKeyStroke &operator=(const TVeEditKeyStroke &) = delete;

    // Copies command, both keys and both modifier sets.
    void Assign(const TVeEditKeyStroke &source);
    // "ecUp - Up ", "ecX - Ctrl+K Ctrl+X": the command's code string, " - ",
    // the first shortcut, and when that is set a blank and the second one.
    QString GetDisplayName() const;

    TVeEditorCommand Command() const { return m_command; }
    void SetCommand(TVeEditorCommand value) { m_command = value; }
    TVirtualKey Key() const { return m_key; }
    void SetKey(TVirtualKey value) { m_key = value; }
    TShiftState Shift() const { return m_shift; }
    void SetShift(TShiftState value) { m_shift = value; }
    TVirtualKey Key2() const { return m_key2; }
    void SetKey2(TVirtualKey value) { m_key2 = value; }
    TShiftState Shift2() const { return m_shift2; }
    void SetShift2(TShiftState value) { m_shift2 = value; }

    // The strokes in shortcut number form. Setting one that would give the
    // same pair of shortcuts as another item raises EVeKeyError and changes
    // nothing.
    TShortCut GetShortCut() const;
    void SetShortCut(TShortCut value);
    TShortCut GetShortCut2() const;
    void SetShortCut2(TShortCut value);

    TVeEditKeyStrokes *Collection() const { return m_collection; }
    int Index() const;

private:
    friend class TVeEditKeyStrokes;
    explicit TVeEditKeyStroke(TVeEditKeyStrokes *collection) : m_collection(collection) {}
    void CheckDuplicate(TShortCut first, TShortCut second) const;

    TVeEditKeyStrokes *m_collection;
    TVirtualKey m_key = 0;
    TShiftState m_shift = 0;
    TVirtualKey m_key2 = 0;
    TShiftState m_shift2 = 0;
    TVeEditorCommand m_command = ecNone;
};

class TVeEditKeyStrokes
{
public:
    // The owner is the editor or component that created the collection.
    explicit TVeEditKeyStrokes(QObject *owner = nullptr) : m_owner(owner) {}
    TVeEditKeyStrokes(const TVeEditKeyStrokes &) = delete;
    TVeEditKeyStrokes &operator=(const TVeEditKeyStrokes &) = delete;

    QObject *GetOwner() const { return m_owner; }

    // A new empty item at the end.
    TVeEditKeyStroke *Add();
    // A new item with one stroke.
    TVeEditKeyStroke *AddKey(TVeEditorCommand command, TVirtualKey key, TShiftState shift);
    // Clears and adds a copy of each item of the source, in order.
    void Assign(const TVeEditKeyStrokes &source);
    void Clear();
    void Delete(int index);

    int Count() const { return int(m_items.size()); }
    TVeEditKeyStroke *Items(int index) const;
    TVeEditKeyStroke *operator[](int index) const { return Items(index); }

    // Index of the first item whose first stroke is (key, shift) and that has no
    // second stroke; -1 when none.
    int FindKeycode(TVirtualKey key, TShiftState shift) const;
    // Index of the first item with both strokes equal; -1 when none.
    int FindKeycode2(TVirtualKey key, TShiftState shift, TVirtualKey key2, TShiftState shift2) const;
    // Index of the first item with both shortcut numbers equal; -1 when none.
    int FindShortcut2(TShortCut shortCut, TShortCut shortCut2) const;

    // Clears and adds the default key map.
    void ResetDefaults();

private:
    friend class TVeEditKeyStroke;
    QObject *m_owner;
    std::vector<std::unique_ptr<TVeEditKeyStroke>> m_items;
};
