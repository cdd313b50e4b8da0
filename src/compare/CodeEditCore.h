#pragma once
// The headless part of a compare pane: its lines, undo list, caret and
// selection, the caret moves of the keys and the editing operations. The pane
// widget paints what it holds and turns key and mouse events into these calls.
//
// Positions are caret points (x = character index in the line, y = line
// index, both 0-based) and text offsets (TLines::Offset + column).

#include "compare/CompareLines.h"
#include "compare/CompareUndo.h"

#include <QPoint>
#include <functional>

// The keys that move the caret.
enum TCodeEditKey { ckLeft, ckRight, ckUp, ckDown, ckHome, ckEnd, ckPageUp, ckPageDown, ckDelete };

class TCodeEditCore
{
public:
    TCodeEditCore();
    virtual ~TCodeEditCore() = default;

    TLines &Lines() { return m_lines; }
    const TLines &Lines() const { return m_lines; }
    TUndo &UndoList() { return m_undo; }

    QPoint CaretPt() const { return m_caret; }
    void SetCaretPt(QPoint Pt);
    void SetCaretPtInternal(QPoint Pt, bool Collapse);
    qint64 SelAnchor() const { return m_anchor; }
    qint64 SelCaret() const { return m_selCaret; }
    qint64 SelStart() const { return std::min(m_anchor, m_selCaret); }
    qint64 SelLength() const { return std::abs(m_anchor - m_selCaret); }
    void SetSelStart(qint64 Offset);
    void SetSelLength(qint64 N);
    void SelectAll();

    QPoint CharPtFromCharPos(qint64 Offset) const;
    qint64 CharPosFromCharPt(QPoint Pt) const;

    bool ReadOnly = false;
    int TabSize = 4;
    // Rows that fit in the view (Page Up and Down).
    int VisibleLines = 20;

    // Keys: moves (Shift extends the selection, Ctrl moves by words or to the
    // text's ends) and Delete.
    void KeyDown(TCodeEditKey Key, bool Shift, bool Ctrl);
    // One typed character: 7 deletes forward, 8 is Backspace, 13 a line break.
    virtual void KeyPressWhileEditing(QChar Key);
    void DeleteSelection();
    QString GetSelection() const;
    void SetSelection(const QString &Text);
    // Moves the selected text to Offset (an offset of the text as it stands),
    // as one undo step, and leaves it selected there. Nothing happens (false)
    // when nothing is selected, the pane is read-only or Offset lies within
    // the selection, ends included.
    bool MoveSelection(qint64 Offset);
    // Replaces rows First..First+Old-1 by the given rows, as one undo step.
    void ReplaceRows(int First, int OldCount, const std::vector<TUndoRow> &Rows);

    bool Undo();
    bool Redo();
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }

    std::function<void()> OnCaretPtChange;
    std::function<void()> OnSelectionChange;
    // The view should repaint / bring the caret into view.
    std::function<void()> OnInvalidate;
    std::function<void()> OnScrollCaretIntoView;

    // Used by the undo replay.
    void SetSelectionOffsets(qint64 Anchor, qint64 Caret);
    void SetCaretDirect(QPoint Pt);
    void ReplaceRowsRaw(int First, int OldCount, const std::vector<TUndoRow> &Rows);
    void Invalidate();

protected:
    void UpdateCaret();
    void DoOnCaretPtChange();
    void DoOnSelectionChange();
    void Collapse() { m_anchor = m_selCaret; }
    void LineMove(int Line, bool Shift);
    void ColumnMove(int Column, bool Wrap, bool Shift);
    // After the caret moved by a key: clamps it, keeps its column for line
    // moves and, without Shift, collapses the selection.
    void CaretMoved(bool Shift);
    // Tells the listeners of the caret and the selection, and scrolls the
    // caret into view.
    void CaretAndSelectionChanged();
    void ScrollCaretIntoView();

    TLines m_lines;
    TUndo m_undo;
    QPoint m_caret;
    int m_caretXMemory = 0;
    qint64 m_anchor = 0;
    qint64 m_selCaret = 0;
    // The next inserted text is undone and redone with the step before it.
    bool m_linkNextInsert = false;
    QPoint m_lastCaret{-1, -1};
    qint64 m_lastAnchor = -1, m_lastSelCaret = -1;
};
