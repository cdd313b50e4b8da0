/*
 * Holds the editor's key bindings. Each stroke maps a command to a first key and shift state and
 * an optional second key and shift state, and a collection owns the strokes in order and finds
 * them by keys or by shortcuts. Strokes keep a pointer back to their collection, which they use to
 * learn their index and to refuse a shortcut pair that another stroke already holds. ResetDefaults
 * rebuilds the collection from a fixed table of 82 bindings in table order, so lookups that return
 * the first match see earlier entries first.
 */
#include "editcore/VeEditKeyStrokes.h"

#include "platform/VeAssert.h"

namespace {

// One row of the default table: a command with a single key and shift state; the table gives no
// second key.
struct DefaultBinding {
    TVeEditorCommand command;
    TVirtualKey key;
    TShiftState shift;
};

constexpr TShiftState ssCtrlShift = ssCtrl | ssShift;

// The default key map, in its order.
constexpr DefaultBinding kDefaultKeyMap[] = {
    {ecUp, VK_UP, 0},
    {ecSelUp, VK_UP, ssShift},
    {ecScrollUp, VK_UP, ssCtrl},
    {ecDown, VK_DOWN, 0},
    {ecSelDown, VK_DOWN, ssShift},
    {ecScrollDown, VK_DOWN, ssCtrl},
    {ecLeft, VK_LEFT, 0},
    {ecSelLeft, VK_LEFT, ssShift},
    {ecWordLeft, VK_LEFT, ssCtrl},
    {ecSelWordLeft, VK_LEFT, ssCtrlShift},
    {ecRight, VK_RIGHT, 0},
    {ecSelRight, VK_RIGHT, ssShift},
    {ecWordRight, VK_RIGHT, ssCtrl},
    {ecSelWordRight, VK_RIGHT, ssCtrlShift},
    {ecPageDown, VK_NEXT, 0},
    {ecSelPageDown, VK_NEXT, ssShift},
    {ecPageBottom, VK_NEXT, ssCtrl},
    {ecSelPageBottom, VK_NEXT, ssCtrlShift},
    {ecPageUp, VK_PRIOR, 0},
    {ecSelPageUp, VK_PRIOR, ssShift},
    {ecPageTop, VK_PRIOR, ssCtrl},
    {ecSelPageTop, VK_PRIOR, ssCtrlShift},
    {ecLineStart, VK_HOME, 0},
    {ecSelLineStart, VK_HOME, ssShift},
    {ecEditorTop, VK_HOME, ssCtrl},
    {ecSelEditorTop, VK_HOME, ssCtrlShift},
    {ecLineEnd, VK_END, 0},
    {ecSelLineEnd, VK_END, ssShift},
    {ecEditorBottom, VK_END, ssCtrl},
    {ecSelEditorBottom, VK_END, ssCtrlShift},
    {ecToggleMode, VK_INSERT, 0},
    {ecCopy, VK_INSERT, ssCtrl},
    {ecCut, VK_DELETE, ssShift},
    {ecPaste, VK_INSERT, ssShift},
    {ecDeleteChar, VK_DELETE, 0},
    {ecDeleteLastChar, VK_BACK, 0},
    {ecDeleteLastChar, VK_BACK, ssShift},
    {ecDeleteLastWord, VK_BACK, ssCtrl},
    {ecUndo, VK_BACK, ssAlt},
    {ecRedo, VK_BACK, ssAlt | ssShift},
    {ecLineBreak, VK_RETURN, 0},
    {ecLineBreak, VK_RETURN, ssShift},
    {ecTab, VK_TAB, 0},
    {ecShiftTab, VK_TAB, ssShift},
    {ecContextHelp, VK_F1, 0},
    {ecSelectAll, VK_A, ssCtrl},
    {ecCopy, VK_C, ssCtrl},
    {ecPaste, VK_V, ssCtrl},
    {ecCut, VK_X, ssCtrl},
    {ecBlockIndent, VK_I, ssCtrlShift},
    {ecBlockUnindent, VK_U, ssCtrlShift},
    {ecLineBreak, VK_M, ssCtrl},
    {ecInsertLine, VK_N, ssCtrl},
    {ecDeleteWord, VK_T, ssCtrl},
    {ecDeleteLine, VK_Y, ssCtrl},
    {ecDeleteEOL, VK_Y, ssCtrlShift},
    {ecUndo, VK_Z, ssCtrl},
    {ecRedo, VK_Z, ssCtrlShift},
    {ecGotoMarker0, VK_0, ssCtrl},
    {ecGotoMarker1, VK_1, ssCtrl},
    {ecGotoMarker2, VK_2, ssCtrl},
    {ecGotoMarker3, VK_3, ssCtrl},
    {ecGotoMarker4, VK_4, ssCtrl},
    {ecGotoMarker5, VK_5, ssCtrl},
    {ecGotoMarker6, VK_6, ssCtrl},
    {ecGotoMarker7, VK_7, ssCtrl},
    {ecGotoMarker8, VK_8, ssCtrl},
    {ecGotoMarker9, VK_9, ssCtrl},
    {ecSetMarker0, VK_0, ssCtrlShift},
    {ecSetMarker1, VK_1, ssCtrlShift},
    {ecSetMarker2, VK_2, ssCtrlShift},
    {ecSetMarker3, VK_3, ssCtrlShift},
    {ecSetMarker4, VK_4, ssCtrlShift},
    {ecSetMarker5, VK_5, ssCtrlShift},
    {ecSetMarker6, VK_6, ssCtrlShift},
    {ecSetMarker7, VK_7, ssCtrlShift},
    {ecSetMarker8, VK_8, ssCtrlShift},
    {ecSetMarker9, VK_9, ssCtrlShift},
    {ecNormalSelect, VK_N, ssCtrlShift},
    {ecColumnSelect, VK_C, ssCtrlShift},
    {ecLineSelect, VK_L, ssCtrlShift},
    {ecMatchBracket, VK_B, ssCtrlShift},
};

// Guards the table's length: a row added or removed must also change this count.
static_assert(std::size(kDefaultKeyMap) == 82);

} // namespace

