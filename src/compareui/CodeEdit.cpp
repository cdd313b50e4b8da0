/*
 * A scrollable, fixed-pitch text view and editor built on QAbstractScrollArea. It paints the lines
 * in m_lines with per-line background colours, a gutter holding line numbers or a caller-painted
 * margin, the selection and the caret. It also turns Qt key, mouse, focus, drag-and-drop and
 * clipboard events into calls on the editing core: KeyDown, KeyPressWhileEditing,
 * SetCaretPtInternal, MoveSelection and SetSelection. Layout is in character cells m_charWidth
 * pixels wide, and CellsAt is the single rule for cell widths that DisplayColumn,
 * CharPtFromClientPt, LineCells and DrawCells all share. The scroll position lives in m_topOffset
 * (a line) and m_leftCol (a cell), kept in step with the scroll bars.
 */
#include "compareui/CodeEdit.h"

#include "render/TextDrawer.h"
#include "render/VeQtColor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <utility>

namespace {
// Counts decimal digits: 0 gives 1, 999 gives 3 and 1000 gives 4.
int Digits(int n)
{
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}
} // namespace

TCodeEdit::TCodeEdit(QWidget *parent) : QAbstractScrollArea(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    SetFont(font);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Any change to the lines reruns the gutter sizing, the scroll ranges and the repaint. The two
    // hooks that follow let the core request a repaint or scroll the caret into view.
    m_lines.OnChange = [this] { LinesChanged(); };
    // The horizontal range covers the widest line in cells, as painted.
    m_lines.Width = [this](const QString &s) { return LineCells(s); };
    OnInvalidate = [this] { viewport()->update(); };
    OnScrollCaretIntoView = [this] { EnsureCaretVisible(); };
    resize(200, 80);
}

TCodeEdit::~TCodeEdit() = default;

void TCodeEdit::SetColor(TColor C)
{
    if (C == m_lines.Color)
        return;
    // Lines whose background was the old default follow the new colour; lines with a colour of
    // their own keep it.
    for (int i = 0; i < m_lines.Count(); ++i)
        if (m_lines.GetLineObj(i).BackClr == m_lines.Color)
            m_lines.GetLineObj(i).BackClr = C;
    m_lines.Color = C;
    viewport()->update();
}

void TCodeEdit::SetAutoLineNum(bool Value)
{
    m_autoLineNum = Value;
    UpdateGutter();
}

