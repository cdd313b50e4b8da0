#pragma once
// The text pane of the compare window: shows a line list in one fixed-pitch
// font, every line on its own background, line numbers or a margin that its
// owner paints, a caret and a selection; scrolls both ways and lets the user
// select and edit. The lines, caret and editing live in TCodeEditCore; this
// widget paints them and turns events into calls on it.

#include "compare/CodeEditCore.h"

#include <QAbstractScrollArea>
#include <QRawFont>
#include <functional>
#include <memory>

class TheTextDrawer;

class TCodeEdit : public QAbstractScrollArea, public TCodeEditCore
{
public:
    explicit TCodeEdit(QWidget *parent = nullptr);
    ~TCodeEdit() override;

    TColor Color() const { return m_lines.Color; }
    void SetColor(TColor C);
    TColor ModifiedLineColor = TColor(0xE0E0E0);
    bool AutoLineNum() const { return m_autoLineNum; }
    void SetAutoLineNum(bool Value);
    int GutterWidth() const { return m_gutterWidth; }
    void SetGutterWidth(int W);
    void SetFont(const QFont &Font);

    int TopOffset() const { return m_topOffset; }
    void SetTopOffset(int Line);
    int LeftCol() const { return m_leftCol; }
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    // The caret point of a point in the view.
    QPoint CharPtFromClientPt(QPoint Pt) const;

    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    std::function<void(TCodeEdit *Sender, const QString &FileName, bool &DropAccepted)> OnDropFiles;
    // Paints the left margin of one row; Tag is the row's number in its file.
    std::function<void(TCodeEdit *Sender, QPainter &Canvas, const QRect &MarginRec, int LineNo, int Tag)>
        OnPaintLeftMargin;
    std::function<void(TCodeEdit *Sender)> OnScroll;
    std::function<void(TCodeEdit *Sender)> OnEnter;
    std::function<void(TCodeEdit *Sender)> OnExit;

    static constexpr int TextMargin = 4;
    static constexpr int TopMargin = 4;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void LinesChanged();
    void UpdateScrollBars();
    void UpdateGutter();
    void EnsureCaretVisible();
    // The cells the character at Index of Text takes: a tab TabSize, a wide
    // glyph (by the font, as in the editor) two, the second half of a
    // surrogate pair none, every other character one.
    int CellsAt(const QString &Text, int Index) const;
    // The cells a whole line takes.
    int LineCells(const QString &Text) const;
    // The display column (0-based, in cells) of a caret column of a line.
    int DisplayColumn(int Line, int Column) const;
    // Draws Text with each character in its cells of CharWidth pixels, the
    // cell FirstCell at X, the cells up to FirstCell + Cells only, so that
    // what is painted stands exactly where the caret, the selection and the
    // mouse put the columns.
    void DrawCells(QPainter &Painter, const QString &Text, int X, int Baseline, int FirstCell, int Cells) const;

    bool m_autoLineNum = true;
    int m_gutterWidth = 0;
    int m_topOffset = 0;
    int m_leftCol = 0;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    bool m_syncing = false;
    QRawFont m_rawFont;
    std::unique_ptr<TheTextDrawer> m_cells; // the cells of the characters in the font
    // 0 idle, 1 selecting with the mouse, 2 moving the selected text (the
    // caret is then drawn at the drop point).
    int m_dragState = 0;
    QPoint m_dropPt;
};