// TVeEditKeyStroke

void TVeEditKeyStroke::Assign(const TVeEditKeyStroke &source)
{
    // Copies the command and both key pairs but not the collection link, so a copy stays in its
    // own collection.
    m_command = source.m_command;
    m_key = source.m_key;
    m_shift = source.m_shift;
    m_key2 = source.m_key2;
    m_shift2 = source.m_shift2;
}

QString TVeEditKeyStroke::GetDisplayName() const
{
    // Reads as the command, a dash and the first shortcut; the second shortcut follows after a
    // space only when the first one is non-zero.
    QString result = EditorCommandToCodeString(m_command) + QStringLiteral(" - ") + ShortCutToText(GetShortCut());
    if (GetShortCut() != 0)
        result += u' ' + ShortCutToText(GetShortCut2());
    return result;
}

TShortCut TVeEditKeyStroke::GetShortCut() const
{
    return ShortCut(m_key, m_shift);
}

TShortCut TVeEditKeyStroke::GetShortCut2() const
{
    return ShortCut(m_key2, m_shift2);
}

void TVeEditKeyStroke::CheckDuplicate(TShortCut first, TShortCut second) const
{
    // A stroke outside any collection has nothing to clash with.
    if (!m_collection)
        return;
    for (const auto &item : m_collection->m_items) {
        // Only the full pair clashes: two strokes may share a first shortcut if their second ones
        // differ.
        if (item.get() != this && item->GetShortCut() == first && item->GetShortCut2() == second)
            throw EVeKeyError(SVeDuplicateShortCut);
    }
}

