/*
 * Implements the completion popup that the proposal component drives with the editor's keys while
 * the editor keeps the focus. The list holds every proposal, and m_assigned maps each shown row to
 * its index in that list. Each change of the typed word either rebuilds that map from the matching
 * entries (LimitToMatchedText) or keeps every entry and moves the selection to the first match.
 * The scroll bar's value is the first row in view, and SetPosition and the scroll bar's handler
 * keep the selected row inside the rows in view. A resizable ctCode window sizes itself in whole
 * lines, both when dragged and when resized, and on hiding it reports a size the user chose.
 */
#include "insightui/CompletionProposalForm.h"

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "render/VeQtColor.h"
#include "insightui/QtFormatCanvas.h"
#include "text/VeEditStringList.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// A raised edge one pixel wide around a rectangle: light above and left, dark below and right.
void DrawRaisedEdge(QPainter &painter, const QRect &r, const QPalette &pal)
{
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // QRect's right() and bottom() are the last pixels inside the rectangle, so the dark lines
    // stay within it.
    painter.setPen(pal.color(QPalette::Shadow));
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

// The tool, frameless and no-focus flags keep the keyboard with the editor, which forwards its
// keys through KeyDown and KeyPress.
TVeBaseCompletionProposalForm::TVeBaseCompletionProposalForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CompletionProposalForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The window never becomes active: its tooltips show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    Font.setPixelSize(12);
    TitleFont.setPixelSize(11);
    TitleFont.setBold(true);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    // Scrolling drags the selection with it: with 8 lines in view and the bar moved to 10, a
    // selection at 5 becomes 10 and one at 20 becomes 17.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // Keep the selection inside the visible lines.
        if (m_position < value)
            SetPosition(value);
        else if (m_position >= value + VisibleLines())
            SetPosition(value + VisibleLines() - 1);
        update();
    });
}

void TVeBaseCompletionProposalForm::SetDisplayKind(TVeCompletionType kind)
{
    m_kind = kind;
    // Only a ctCode list scrolls; a hidden bar also takes no width in ListRect.
    m_scrollBar->setVisible(kind == ctCode);
}

int TVeBaseCompletionProposalForm::EffectiveItemHeight() const
{
    // An ItemHeight of 0 or below falls back to the font's line height.
    return ItemHeight > 0 ? ItemHeight : QFontMetrics(Font).height();
}

int TVeBaseCompletionProposalForm::TitleHeight() const
{
    // An empty title has no band; otherwise the band is the title font's height plus 4 pixels.
    return Title.isEmpty() ? 0 : QFontMetrics(TitleFont).height() + 4;
}

int TVeBaseCompletionProposalForm::FrameWidth() const
{
    if (m_kind != ctCode)
        return 0;
    return Resizeable ? kSizingFrame : 1;
}

int TVeBaseCompletionProposalForm::VisibleLines() const
{
    // The frame's top and bottom and the title band come off the height before dividing. With
    // items 16 high, a frame of 4 and no title, a height of 136 holds (136 - 8) / 16 = 8 lines. It
    // is never less than 1, and the divisor is never 0.
    return std::max(1, (height() - TitleHeight() - 2 * FrameWidth()) / std::max(1, EffectiveItemHeight()));
}

int TVeBaseCompletionProposalForm::HeightForLines(int lines) const
{
    // Inverse of VisibleLines, with fewer than one line counted as one, so 8 lines of 16 with a
    // frame of 4 give 136.
    return std::max(1, lines) * EffectiveItemHeight() + TitleHeight() + 2 * FrameWidth();
}

QRect TVeBaseCompletionProposalForm::ListRect() const
{
    const int frame = FrameWidth();
    const int bar = m_scrollBar->isHidden() ? 0 : m_scrollBar->width();
    return QRect(frame, frame + TitleHeight(), std::max(0, width() - 2 * frame - bar),
                 std::max(0, height() - 2 * frame - TitleHeight()));
}

