#pragma once
// The line list of a compare pane: every line with its length, its offset in
// the whole text (each line break counts 2), a modified flag, a background
// colour, its number in its file (0 for a filler row), its kind in the
// comparison and the line break it had in its file.
//
// Offsets are kept lazily: a change marks the offsets from its line on as out
// of date, and they are brought up to date on the next question. Loading or
// editing many rows in a row so costs one pass, not one per row.

#include "platform/Color.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

// What a row stands for in a shown comparison.
enum TRowKind : quint8 { rkNormal, rkAdded, rkDeleted, rkModified };

// The line break that followed a line in its file (lbNone: the last line of a
// file that does not end with one).
enum TLineBreak : quint8 { lbNone, lbLF, lbCRLF, lbCR };

struct TLineObj {
    qint32 Len = 0;
    bool Modified = false;
    TColor BackClr = clWindow;
    qint32 LineNo = 0;
    TRowKind Kind = rkNormal;
    // A row that stands opposite a line of the other file only; it is not
    // written when the pane is saved, unless it was edited.
    bool Filler = false;
    // For a filler row of added lines: the number of lines of the first file
    // before them.
    qint32 Position = 0;
    TLineBreak Break = lbCRLF;
    // Lines of the file (0-based, in file order) that stand before this row
    // but are not shown: the unchanged lines of a differences-only view.
    std::vector<qint32> Hidden;
};

class ELinesError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TLines
{
public:
    TLines();

    int Count() const { return int(m_strings.size()); }
    const QString &Get(int Index) const { return m_strings[Index]; }
    const QStringList &Strings() const { return m_strings; }

    int Add(const QString &S);
    void Insert(int Index, const QString &S);
    // Inserts a line with the given attributes (Len is taken from S).
    void InsertWithObj(int Index, const QString &S, const TLineObj &Obj);
    void Put(int Index, const QString &S);
    // Replaces a line's text and attributes at once (Len is taken from S).
    void Replace(int Index, const QString &S, const TLineObj &Obj);
    void Delete(int Index);
    void Clear();

    // Raises "TLines.GetLineObj() - index out of bounds." outside 0..Count-1.
    TLineObj &GetLineObj(int Index);
    const TLineObj &GetLineObj(int Index) const;
    // The offset of the line's first character.
    qint64 Offset(int Index) const;
    // The offset just after the last line (as if it ended with a break).
    qint64 EndOffset() const;
    // The last line whose offset is at most Offset (0 when none).
    int LineOfOffset(qint64 Offset) const;

    bool Modified() const { return m_modified; }
    void SetModified(bool Value);

    // Inside an update bracket OnChange is held back until the bracket closes.
    void BeginUpdate();
    void EndUpdate();

    // The colour a new line takes (the pane's colour).
    TColor Color = clWindow;
    // The break a new line takes.
    TLineBreak DefaultBreak = lbCRLF;
    // The widest line since the last Clear (60 after it), in the columns it
    // takes on screen as Width measures them (its characters when Width is
    // not set).
    int MaxLineLen = 60;
    std::function<int(const QString &)> Width;
    // Measures every line again (the columns of a character changed).
    void Remeasure();
    // Lines of the file not shown after the last row. A deleted row hands the
    // hidden lines before it to the row after it (or to these), so that no
    // hidden line is lost by editing the rows around it.
    std::vector<qint32> HiddenAfter;
    // Removes every row but keeps all hidden lines, in order, in HiddenAfter.
    void ClearRows();

    std::function<void()> OnChange;
    std::function<void()> OnCleared;

private:
    void Changed();
    void Invalidate(int From);
    void Measure(const QString &S);

    QStringList m_strings;
    std::vector<TLineObj> m_objs;
    mutable std::vector<qint64> m_offsets;
    mutable int m_valid = 0; // offsets 0..m_valid-1 are up to date
    bool m_modified = false;
    int m_updates = 0;
    bool m_pendingChange = false;
};