void TVeEditKeyStroke::SetShortCut(TShortCut value)
{
    // Clearing a shortcut to 0 skips the duplicate check; otherwise a clash throws before any
    // field changes.
    if (value != 0)
        CheckDuplicate(value, GetShortCut2());
    TVirtualKey key = 0;
    TShiftState shift = 0;
    ShortCutToKey(value, key, shift);
    if (key != m_key || shift != m_shift) {
        m_key = key;
        m_shift = shift;
    }
}

void TVeEditKeyStroke::SetShortCut2(TShortCut value)
{
    if (value != 0)
        CheckDuplicate(GetShortCut(), value);
    TVirtualKey key = 0;
    TShiftState shift = 0;
    ShortCutToKey(value, key, shift);
    if (key != m_key2 || shift != m_shift2) {
        m_key2 = key;
        m_shift2 = shift;
    }
}

int TVeEditKeyStroke::Index() const
{
    // Found by a linear search for this stroke's own pointer; -1 when it has no collection or is
    // not found.
    if (!m_collection)
        return -1;
    const auto &items = m_collection->m_items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

// TVeEditKeyStrokes

TVeEditKeyStroke *TVeEditKeyStrokes::Add()
{
    // The new stroke starts linked to this collection; the caller fills in its fields.
    m_items.push_back(std::unique_ptr<TVeEditKeyStroke>(new TVeEditKeyStroke(this)));
    return m_items.back().get();
}

TVeEditKeyStroke *TVeEditKeyStrokes::AddKey(TVeEditorCommand command, TVirtualKey key, TShiftState shift)
{
    TVeEditKeyStroke *item = Add();
    // Fields are set directly rather than through SetShortCut, so no duplicate check runs here.
    item->m_key = key;
    item->m_shift = shift;
    item->m_command = command;
    return item;
}

void TVeEditKeyStrokes::Assign(const TVeEditKeyStrokes &source)
{
    // Self-assignment would clear the source before copying it.
    if (&source == this)
        return;
    Clear();
    // Each source stroke is copied into a fresh stroke owned by this collection.
    for (const auto &item : source.m_items)
        Add()->Assign(*item);
}

void TVeEditKeyStrokes::Clear()
{
    m_items.clear();
}

void TVeEditKeyStrokes::Delete(int index)
{
    VE_ASSERT(index >= 0 && index < Count());
    m_items.erase(m_items.begin() + index);
}

TVeEditKeyStroke *TVeEditKeyStrokes::Items(int index) const
{
    VE_ASSERT(index >= 0 && index < Count());
    return m_items[std::size_t(index)].get();
}

int TVeEditKeyStrokes::FindKeycode(TVirtualKey key, TShiftState shift) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TVeEditKeyStroke &item = *m_items[i];
        // Matches only single-key strokes: a stroke with a second key is skipped even when its
        // first key matches.
        if (item.m_key == key && item.m_shift == shift && item.m_key2 == 0)
            return int(i);
    }
    return -1;
}

int TVeEditKeyStrokes::FindKeycode2(TVirtualKey key, TShiftState shift, TVirtualKey key2, TShiftState shift2) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TVeEditKeyStroke &item = *m_items[i];
        if (item.m_key == key && item.m_shift == shift && item.m_key2 == key2 && item.m_shift2 == shift2)
            return int(i);
    }
    return -1;
}

// Compares the encoded shortcuts rather than the raw key and shift fields.
int TVeEditKeyStrokes::FindShortcut2(TShortCut shortCut, TShortCut shortCut2) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TVeEditKeyStroke &item = *m_items[i];
        if (item.GetShortCut() == shortCut && item.GetShortCut2() == shortCut2)
            return int(i);
    }
    return -1;
}

void TVeEditKeyStrokes::ResetDefaults()
{
    // Any custom bindings are dropped first.
    Clear();
    // A command bound to several keys, such as ecLineBreak on Return, Shift+Return and Ctrl+M,
    // gets one stroke per key.
    for (const DefaultBinding &binding : kDefaultKeyMap)
        AddKey(binding.command, binding.key, binding.shift);
}
