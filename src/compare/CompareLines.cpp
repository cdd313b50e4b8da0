/*
 * Keeps a pane's rows as two parallel lists, text and attributes, plus an offset table that is
 * filled only when asked. Every change calls Invalidate for the first row whose offset may have
 * moved, then Changed; Offset, EndOffset and LineOfOffset extend the table from the first stale
 * entry up to the row asked for. Changed holds OnChange back while a BeginUpdate/EndUpdate bracket
 * is open and fires it once when the outermost bracket closes. Hidden file lines travel with rows:
 * Delete hands them on and ClearRows gathers them into HiddenAfter.
 */
#include "compare/CompareLines.h"

#include <algorithm>
#include <utility>

TLines::TLines() = default;

void TLines::Invalidate(int From)
{
    // Only ever lowers the valid count, so the earliest change wins, and a negative From counts as
    // 0. Example: valid 10, Invalidate(4) gives 4, then Invalidate(7) keeps 4.
    m_valid = std::min(m_valid, std::max(0, From));
}

void TLines::Changed()
{
    // Brackets nest by counting, so only the outermost EndUpdate delivers the held-back
    // notification.
    if (m_updates > 0) {
        m_pendingChange = true;
        return;
    }
    if (OnChange)
        OnChange();
}

void TLines::BeginUpdate()
{
    ++m_updates;
}

void TLines::EndUpdate()
{
    // The m_updates > 0 test keeps an unmatched EndUpdate from driving the counter below zero.
    if (m_updates > 0 && --m_updates == 0 && m_pendingChange) {
        m_pendingChange = false;
        Changed();
    }
}

int TLines::Add(const QString &S)
{
    Insert(Count(), S);
    return Count() - 1;
}

void TLines::Insert(int Index, const QString &S)
{
    // A new row is marked modified and takes the list's colour and break; its LineNo stays 0.
    TLineObj obj;
    obj.Modified = true;
    obj.BackClr = Color;
    obj.Break = DefaultBreak;
    InsertWithObj(Index, S, obj);
}

void TLines::InsertWithObj(int Index, const QString &S, const TLineObj &Obj)
{
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count())
        throw ELinesError("TLines.Insert() - index out of bounds.");
    TLineObj obj = Obj;
    obj.Len = qint32(S.size());
    if (obj.Modified)
        m_modified = true;
    Measure(S);
    m_strings.insert(Index, S);
    m_objs.insert(m_objs.begin() + Index, obj);
    if (Index == Count() - 1 && m_valid == Index) {
        // Appending keeps every offset before it valid; the new one follows.
    }
    // The table is only resized here; entries from Index on are recomputed on the next question.
    m_offsets.resize(m_objs.size());
    Invalidate(Index);
    Changed();
}

void TLines::Put(int Index, const QString &S)
{
    TLineObj &obj = GetLineObj(Index);
    m_strings[Index] = S;
    obj.Len = qint32(S.size());
    obj.Modified = true;
    // An edited filler row is a line of its file from now on.
    obj.Filler = false;
    m_modified = true;
    Measure(S);
    // The row's own offset does not move, only those after it.
    Invalidate(Index + 1);
    Changed();
}

void TLines::Replace(int Index, const QString &S, const TLineObj &Obj)
{
    TLineObj &obj = GetLineObj(Index);
    const qint32 oldLen = obj.Len;
    // The hidden lines before a row belong to its place, not to its text.
    std::vector<qint32> hidden = std::move(obj.Hidden);
    // Assigning Obj would drop the row's hidden lines, so they are taken out first and put back
    // afterwards.
    obj = Obj;
    obj.Hidden = std::move(hidden);
    obj.Len = qint32(S.size());
    m_strings[Index] = S;
    if (obj.Modified)
        m_modified = true;
    Measure(S);
    // With the same length every later offset still holds, so the table is kept.
    if (obj.Len != oldLen)
        Invalidate(Index + 1);
    Changed();
}

void TLines::Delete(int Index)
{
    std::vector<qint32> &hidden = GetLineObj(Index).Hidden;
    if (!hidden.empty()) {
        // Hidden lines go to the front of the next row's list, or of HiddenAfter after the last
        // row, so they still come before it in file order.
        std::vector<qint32> &to = Index + 1 < Count() ? m_objs[std::size_t(Index + 1)].Hidden : HiddenAfter;
        to.insert(to.begin(), hidden.begin(), hidden.end());
    }
    m_strings.removeAt(Index);
    m_objs.erase(m_objs.begin() + Index);
    m_offsets.resize(m_objs.size());
    Invalidate(Index);
    m_modified = true;
    Changed();
}

void TLines::ClearRows()
{
    std::vector<qint32> hidden;
    for (const TLineObj &obj : m_objs)
        hidden.insert(hidden.end(), obj.Hidden.begin(), obj.Hidden.end());
    hidden.insert(hidden.end(), HiddenAfter.begin(), HiddenAfter.end());
    Clear();
    HiddenAfter = std::move(hidden);
}

void TLines::Measure(const QString &S)
{
    // Width, when set, gives on-screen columns; otherwise the character count is used.
    MaxLineLen = std::max(MaxLineLen, Width ? Width(S) : int(S.size()));
}

void TLines::Remeasure()
{
    MaxLineLen = 60;
    for (const QString &s : std::as_const(m_strings))
        Measure(s);
}

void TLines::Clear()
{
    HiddenAfter.clear();
    m_strings.clear();
    m_objs.clear();
    m_offsets.clear();
    m_valid = 0;
    MaxLineLen = 60;
    if (OnCleared)
        OnCleared();
    Changed();
}

TLineObj &TLines::GetLineObj(int Index)
{
    if (Index < 0 || Index >= Count())
        throw ELinesError("TLines.GetLineObj() - index out of bounds.");
    return m_objs[std::size_t(Index)];
}

const TLineObj &TLines::GetLineObj(int Index) const
{
    // The const overload delegates, so both share the bounds check and its exception.
    return const_cast<TLines *>(this)->GetLineObj(Index);
}

qint64 TLines::Offset(int Index) const
{
    // Each line counts its length plus 2, whatever break it really has. Example: lengths 3 and 5
    // give offsets 0, 5, 12. An Index past the end is clamped to the last line.
    if (Index <= 0 || m_objs.empty())
        return 0;
    Index = std::min(Index, Count() - 1);
    if (m_valid == 0) {
        m_offsets[0] = 0;
        m_valid = 1;
    }
    for (int i = m_valid; i <= Index; ++i)
        m_offsets[std::size_t(i)] = m_offsets[std::size_t(i - 1)] + m_objs[std::size_t(i - 1)].Len + 2;
    m_valid = std::max(m_valid, Index + 1);
    return m_offsets[std::size_t(Index)];
}

qint64 TLines::EndOffset() const
{
    if (m_objs.empty())
        return 0;
    return Offset(Count() - 1) + m_objs.back().Len + 2;
}

int TLines::LineOfOffset(qint64 Pos) const
{
    if (m_objs.empty())
        return 0;
    Offset(Count() - 1);
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), Pos);
    return std::max(0, int(it - m_offsets.begin()) - 1);
}

void TLines::SetModified(bool Value)
{
    m_modified = Value;
    // Clearing also resets every row's flag, as after a load.
    for (TLineObj &obj : m_objs)
        obj.Modified = Value;
}
