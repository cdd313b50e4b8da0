/*
 * Shows completion proposals in a popup that never takes focus. The editor keeps the keyboard and
 * forwards keys to KeyDown and KeyPress. m_itemList holds every entry, and m_assigned maps each
 * position in the list to an index in m_itemList. m_currentString is the typed prefix, and setting
 * it refilters the list. Only the ctCode kind shows a scrolling, selectable list; other kinds
 * paint every entry in a tooltip-style box. The choice ends through OnValidate or OnCancel.
 */
#include "shell/CompletionProposalForm.h"

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "render/VeQtColor.h"
#include "shell/QtFormatCanvas.h"
#include "text/VeEditStringList.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

TVeBaseCompletionProposalForm::TVeBaseCompletionProposalForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CompletionProposalForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    Font.setPixelSize(12);
    TitleFont.setPixelSize(11);
    TitleFont.setBold(true);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    // For example, with 8 visible lines and scroll value 10, position 3 becomes 10 and position 20
    // becomes 17.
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
    m_scrollBar->setVisible(kind == ctCode);
}

int TVeBaseCompletionProposalForm::EffectiveItemHeight() const
{
    // An ItemHeight of zero or less falls back to the height of the list font.
    return ItemHeight > 0 ? ItemHeight : QFontMetrics(Font).height();
}

int TVeBaseCompletionProposalForm::TitleHeight() const
{
    return Title.isEmpty() ? 0 : QFontMetrics(TitleFont).height() + 4;
}

int TVeBaseCompletionProposalForm::VisibleLines() const
{
    // The 2 pixels are the list border. For example, height 200, no title and 16-pixel items give
    // 198/16 = 12 lines. The result is never below 1.
    return std::max(1, (height() - TitleHeight() - 2) / std::max(1, EffectiveItemHeight()));
}

void TVeBaseCompletionProposalForm::SetItemList(const QStringList &items)
{
    m_itemList = items;
    // Every entry starts out assigned. SetCurrentString then refilters against the prefix that is
    // already typed.
    m_assigned.resize(size_t(items.size()));
    for (int i = 0; i < items.size(); ++i)
        m_assigned[size_t(i)] = i;
    SetCurrentString(m_currentString);
    UpdateScrollBar();
}

QString TVeBaseCompletionProposalForm::CompareText(int itemIndex) const
{
    // An index beyond InsertList gives an empty text, which matches only an empty prefix.
    if (UseInsertList)
        return itemIndex < InsertList.size() ? InsertList[itemIndex] : QString();
    return UsePrettyText ? StripFormatCommands(m_itemList[itemIndex]) : m_itemList[itemIndex];
}