void TCodeEdit::SetGutterWidth(int W)
{
    // Negative widths clamp to 0. An unchanged width returns before the scroll bars are
    // recomputed.
    W = std::max(0, W);
    if (W == m_gutterWidth)
        return;
    m_gutterWidth = W;
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::SetFont(const QFont &Font)
{
    QFont font = Font;
    font.setFixedPitch(true);
    setFont(font);
    const QFontMetrics fm(font);
    // Every character is drawn in a cell of this many whole pixels.
    m_charWidth = std::max(1, fm.horizontalAdvance(u'M'));
    // m_rawFont supplies the glyph indexes for DrawCells, and m_cells decides how many cells each
    // character takes.
    m_rawFont = QRawFont::fromFont(font);
    m_cells = std::make_unique<TheTextDrawer>(TFontStyles(), font);
    // Kept at least 1 because many pixel positions are divided by it.
    m_lineHeight = std::max(1, fm.height() + fm.leading());
    // Line widths are remeasured because the Width callback depends on m_cells, which was just
    // replaced.
    m_lines.Remeasure();
    UpdateGutter();
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::UpdateGutter()
{
    // The gutter is one cell wider than the digit count, so 1234 lines give 5 cells.
    if (m_autoLineNum)
        SetGutterWidth((Digits(m_lines.Count()) + 1) * m_charWidth);
}

void TCodeEdit::LinesChanged()
{
    UpdateGutter();
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::UpdateScrollBars()
{
    const int visible = std::max(1, (viewport()->height() - TopMargin) / m_lineHeight);
    // VisibleLines, one less than the rows that fit, is the span EnsureCaretVisible keeps the
    // caret inside.
    VisibleLines = std::max(1, visible - 1);
    // Setting ranges and values fires scrollContentsBy, and m_syncing makes that call do nothing.
    // The values are read back afterwards because setRange may have clamped them.
    m_syncing = true;
    // For example, with 100 lines and 20 rows in view the maximum is 81, so the last line can rise
    // to leave one empty row below it.
    verticalScrollBar()->setRange(0, std::max(0, m_lines.Count() - visible + 1));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setValue(m_topOffset);
    const int page = std::max(1, (viewport()->width() - m_gutterWidth) / m_charWidth);
    // The horizontal range reaches 3 cells past the widest line.
    horizontalScrollBar()->setRange(0, std::max(0, m_lines.MaxLineLen - page + 3));
    horizontalScrollBar()->setPageStep(page);
    horizontalScrollBar()->setValue(m_leftCol);
    m_syncing = false;
    m_topOffset = verticalScrollBar()->value();
    m_leftCol = horizontalScrollBar()->value();
}

void TCodeEdit::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    // An unchanged position skips the repaint and the OnScroll callback.
    if (top == m_topOffset && left == m_leftCol)
        return;
    m_topOffset = top;
    m_leftCol = left;
    viewport()->update();
    if (OnScroll)
        OnScroll(this);
}

void TCodeEdit::SetTopOffset(int Line)
{
    if (Line == m_topOffset)
        return;
    // setValue reaches scrollContentsBy, which stores m_topOffset and notifies OnScroll.
    verticalScrollBar()->setValue(Line);
}

void TCodeEdit::EnsureCaretVisible()
{
    // The caret column is converted to cells before it is compared with m_leftCol. For example,
    // with 10 visible columns, a left column of 0 and the caret at cell 15, the view scrolls to 5.
    const QPoint caret = CaretPt();
    const int column = DisplayColumn(caret.y(), caret.x());
    const int visibleCols = std::max(1, (viewport()->width() - m_gutterWidth - TextMargin) / m_charWidth - 1);
    if (column < m_leftCol)
        horizontalScrollBar()->setValue(std::max(0, column));
    else if (column > m_leftCol + visibleCols)
        horizontalScrollBar()->setValue(std::max(0, column - visibleCols));
    if (caret.y() < m_topOffset)
        verticalScrollBar()->setValue(std::max(0, caret.y()));
    else if (caret.y() > m_topOffset + VisibleLines)
        verticalScrollBar()->setValue(std::max(0, caret.y() - VisibleLines));
    viewport()->update();
}

void TCodeEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// A tab takes TabSize cells. A surrogate pair puts all its width, at least 2, on the high half and
// 0 on the low half. A lone surrogate, or any character when no cell measurer is set, takes 1.
int TCodeEdit::CellsAt(const QString &Text, int Index) const
{
    const QChar c = Text[Index];
    if (c == u'\t')
        return TabSize;
    if (c.isLowSurrogate() && Index > 0 && Text[Index - 1].isHighSurrogate())
        return 0;
    if (c.isHighSurrogate() && Index + 1 < Text.size() && Text[Index + 1].isLowSurrogate())
        return m_cells ? std::max(2, m_cells->SupplementaryCharCells(QChar::surrogateToUcs4(c, Text[Index + 1]))) : 2;
    if (c.isSurrogate() || !m_cells)
        return 1;
    // A character without width of its own still takes its cell here.
    return std::max(1, m_cells->CharCells(c.unicode()));
}

int TCodeEdit::LineCells(const QString &Text) const
{
    int cells = 0;
    for (int i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        // Printable ASCII counts one cell without calling CellsAt.
        cells += c >= 0x20 && c < 0x7F ? 1 : CellsAt(Text, i);
    }
    return cells;
}

int TCodeEdit::DisplayColumn(int Line, int Column) const
{
    // Outside the line range the column is returned unchanged.
    if (Line < 0 || Line >= m_lines.Count())
        return Column;
    const QString &s = m_lines.Get(Line);
    const int chars = std::min<int>(Column, int(s.size()));
    int cells = 0;
    for (int i = 0; i < chars; ++i)
        cells += CellsAt(s, i);
    // Columns past the end of the line count one cell each. For example, "\tab" with TabSize 4 and
    // Column 5 gives 4+1+1 = 6, plus 2, which is 8.
    return cells + (Column - chars);
}

QPoint TCodeEdit::CharPtFromClientPt(QPoint Pt) const
{
    if (m_lines.Count() == 0)
        return QPoint(0, 0);
    // A point below the last line maps to the end of the last line, and a point above the first
    // row is clamped to row 0 of the view.
    const int line = std::max(0, (Pt.y() - TopMargin) / m_lineHeight + m_topOffset);
    if (line >= m_lines.Count())
        return QPoint(int(m_lines.GetLineObj(m_lines.Count() - 1).Len), m_lines.Count() - 1);
    // Pixels from the start of the line.
    const qint64 x = qint64(Pt.x()) - m_gutterWidth - TextMargin + qint64(m_leftCol) * m_charWidth;
    const QString &s = m_lines.Get(line);
    int column = 0;
    qint64 at = 0; // the first pixel of the character at `column`
    while (column < s.size()) {
        // A low surrogate after a high one has width 0 and never stops the loop, so a click can
        // never land between the two halves. For example, with 8-pixel cells and a 4-cell tab at
        // column 0, x 5 gives column 0 and x 12 gives column 1.
        const int w = CellsAt(s, column);
        // A click in a character's first cell goes before it, in any later
        // cell of a wide one (a tab, a wide glyph) after it.
        if (w > 0 && x < at + m_charWidth)
            break;
        at += qint64(w) * m_charWidth;
        ++column;
    }
    return QPoint(column, line);
}

void TCodeEdit::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.setFont(font());
    const QRect client = viewport()->rect();
    // The gutter is tinted differently while the widget has focus.
    const QColor gutter = hasFocus() ? VeQColor(TColor(0xAAEEEE)) : VeQColor(TColor(0xD0D0D0));
    p.fillRect(QRect(m_gutterWidth, 0, client.width() - m_gutterWidth, client.height()), VeQColor(m_lines.Color));
    if (m_gutterWidth > 0) {
        p.fillRect(QRect(0, 0, m_gutterWidth, client.height()), gutter);
        p.setPen(VeQColor(TColor(0x808080)));
        p.drawLine(m_gutterWidth - 1, 0, m_gutterWidth - 1, client.height());
        p.setPen(VeQColor(TColor(0xC0C0C0)));
        p.drawLine(m_gutterWidth - 2, 0, m_gutterWidth - 2, client.height());
    }
    const QFontMetrics fm(font());
    const qint64 selMin = SelStart(), selMax = SelStart() + SelLength();
    const QColor highlight = hasFocus() ? palette().highlight().color() : VeQColor(TColor(0xC0C0C0));
    const QColor highlightText = palette().highlightedText().color();
    // One extra row and two extra columns cover the partly visible row and cells at the edges.
    const int rows = client.height() / m_lineHeight + 1;
    const int visibleCols = (client.width() - m_gutterWidth - TextMargin) / m_charWidth + 2;
    // While a selection is being dragged, the caret is drawn at the drop point.
    const QPoint caret = m_dragState == 2 ? m_dropPt : CaretPt();
    for (int i = 0; i <= rows && m_topOffset + i < m_lines.Count(); ++i) {
        const int line = m_topOffset + i;
        const TLineObj &obj = m_lines.GetLineObj(line);
        const int y = i * m_lineHeight + TopMargin;
        // The strip above the first row takes the background of the line scrolled off just above
        // it, or the default colour at the top.
        if (i == 0) {
            QColor band = VeQColor(m_lines.Color);
            if (m_topOffset > 0) {
                const TLineObj &above = m_lines.GetLineObj(m_topOffset - 1);
                band = VeQColor(above.Modified ? ModifiedLineColor : above.BackClr);
            }
            p.fillRect(QRect(m_gutterWidth, 0, client.width(), TopMargin), band);
        }
        // Automatic numbers take precedence over OnPaintLeftMargin.
        if (m_autoLineNum && m_gutterWidth > 0) {
            p.setPen(Qt::black);
            const QString number = QString::number(line + 1);
            p.drawText(m_gutterWidth - 4 - fm.horizontalAdvance(number), y + fm.ascent(), number);
        } else if (OnPaintLeftMargin && m_gutterWidth > 0) {
            p.setPen(Qt::black);
            OnPaintLeftMargin(this, p, QRect(0, y, m_gutterWidth - 3, m_lineHeight), line + 1, obj.LineNo);
        }
        const QRect row(m_gutterWidth + TextMargin, y, client.width(), m_lineHeight);
        const QColor back = VeQColor(obj.Modified ? ModifiedLineColor : obj.BackClr);
        p.fillRect(QRect(m_gutterWidth, y, client.width(), m_lineHeight), back);
        // Only the columns in view are drawn.
        const QString &text = m_lines.Get(line);
        const int xText = row.left();
        // Text is clipped to the row so that characters scrolled left never draw over the gutter.
        p.setClipRect(row);
        p.setPen(Qt::black);
        DrawCells(p, text, xText, y + fm.ascent(), m_leftCol, visibleCols);
        const qint64 offset = m_lines.Offset(line);
        // The selection touches this line if it ends after the line's start offset and starts no
        // later than offset plus Len.
        if (selMax > selMin && selMax > offset && selMin <= offset + obj.Len) {
            // The selected columns, counted from the first one in view.
            const int a = std::max(0, DisplayColumn(line, int(std::max<qint64>(0, selMin - offset))) - m_leftCol);
            const bool endsHere = selMax - offset <= obj.Len;
            // A selection that continues past this line is highlighted to the right edge of the
            // view.
            const int b = endsHere ? DisplayColumn(line, int(selMax - offset)) - m_leftCol : visibleCols + 1;
            const QRect sel(xText + a * m_charWidth, y, endsHere ? std::max(0, b - a) * m_charWidth : client.width(),
                            m_lineHeight);
            // The same text is drawn a second time in the highlight text colour, clipped to the
            // selected cells, on top of the first drawing.
            p.setClipRect(sel.intersected(row));
            p.fillRect(sel, highlight);
            p.setPen(highlightText);
            DrawCells(p, text, xText, y + fm.ascent(), m_leftCol, visibleCols);
        }
        p.setClipping(false);
        if (line == caret.y() && hasFocus() && !ReadOnly) {
            const int cx = m_gutterWidth + TextMargin + (DisplayColumn(line, caret.x()) - m_leftCol) * m_charWidth;
            // A caret scrolled left of the gutter edge is not drawn.
            if (cx >= m_gutterWidth)
                p.fillRect(QRect(cx, y + 1, 2, m_lineHeight - 2), Qt::black);
        }
    }
}

void TCodeEdit::DrawCells(QPainter &Painter, const QString &Text, int X, int Baseline, int FirstCell, int Cells) const
{
    const qsizetype n = Text.size();
    if (n == 0)
        return;
    // Glyph indexes are fetched for the whole string. If their count does not match the UTF-16
    // length, every character takes the drawText path below.
    QList<quint32> glyphs = m_rawFont.isValid() ? m_rawFont.glyphIndexesForString(Text) : QList<quint32>();
    QList<quint32> runGlyphs;
    QList<QPointF> positions;
    const qint64 lastCell = qint64(FirstCell) + Cells;
    qint64 cell = 0; // the first cell of the character at i
    // The cell counter advances by CellsAt for every character, including the skipped ones, so
    // positions stay right. The loop stops at the first character starting at or past the last
    // visible cell.
    for (qsizetype i = 0; i < n && cell < lastCell; cell += CellsAt(Text, int(i)), ++i) {
        const QChar c = Text[i];
        const int w = CellsAt(Text, int(i));
        // Spaces and tabs draw nothing because the row background is already painted. Characters
        // lying wholly left of FirstCell are skipped.
        if (c == u' ' || c == u'\t' || w == 0 || cell + w <= FirstCell)
            continue;
        // A wide character partly scrolled out gets an x left of X; for example, FirstCell 10 and
        // a character at cell 9 give X minus one cell width, and the caller's clip cuts it.
        const int x = X + int(cell - FirstCell) * m_charWidth;
        // One glyph a character: drawn in the run. Otherwise (a character the
        // font lacks, or a pair of surrogates) the character is drawn on its
        // own, with whatever font the painter falls back to, in its cells.
        if (glyphs.size() == n && glyphs[i] != 0) {
            runGlyphs.append(glyphs[i]);
            positions.append(QPointF(x, Baseline));
        } else if (c.isHighSurrogate() && i + 1 < n) {
            Painter.drawText(QPoint(x, Baseline), Text.mid(i, 2));
        } else if (!c.isSurrogate()) {
            Painter.drawText(QPoint(x, Baseline), QString(c));
        }
    }
    if (runGlyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(runGlyphs);
    run.setPositions(positions);
    // The positions already hold absolute pixels, so the run is drawn at the origin.
    Painter.drawGlyphRun(QPointF(0, 0), run);
}

void TCodeEdit::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->modifiers() & Qt::AltModifier) {
        // Alt combinations are ignored, which lets Qt pass them on to the parent.
        event->ignore();
        return;
    }
    // The keys that move the caret or delete go to the core as they are.
    static constexpr std::pair<int, TCodeEditKey> kCoreKeys[] = {
        {Qt::Key_Left, ckLeft},     {Qt::Key_Right, ckRight},       {Qt::Key_Up, ckUp},
        {Qt::Key_Down, ckDown},     {Qt::Key_Home, ckHome},         {Qt::Key_End, ckEnd},
        {Qt::Key_PageUp, ckPageUp}, {Qt::Key_PageDown, ckPageDown}, {Qt::Key_Delete, ckDelete},
    };
    for (const auto &[qtKey, key] : kCoreKeys)
        if (event->key() == qtKey) {
            KeyDown(key, shift, ctrl);
            return;
        }
    switch (event->key()) {
    case Qt::Key_Backspace:
        // Backspace, Enter and Tab reach the core as the control characters 8, 13 and 9.
        KeyPressWhileEditing(QChar(8));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        KeyPressWhileEditing(QChar(13));
        return;
    case Qt::Key_Tab:
        KeyPressWhileEditing(QChar(9));
        return;
    default:
        break;
    }
    // Only A, C, V and X are handled with Ctrl; any other Ctrl key is ignored. Ctrl+X in a
    // read-only editor only copies.
    if (ctrl) {
        switch (event->key()) {
        case Qt::Key_A:
            SelectAll();
            return;
        case Qt::Key_C:
            CopyToClipboard();
            return;
        case Qt::Key_V:
            if (!ReadOnly)
                PasteFromClipboard();
            return;
        case Qt::Key_X:
            if (ReadOnly)
                CopyToClipboard();
            else
                CutToClipboard();
            return;
        default:
            event->ignore();
            return;
        }
    }
    const QString text = event->text();
    // Typed text is fed to the core one character at a time. Text starting with a control
    // character goes to the base class.
    if (!text.isEmpty() && text[0].unicode() >= 32) {
        for (QChar c : text)
            KeyPressWhileEditing(c);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool TCodeEdit::focusNextPrevChild(bool next)
{
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TCodeEdit::mousePressEvent(QMouseEvent *event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // Only left presses to the right of the gutter move the caret. A press counts as inside the
    // selection only strictly between its ends.
    if (event->button() == Qt::LeftButton && event->position().x() >= m_gutterWidth) {
        const QPoint pt = CharPtFromClientPt(event->position().toPoint());
        const qint64 offset = CharPosFromCharPt(pt);
        // A press inside the selection picks it up to move it.
        if (SelLength() > 0 && offset > SelStart() && offset < SelStart() + SelLength()) {
            // m_dragState is 2 while the selection is being moved, 1 while a selection is being
            // dragged out, and 0 otherwise.
            m_dragState = 2;
            m_dropPt = pt;
            viewport()->setCursor(Qt::DragMoveCursor);
        } else {
            m_dragState = 1;
            // With Shift held the second argument is false, the same value mouseMoveEvent passes
            // while extending a selection.
            SetCaretPtInternal(pt, !(event->modifiers() & Qt::ShiftModifier));
        }
    }
    viewport()->update();
}

void TCodeEdit::mouseMoveEvent(QMouseEvent *event)
{
    // The drag continues only while the left button alone is held.
    if (event->buttons() != Qt::LeftButton || m_dragState == 0)
        return;
    const QPoint pt = CharPtFromClientPt(event->position().toPoint());
    if (m_dragState == 2) {
        // The selection stays; the caret shows where the text would go.
        if (pt != m_dropPt) {
            m_dropPt = pt;
            viewport()->update();
        }
        return;
    }
    SetCaretPtInternal(pt, false);
    EnsureCaretVisible();
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragState == 2) {
        // The state is cleared before the move so that painting stops showing the caret at
        // m_dropPt.
        m_dragState = 0;
        viewport()->setCursor(Qt::IBeamCursor);
        if (!MoveSelection(CharPosFromCharPt(m_dropPt)))
            SetCaretPtInternal(CaretPt(), false);
        EnsureCaretVisible();
    }
    m_dragState = 0;
}

void TCodeEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_lines.Count() == 0)
        return;
    const QPoint pt = CharPtFromClientPt(event->position().toPoint());
    const QString &s = m_lines.Get(pt.y());
    // Only ASCII letters and digits belong to a word, so in "foo_bar" a double-click on 'b'
    // selects "bar".
    const auto word = [&](int i) { return i >= 0 && i < s.size() && s[i].unicode() < 128 && s[i].isLetterOrNumber(); };
    if (!word(pt.x()))
        return;
    int a = pt.x(), b = pt.x();
    while (word(a - 1))
        --a;
    while (word(b))
        ++b;
    // The first call sets the start of the word, and the second, with false, extends the selection
    // to its end.
    SetCaretPtInternal(QPoint(a, pt.y()), true);
    SetCaretPtInternal(QPoint(b, pt.y()), false);
}

void TCodeEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    if (OnEnter)
        OnEnter(this);
}

void TCodeEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    if (OnExit)
        OnExit(this);
}

void TCodeEdit::dragEnterEvent(QDragEnterEvent *event)
{
    // A drop is offered only when OnDropFiles is set and the data carries URLs. Only the first
    // URL, and only when it is a local file, reaches the handler, which reports through accepted.
    if (OnDropFiles && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TCodeEdit::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!OnDropFiles || urls.isEmpty() || !urls.first().isLocalFile())
        return;
    bool accepted = false;
    OnDropFiles(this, urls.first().toLocalFile(), accepted);
    if (accepted)
        event->acceptProposedAction();
}

void TCodeEdit::CopyToClipboard()
{
    // Lines reach other programs with the platform's line break.
    QString text = GetSelection();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty selection leaves the clipboard untouched.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TCodeEdit::CutToClipboard()
{
    CopyToClipboard();
    DeleteSelection();
}

void TCodeEdit::PasteFromClipboard()
{
    // Pasted text replaces the current selection through SetSelection.
    SetSelection(QApplication::clipboard()->text());
}