// Every entry is shown first; SetCurrentString then filters or selects again by the word typed so
// far.
void TVeBaseCompletionProposalForm::SetItemList(const QStringList &items)
{
    m_itemList = items;
    m_assigned.resize(size_t(items.size()));
    for (int i = 0; i < items.size(); ++i)
        m_assigned[size_t(i)] = i;
    SetCurrentString(m_currentString);
    UpdateScrollBar();
}

QString TVeBaseCompletionProposalForm::CompareText(int itemIndex) const
{
    // An entry past the end of InsertList compares as an empty string, which matches only while
    // the typed word is empty.
    if (UseInsertList)
        return itemIndex < InsertList.size() ? InsertList[itemIndex] : QString();
    // Pretty text is compared without its format commands, so they take no part in the prefix
    // match.
    return UsePrettyText ? StripFormatCommands(m_itemList[itemIndex]) : m_itemList[itemIndex];
}

bool TVeBaseCompletionProposalForm::Matches(const QString &text) const
{
    return QStringView(text).startsWith(m_currentString, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TVeBaseCompletionProposalForm::ShrinkCurrentString()
{
    // With no letters left to remove, the popup is cancelled instead.
    if (m_currentString.isEmpty()) {
        if (OnCancel)
            OnCancel();
        return;
    }
    m_currentString.chop(1);
    SetCurrentString(m_currentString);
}

void TVeBaseCompletionProposalForm::SetCurrentString(const QString &value)
{
    m_currentString = value;
    // A hint or parameter box keeps the word but has no list to filter.
    if (m_kind != ctCode)
        return;
    Refilter();
}

void TVeBaseCompletionProposalForm::Refilter()
{
    // The rows and selection are reset directly: SetPosition ignores a value of 0 when the
    // position is already 0, and it ignores every value when no entry matches.
    if (LimitToMatchedText) {
        m_assigned.clear();
        for (int i = 0; i < m_itemList.size(); ++i)
            if (Matches(CompareText(i)))
                m_assigned.push_back(i);
        UpdateScrollBar();
        m_position = 0;
        m_scrollBar->setValue(0);
        update();
        if (OnEntriesChanged)
            OnEntriesChanged();
        return;
    }
    // Without the limit, every entry stays; the selection goes to the first match, or to the first
    // entry when none matches.
    int match = 0;
    for (int i = 0; i < m_itemList.size(); ++i) {
        if (Matches(CompareText(i))) {
            match = i;
            break;
        }
    }
    SetPosition(match);
}

int TVeBaseCompletionProposalForm::LogicalToPhysicalIndex(int index) const
{
    // An index outside the shown rows, or any index without the limit, is returned unchanged.
    if (LimitToMatchedText && index >= 0 && index < AssignedCount())
        return m_assigned[size_t(index)];
    return index;
}

void TVeBaseCompletionProposalForm::SetPosition(int value)
{
    // A negative value clamps to 0 unless the position is already 0. A value past the last row is
    // ignored, so an empty list keeps its position.
    if (value == m_position || (value <= 0 && m_position == 0))
        return;
    if (value >= AssignedCount())
        return;
    m_position = std::max(0, value);
    const int lines = VisibleLines();
    // Moving the scroll bar calls its handler, which then finds the selection in view. With 8
    // lines, a first row of 3 and a selection of 12, the first row becomes 5.
    if (m_position < m_scrollBar->value())
        m_scrollBar->setValue(m_position);
    else if (m_position >= m_scrollBar->value() + lines)
        m_scrollBar->setValue(m_position - lines + 1);
    update();
}

void TVeBaseCompletionProposalForm::MoveLine(int count)
{
    // A step past the end stops at the last row; a step before the start stops at row 0.
    if (count > 0)
        SetPosition(m_position + count >= AssignedCount() ? AssignedCount() - 1 : m_position + count);
    else
        SetPosition(std::max(0, m_position + count));
}

void TVeBaseCompletionProposalForm::UpdateScrollBar()
{
    const int lines = VisibleLines();
    // The range lets the last page be full: 20 entries and 8 lines give 0 to 12, and the bar is
    // disabled when all entries fit.
    m_scrollBar->setRange(0, std::max(0, AssignedCount() - lines));
    m_scrollBar->setPageStep(lines);
    m_scrollBar->setEnabled(AssignedCount() > lines);
}

bool TVeBaseCompletionProposalForm::KeyDown(TVirtualKey key, TShiftState shift)
{
    // May be null; the Right key then tests a space.
    TVeEditCore *editor = CurrentEditor;
    const bool ctrl = shift & ssCtrl;
    switch (key) {
    case VK_RETURN:
    case VK_TAB:
        // Completing by a key that is switched off leaves the key to the editor.
        if (!(key == VK_RETURN ? CompleteWithEnter : CompleteWithTab))
            return false;
        if (OnValidate)
            OnValidate(shift, QChar());
        return true;
    case VK_ESCAPE:
        if (OnCancel)
            OnCancel();
        return true;
    // The editor still moves the caret left; only the typed word loses its last letter.
    case VK_LEFT:
        // The editor moves the caret itself.
        ShrinkCurrentString();
        return false;
    case VK_RIGHT: {
        QChar c = u' ';
        if (editor) {
            const TBufferCoord caret = editor->CaretXY();
            const QString line = editor->LineText();
            // caret.Char counts from 1, so index caret.Char - 1 is the character right of the
            // caret, which the editor steps over. Past the end of the line a space is tested
            // instead.
            if (caret.Char - 1 < line.size())
                c = line[caret.Char - 1];
        }
        if (IsWordBreakChar && IsWordBreakChar(c)) {
            if (OnCancel)
                OnCancel();
        } else {
            SetCurrentString(m_currentString + c);
        }
        return false;
    }
    case VK_BACK:
        // A modified Backspace is left to the editor and the typed word stays as it is.
        if (shift & (ssShift | ssAlt | ssCtrl))
            return false;
        ShrinkCurrentString();
        return false;
    case VK_DELETE:
        return false;
    // PageUp and PageDown move by the number of lines in view.
    case VK_PRIOR:
        MoveLine(-VisibleLines());
        return true;
    case VK_NEXT:
        MoveLine(VisibleLines());
        return true;
    case VK_HOME:
        SetPosition(0);
        return true;
    case VK_END:
        // With an empty list this asks for row -1, which SetPosition ignores.
        SetPosition(AssignedCount() - 1);
        return true;
    case VK_UP:
        if (ctrl)
            SetPosition(0);
        else
            MoveLine(-1);
        return true;
    case VK_DOWN:
        if (ctrl)
            SetPosition(AssignedCount() - 1);
        else
            MoveLine(1);
        return true;
    default:
        return false;
    }
}

bool TVeBaseCompletionProposalForm::KeyPress(QChar key)
{
    // Control characters other than Backspace, Return and Escape cancel the popup. Returning true
    // still lets the editor type each of them.
    if (key.unicode() < 32) {
        if (key != u'\b' && key != u'\r' && key != u'\x1b' && OnCancel)
            OnCancel(); // the editor types it
        return true;
    }
    // A word-break character completes the entry and is passed as the end token, with a space
    // passed as no token.
    if (IsWordBreakChar && IsWordBreakChar(key)) {
        if (OnValidate)
            OnValidate(0, key == u' ' ? QChar() : key);
        return true;
    }
    SetCurrentString(m_currentString + key);
    return true;
}

int TVeBaseCompletionProposalForm::MeasureWidth(const QString &line) const
{
    // A canvas without a painter only measures, so its colour plays no part.
    TQtFormatCanvas canvas(nullptr, Font, Qt::black);
    return FormattedTextWidth(canvas, line, {}, Images);
}

int TVeBaseCompletionProposalForm::WidthForWholeEntries() const
{
    QStringList entries;
    entries.reserve(AssignedCount());
    for (int i = 0; i < AssignedCount(); ++i)
        entries.append(AssignedText(i));
    TQtFormatCanvas measure(nullptr, Font, Qt::black);
    // Columns are fitted to every entry the list offers, not only to those in view, so no entry is
    // cut at the returned width.
    const bool pretty = UsePrettyText && !Columns.empty();
    const TProposalColumns columns = pretty ? FitColumns(measure, entries, Columns, Images) : Columns;
    int widest = 0;
    for (const QString &entry : entries)
        widest = std::max(widest, UsePrettyText ? FormattedTextWidth(measure, entry, columns, Images)
                                                : measure.TextWidth(entry));
    // The text starts a margin into the list, which lies inside the frame
    // and left of the scroll bar.
    return widest + Margin + 2 * FrameWidth() + m_scrollBar->sizeHint().width() + 1;
}

TProposalColumns TVeBaseCompletionProposalForm::ColumnsInView() const
{
    if (!UsePrettyText || Columns.empty())
        return Columns;
    // The columns fit the widest text of the entries in view, but a very wide
    // one (a long union type) takes at most half the list: the names stay in
    // view and the cut text shows whole in a tooltip.
    const int first = m_scrollBar->value();
    QStringList shown;
    for (int i = 0; i < VisibleLines() && first + i < AssignedCount(); ++i)
        shown.append(AssignedText(first + i));
    TQtFormatCanvas measure(nullptr, Font, Qt::black);
    return FitColumns(measure, shown, Columns, Images, (ListRect().width() - Margin) / 2);
}

QString TVeBaseCompletionProposalForm::ToolTipAt(const QPoint &pos) const
{
    const QRect list = ListRect();
    if (m_kind != ctCode || !UsePrettyText || !list.contains(pos))
        return {};
    // The row under the pointer: the first row in view plus the pointer's distance below the list
    // top in whole items.
    const int index = m_scrollBar->value() + (pos.y() - list.top()) / std::max(1, EffectiveItemHeight());
    if (index < 0 || index >= AssignedCount())
        return {};
    const QString entry = AssignedText(index);
    TQtFormatCanvas measure(nullptr, Font, Qt::black);
    if (!FormattedTextIsCut(measure, entry, ColumnsInView(), Images))
        return {};
    // The tooltip is the entry's plain text with its runs of whitespace collapsed to single
    // spaces.
    return StripFormatCommands(entry).simplified();
}

bool TVeBaseCompletionProposalForm::event(QEvent *event)
{
    // Both branches return true, so QWidget's own tooltip handling never runs for this window.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = ToolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void TVeBaseCompletionProposalForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette pal = palette();
    const int itemHeight = EffectiveItemHeight();
    const int titleHeight = TitleHeight();
    // Images that paint need this painter while the list is drawn; the pointer is cleared at the
    // end so nothing keeps a painter from the stack.
    auto *images = const_cast<TQtFormatImages *>(dynamic_cast<const TQtFormatImages *>(Images));
    if (images)
        images->Painter = &painter;
    if (m_kind == ctCode) {
        const int frame = FrameWidth();
        const QRect list = ListRect();
        if (frame > 1) {
            // The sizing frame: a raised edge around a band of the window colour.
            painter.fillRect(rect(), pal.color(QPalette::Window));
            DrawRaisedEdge(painter, rect(), pal);
        }
        painter.fillRect(list, VeQColor(ClBackground));
        const int first = m_scrollBar->value();
        const int lines = VisibleLines();
        // Clipping to the list keeps long entries off the frame and the scroll bar.
        painter.save();
        painter.setClipRect(list);
        const TProposalColumns columns = ColumnsInView();
        for (int i = 0; i < lines && first + i < AssignedCount(); ++i) {
            const int index = first + i;
            const QRect r(list.left(), list.top() + i * itemHeight, list.width(), itemHeight);
            const bool selected = index == m_position;
            if (selected)
                painter.fillRect(r, VeQColor(ClSelect));
            const QColor text = selected ? VeQColor(ClSelectedText) : pal.color(QPalette::Text);
            TQtFormatCanvas canvas(&painter, Font, text);
            const QString entry = AssignedText(index);
            if (UsePrettyText) {
                // Centres the canvas's line height in the item's row.
                const int top = r.top() + (itemHeight - canvas.Height()) / 2;
                FormattedTextOut(canvas, QRect(r.left() + Margin, top, r.width() - Margin, itemHeight), entry, selected,
                                 columns, Images);
            } else {
                canvas.TextOut(r.left() + Margin, r.top(), entry);
            }
        }
        painter.restore();
        // A one-pixel pen draws one pixel past a rectangle's right and bottom edges, hence the
        // adjustment.
        if (frame == 1) {
            painter.setPen(pal.color(QPalette::Mid));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        if (titleHeight > 0) {
            // The title band sits inside the frame, above the list.
            const QRect band(frame, frame, width() - 2 * frame, titleHeight);
            painter.fillRect(band, VeQColor(ClTitleBackground));
            painter.setPen(pal.color(QPalette::Shadow));
            painter.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
            painter.setFont(TitleFont);
            painter.setPen(pal.color(QPalette::ButtonText));
            const int w = QFontMetrics(TitleFont).horizontalAdvance(Title);
            // A centred title never starts closer than 2 pixels to the band's left edge.
            const int x = TitleIsCentered ? std::max(2, (band.width() - w) / 2) : 2;
            painter.drawText(band.left() + x, band.top() + 1 + QFontMetrics(TitleFont).ascent(), Title);
        }
    } else {
        // A hint or parameter box draws every entry, without scrolling. In a parameter list,
        // CurrentIndex marks the current parameter.
        painter.fillRect(rect(), pal.color(QPalette::ToolTipBase));
        DrawRaisedEdge(painter, rect(), pal);
        for (int i = 0; i < AssignedCount(); ++i) {
            TQtFormatCanvas canvas(&painter, Font, pal.color(QPalette::ToolTipText));
            QString line = AssignedText(i);
            if (m_kind == ctParams)
                line = FormatParamList(line, CurrentIndex);
            const int top = Margin + 1 + i * itemHeight + (itemHeight - canvas.Height()) / 2;
            FormattedTextOut(canvas, QRect(Margin + 1, top, width() - Margin, itemHeight), line, false, {}, Images);
        }
    }
    if (images)
        images->Painter = nullptr;
}

void TVeBaseCompletionProposalForm::resizeEvent(QResizeEvent *)
{
    // A height that is not whole lines is snapped, and the new size comes back through another
    // resize event. With items 16 high and a frame of 4, a height of 140 holds 8 lines and becomes
    // 136.
    if (m_kind == ctCode && Resizeable) {
        // Whole lines only.
        const int snapped = HeightForLines(VisibleLines());
        const int minWidth = m_scrollBar->sizeHint().width() + 2 * FrameWidth();
        if (height() != snapped || width() < minWidth) {
            resize(std::max(width(), minWidth), snapped);
            return;
        }
    }
    const int frame = FrameWidth();
    const int w = m_scrollBar->sizeHint().width();
    // The bar runs down the right, inside the frame and below the title band.
    m_scrollBar->setGeometry(width() - frame - w, frame + TitleHeight(), w, height() - 2 * frame - TitleHeight());
    UpdateScrollBar();
}

Qt::Edges TVeBaseCompletionProposalForm::EdgesAt(const QPoint &p) const
{
    Qt::Edges edges;
    if (m_kind != ctCode || !Resizeable)
        return edges;
    const int frame = FrameWidth();
    // The corners reach a little further along the edges, as a grip.
    const int corner = 3 * frame;
    const bool left = p.x() < frame, right = p.x() >= width() - frame;
    const bool top = p.y() < frame, bottom = p.y() >= height() - frame;
    if (!left && !right && !top && !bottom)
        return edges;
    if (left || ((top || bottom) && p.x() < corner))
        edges |= Qt::LeftEdge;
    if (right || ((top || bottom) && p.x() >= width() - corner))
        edges |= Qt::RightEdge;
    if (top || ((left || right) && p.y() < corner))
        edges |= Qt::TopEdge;
    if (bottom || ((left || right) && p.y() >= height() - corner))
        edges |= Qt::BottomEdge;
    return edges;
}

QRect TVeBaseCompletionProposalForm::DraggedGeometry(const QPoint &globalPos) const
{
    // The geometry at press time and the pointer's travel since then give the new size.
    const QRect g = m_sizingGeometry;
    const QPoint d = globalPos - m_sizingStart;
    int w = g.width(), h = g.height();
    if (m_sizing & Qt::LeftEdge)
        w -= d.x();
    else if (m_sizing & Qt::RightEdge)
        w += d.x();
    if (m_sizing & Qt::TopEdge)
        h -= d.y();
    else if (m_sizing & Qt::BottomEdge)
        h += d.y();
    // The width never drops below the scroll bar plus the frame; the height is snapped to whole
    // lines.
    w = std::max(w, m_scrollBar->sizeHint().width() + 2 * FrameWidth());
    const int lines = std::max(1, (h - TitleHeight() - 2 * FrameWidth()) / std::max(1, EffectiveItemHeight()));
    h = HeightForLines(lines);
    // The edge opposite the dragged one stays put.
    const int x = (m_sizing & Qt::LeftEdge) ? g.right() + 1 - w : g.left();
    const int y = (m_sizing & Qt::TopEdge) ? g.bottom() + 1 - h : g.top();
    return QRect(x, y, w, h);
}

void TVeBaseCompletionProposalForm::mousePressEvent(QMouseEvent *event)
{
    if (m_kind != ctCode)
        return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_sizing = EdgesAt(p);
        // A press on the frame starts a drag and selects nothing.
        if (m_sizing) {
            m_sizingStart = event->globalPosition().toPoint();
            m_sizingGeometry = geometry();
            return;
        }
    }
    const QRect list = ListRect();
    if (!list.contains(p))
        return;
    // A press below the last entry gives a row past the end, which SetPosition ignores.
    SetPosition(m_scrollBar->value() + (p.y() - list.top()) / std::max(1, EffectiveItemHeight()));
}

void TVeBaseCompletionProposalForm::mouseMoveEvent(QMouseEvent *event)
{
    if (m_sizing) {
        setGeometry(DraggedGeometry(event->globalPosition().toPoint()));
        m_resizedByUser = true;
        return;
    }
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right corners take the falling diagonal cursor; the other two take
        // the rising one.
        const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else if (vertical) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void TVeBaseCompletionProposalForm::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_sizing && event->button() == Qt::LeftButton)
        m_sizing = {};
}

void TVeBaseCompletionProposalForm::hideEvent(QHideEvent *)
{
    m_sizing = {};
    // Only a size the user chose during this showing is reported, as a width and a number of
    // lines.
    if (m_kind == ctCode && m_resizedByUser && OnStoreSize)
        OnStoreSize(width(), VisibleLines());
    m_resizedByUser = false;
}

void TVeBaseCompletionProposalForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on the sizing frame neither selects nor completes.
    if (m_kind != ctCode || EdgesAt(event->position().toPoint()))
        return;
    mousePressEvent(event);
    if (OnValidate)
        OnValidate(0, QChar());
}

void TVeBaseCompletionProposalForm::wheelEvent(QWheelEvent *event)
{
    if (m_kind != ctCode)
        return;
    // Deltas build up to 120 per line step, so three 40-unit events from a fine-grained wheel make
    // one step. A step is the system's wheel lines, at most one page; with Ctrl it is a page.
    m_wheelRemainder += event->angleDelta().y();
    const bool page = event->modifiers() & Qt::ControlModifier;
    const int step = page ? VisibleLines() : std::min(VisibleLines(), QApplication::wheelScrollLines());
    while (std::abs(m_wheelRemainder) >= 120) {
        MoveLine(m_wheelRemainder > 0 ? -step : step);
        m_wheelRemainder += m_wheelRemainder > 0 ? -120 : 120;
    }
    event->accept();
}