bool TVeBaseCompletionProposalForm::Matches(const QString &text) const
{
    // An empty prefix matches every entry.
    return QStringView(text).startsWith(m_currentString, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TVeBaseCompletionProposalForm::ShrinkCurrentString()
{
    // Backspacing past an empty prefix closes the proposal.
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
    // Other kinds keep the typed string but do no filtering.
    if (m_kind != ctCode)
        return;
    Refilter();
}

void TVeBaseCompletionProposalForm::Refilter()
{
    // When filtering, only matches stay in the list and the selection returns to the top.
    // Otherwise every entry stays and the selection moves to the first match, or to 0 when nothing
    // matches.
    if (LimitToMatchedText) {
        m_assigned.clear();
        for (int i = 0; i < m_itemList.size(); ++i)
            if (Matches(CompareText(i)))
                m_assigned.push_back(i);
        UpdateScrollBar();
        m_position = 0;
        m_scrollBar->setValue(0);
        update();
        return;
    }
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
    if (LimitToMatchedText && index >= 0 && index < AssignedCount())
        return m_assigned[size_t(index)];
    return index;
}

void TVeBaseCompletionProposalForm::SetPosition(int value)
{
    // A negative value at position 0, or any value at or beyond AssignedCount, is ignored. An
    // empty list therefore keeps its position.
    if (value == m_position || (value <= 0 && m_position == 0))
        return;
    if (value >= AssignedCount())
        return;
    m_position = std::max(0, value);
    const int lines = VisibleLines();
    // Scrolls only as far as needed. For example, with 8 lines at scroll 0, position 9 scrolls to
    // 2.
    if (m_position < m_scrollBar->value())
        m_scrollBar->setValue(m_position);
    else if (m_position >= m_scrollBar->value() + lines)
        m_scrollBar->setValue(m_position - lines + 1);
    update();
}

void TVeBaseCompletionProposalForm::MoveLine(int count)
{
    // The move is clamped to the ends. For example, position 5 paging by 8 in 10 entries goes to
    // 9.
    if (count > 0)
        SetPosition(m_position + count >= AssignedCount() ? AssignedCount() - 1 : m_position + count);
    else
        SetPosition(std::max(0, m_position + count));
}

void TVeBaseCompletionProposalForm::UpdateScrollBar()
{
    const int lines = VisibleLines();
    // The range stops where the last page is full, so scrolling never shows blank lines below the
    // last entry.
    m_scrollBar->setRange(0, std::max(0, AssignedCount() - lines));
    m_scrollBar->setPageStep(lines);
    m_scrollBar->setEnabled(AssignedCount() > lines);
}

bool TVeBaseCompletionProposalForm::KeyDown(TVirtualKey key, TShiftState shift)
{
    TVeEditCore *editor = CurrentEditor;
    const bool ctrl = shift & ssCtrl;
    switch (key) {
    case VK_RETURN:
        // Returning false leaves the key to the editor when completing with this key is turned
        // off.
        if (!CompleteWithEnter)
            return false;
        if (OnValidate)
            OnValidate(shift, QChar());
        return true;
    case VK_TAB:
        if (!CompleteWithTab)
            return false;
        if (OnValidate)
            OnValidate(shift, QChar());
        return true;
    case VK_ESCAPE:
        if (OnCancel)
            OnCancel();
        return true;
    case VK_LEFT:
        // The editor moves the caret itself.
        ShrinkCurrentString();
        return false;
    case VK_RIGHT: {
        QChar c = u' ';
        if (editor) {
            // caret.Char counts from 1, so line[caret.Char - 1] is the character just after the
            // caret. Past the end of the line a space is used instead.
            const TBufferCoord caret = editor->CaretXY();
            const QString line = editor->LineText();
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
        // A modified Backspace goes to the editor without shortening the prefix.
        if (shift & (ssShift | ssAlt | ssCtrl))
            return false;
        ShrinkCurrentString();
        return false;
    case VK_DELETE:
        return false;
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
    // Backspace, Enter and Escape are handled in KeyDown, so only other control characters cancel
    // here.
    if (key.unicode() < 32) {
        if (key != u'\b' && key != u'\r' && key != u'\x1b' && OnCancel)
            OnCancel(); // the editor types it
        return true;
    }
    if (IsWordBreakChar && IsWordBreakChar(key)) {
        // The break character goes along so it can be typed after the completion. A space passes a
        // null character instead.
        if (OnValidate)
            OnValidate(0, key == u' ' ? QChar() : key);
        return true;
    }
    SetCurrentString(m_currentString + key);
    return true;
}

int TVeBaseCompletionProposalForm::MeasureWidth(const QString &line) const
{
    // A canvas without a painter only measures, so it draws nothing.
    TQtFormatCanvas canvas(nullptr, Font, Qt::black);
    return FormattedTextWidth(canvas, line, {}, Images);
}

void TVeBaseCompletionProposalForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette pal = palette();
    const int itemHeight = EffectiveItemHeight();
    const int titleHeight = TitleHeight();
    // The images get the painter only for this paint. It is cleared at the end so no pointer to it
    // remains afterwards.
    auto *images = const_cast<TQtFormatImages *>(dynamic_cast<const TQtFormatImages *>(Images));
    if (images)
        images->Painter = &painter;
    if (m_kind == ctCode) {
        const int listWidth = width() - (m_scrollBar->isVisible() ? m_scrollBar->width() : 0);
        painter.fillRect(QRect(0, titleHeight, listWidth, height() - titleHeight), VeQColor(ClBackground));
        const int first = m_scrollBar->value();
        const int lines = VisibleLines();
        // Drawing starts at the scroll value. For example, scroll 4 with 8 lines draws entries 4
        // to 11.
        for (int i = 0; i < lines && first + i < AssignedCount(); ++i) {
            const int index = first + i;
            const QRect r(1, titleHeight + 1 + i * itemHeight, listWidth - 2, itemHeight);
            const bool selected = index == m_position;
            if (selected)
                painter.fillRect(r, VeQColor(ClSelect));
            const QColor text = selected ? VeQColor(ClSelectedText) : pal.color(QPalette::Text);
            TQtFormatCanvas canvas(&painter, Font, text);
            const QString entry = AssignedText(index);
            if (UsePrettyText) {
                // The entry's text is centred vertically within its row.
                const int top = r.top() + (itemHeight - canvas.Height()) / 2;
                FormattedTextOut(canvas, QRect(r.left() + Margin, top, r.width() - Margin, itemHeight), entry, selected,
                                 Columns, Images);
            } else {
                canvas.TextOut(r.left() + Margin, r.top(), entry);
            }
        }
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawRect(QRect(0, titleHeight, listWidth - 1, height() - titleHeight - 1));
        // The title is painted after the list, on top of the list's border.
        if (titleHeight > 0) {
            painter.fillRect(QRect(0, 0, width(), titleHeight), VeQColor(ClTitleBackground));
            painter.setPen(pal.color(QPalette::Shadow));
            painter.drawLine(0, titleHeight - 1, width(), titleHeight - 1);
            painter.setFont(TitleFont);
            painter.setPen(pal.color(QPalette::ButtonText));
            const int w = QFontMetrics(TitleFont).horizontalAdvance(Title);
            // A centred title wider than the window is clamped to x = 2.
            const int x = TitleIsCentered ? std::max(2, (width() - w) / 2) : 2;
            painter.drawText(x, 1 + QFontMetrics(TitleFont).ascent(), Title);
        }
    } else {
        // Non-code kinds draw every assigned line without scrolling. For ctParams, FormatParamList
        // marks the parameter at CurrentIndex.
        painter.fillRect(rect(), pal.color(QPalette::ToolTipBase));
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
        painter.setPen(pal.color(QPalette::Shadow));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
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
    const int w = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - w, TitleHeight(), w, height() - TitleHeight());
    UpdateScrollBar();
}

void TVeBaseCompletionProposalForm::mousePressEvent(QMouseEvent *event)
{
    if (m_kind != ctCode)
        return;
    // The row comes from the click position below the title. SetPosition rejects a row past the
    // last entry.
    const int line = (int(event->position().y()) - TitleHeight() - 1) / std::max(1, EffectiveItemHeight());
    if (line >= 0)
        SetPosition(m_scrollBar->value() + line);
}

void TVeBaseCompletionProposalForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click first selects the row, then accepts it.
    mousePressEvent(event);
    if (m_kind == ctCode && OnValidate)
        OnValidate(0, QChar());
}

void TVeBaseCompletionProposalForm::wheelEvent(QWheelEvent *event)
{
    if (m_kind != ctCode)
        return;
    // Deltas are summed until they reach 120 units, so a wheel sending small deltas still moves.
    // For example, two deltas of 60 make one step. Ctrl scrolls a whole page at a time.
    m_wheelRemainder += event->angleDelta().y();
    const bool page = event->modifiers() & Qt::ControlModifier;
    const int step = page ? VisibleLines() : std::min(VisibleLines(), QApplication::wheelScrollLines());
    while (std::abs(m_wheelRemainder) >= 120) {
        MoveLine(m_wheelRemainder > 0 ? -step : step);
        m_wheelRemainder += m_wheelRemainder > 0 ? -120 : 120;
    }
    event->accept();
}
