// Construction, font and cell size, properties, the highlighter connection
// and the view through which the core repaints, scrolls and shows its caret.

#include "editor/CustomVeEdit.h"

#include "render/VeEditBitmaps.h"
#include "render/VeInternalImage.h"
#include "render/VeQtColor.h"
#include "editor/VeQtClipboard.h"
#include "editor/VeSearchProgress.h"
#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHighlighterAttributes.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

// Builds an editor widget on a scroll area whose viewport the editing core paints into, and
// carries out the view calls through which the core repaints areas, scrolls pixels, sets the
// scroll bars and shows a caret that the widget draws itself. The font, colour, spacing and
// highlighter setters lead to RecalcCharExtent, which measures the cell over every font style in
// use, and then to SizeOrFontChanged so the core lays out again. The caret is a rectangle that a
// timer blinks and that is repainted through the viewport. Slider actions become the core's scroll
// codes, and the bars are then reset from ComputeScrollBar. Transient drawing is recorded into a
// picture only to learn which rows need repainting.
TCustomVeEdit::TCustomVeEdit(QWidget *parent) : QAbstractScrollArea(parent), TVeEditCore(this)
{
    // Courier New at 10 points with a typewriter hint; if the font that resolves is not fixed
    // pitch, the family becomes Monospace.
    fFont = QFont(QStringLiteral("Courier New"), 10);
    fFont.setStyleHint(QFont::TypeWriter);
    fFont.setFixedPitch(true);
    if (!QFontInfo(fFont).fixedPitch())
        fFont.setFamily(QStringLiteral("Monospace"));
    // Each option object reports its changes through a lambda that captures this; the objects live
    // in unique_ptr members, so they go away with the widget.
    fGutter = std::make_unique<TVeGutter>();
    fGutter->OnChange = [this](TVeGutter *) { GutterChanged(); };
    fSelectedColor = std::make_unique<TVeSelectedColor>();
    fSelectedColor->OnChange = [this](TVeSelectedColor *) { InvalidateSelection(); };
    fBookMarkOpts = std::make_unique<TVeBookMarkOpt>();
    fBookMarkOpts->OnChange = [this](TVeBookMarkOpt *) { InvalidateGutter(); };
    fWordWrapGlyph = std::make_unique<TVeGlyph>(QStringLiteral("VeEditWrapped"), clLime);
    fWordWrapGlyph->OnChange = [this](TVeGlyph *) { InvalidateGutter(); };
    fTextDrawer = std::make_unique<TheTextDrawer>(TFontStyles{fsBold}, fFont);

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(fBorderStyle == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    // The paint event covers every viewport pixel, so Qt neither erases nor fills the background
    // first; mouse tracking delivers moves with no button pressed.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    resize(200, 150);

    // From here on the core repaints, scrolls and moves the caret through this widget's View
    // methods.
    SetView(this);
    SetClipboard(TVeQtClipboard::Instance());
    VeAttachSearchProgress(*this);
    DropFilesOptionChanged();
    fScrollTimer.setInterval(100);
    // Only set up here, not started: while it runs, every 100 ms it hands ScrollTimerHandler the
    // cursor position in viewport coordinates and the current modifier keys.
    QObject::connect(&fScrollTimer, &QTimer::timeout, this, [this] {
        const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
        ScrollTimerHandler(pos.x(), pos.y(), ShiftStateFromQt(QApplication::keyboardModifiers()));
    });
    // The core measures cells with the text drawer; the destructor hands it null again.
    SetCellMetrics(fTextDrawer.get());
    ConnectScrollBar(sbHorizontal);
    ConnectScrollBar(sbVertical);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);

    // Toggles at half the platform flash time, but no faster than every 100 ms: a 1000 ms flash
    // time gives 500 ms, and a flash time of 0 gives 100 ms.
    fCaretTimer.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    QObject::connect(&fCaretTimer, &QTimer::timeout, this, [this] {
        fCaretBlinkOn = !fCaretBlinkOn;
        InvalidateCaretRect();
    });

    // The cell is measured before the gutter, because the gutter width is computed from the cell
    // width; ClientResized then lays out for the current size.
    RecalcCharExtent();
    GutterChanged();
    SetGutterWidth(fGutter->RealGutterWidth(CellWidth()));
    ClientResized();
}

TCustomVeEdit::~TCustomVeEdit()
{
    // The destroyed connection is cut first, so a highlighter that dies during teardown cannot
    // reach this widget. The unhook passes the same owner and tag, 1, with an empty function, just
    // as SetHighlighter unhooks with a freshly built lambda.
    QObject::disconnect(fHighlighterDestroyed);
    if (TVeCustomHighlighter *h = Highlighter())
        h->UnhookAttrChangeEvent(::TNotifyEvent(this, 1, [](TVePersistent *) {}));
    // The core drops its highlighter, view and metrics references before the members they point to
    // are destroyed.
    SetEditHighlighter(nullptr);
    SetView(nullptr);
    SetCellMetrics(nullptr);
}

// ---------------------------------------------------------------- font and cell

void TCustomVeEdit::SetFont(const QFont &value)
{
    QFont font = value;
    // Only fixed pitch and the typewriter hint are requested; the font that resolves may still be
    // proportional.
    if (!QFontInfo(font).fixedPitch()) {
        // A proportional font: the same name, size and style with fixed pitch.
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    fFont = font;
    // The drawer keeps a pointer to the fFont member, so it must be given that member and not the
    // local copy.
    fTextDrawer->SetBaseFont(&fFont);
    CellMetricsChanged();
    RecalcCharExtent();
    // Only the line numbers depend on the cell width, so the gutter is re-measured only when they
    // are shown.
    if (fGutter->ShowLineNumbers())
        GutterChanged();
    SizeOrFontChanged(true);
}

void TCustomVeEdit::SetFontColor(TColor value)
{
    // An unchanged value returns early and causes no full repaint.
    if (fFontColor == value)
        return;
    fFontColor = value;
    InvalidateAll();
}

void TCustomVeEdit::SetColor(TColor value)
{
    if (fColor == value)
        return;
    fColor = value;
    InvalidateAll();
}

void TCustomVeEdit::SetBorderStyle(TBorderStyle value)
{
    if (fBorderStyle == value)
        return;
    fBorderStyle = value;
    // The viewport takes the frame's room; its resize re-measures the client.
    setFrameShape(value == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TCustomVeEdit::SetExtraLineSpacing(int value)
{
    if (fExtraLineSpacing == value)
        return;
    fExtraLineSpacing = value;
    RecalcCharExtent();
    SizeOrFontChanged(true);
}

void TCustomVeEdit::RecalcCharExtent()
{
    // A style's index adds 2 for bold and 1 for italic: a bold italic attribute marks index 3.
    bool used[4] = {false, false, false, false}; // plain, italic, bold, bold italic
    bool any = false;
    if (TVeCustomHighlighter *h = Highlighter()) {
        for (int i = 0; i < h->GetAttribCount(); ++i) {
            const TFontStyles style = h->GetAttribute(i)->Style();
            const int index = (style.Contains(fsBold) ? 2 : 0) + (style.Contains(fsItalic) ? 1 : 0);
            used[index] = true;
            any = true;
        }
    }
    // With no highlighter, or one without attributes, only the font's own style is measured.
    if (!any) {
        const int index = (fFont.bold() ? 2 : 0) + (fFont.italic() ? 1 : 0);
        used[index] = true;
    }
    // The base font is set again, since fFont may have changed since the drawer last saw it.
    fTextDrawer->SetBaseFont(&fFont);
    int rowHeight = 0;
    int cellWidth = 0;
    const TFontStyles styles[4] = {TFontStyles(), TFontStyles(fsItalic), TFontStyles(fsBold), fsBold | fsItalic};
    // Each used style is measured, and the cell takes the largest width and height: plain 8×16 and
    // bold 9×16 give a 9 px wide cell. The base style goes back to plain afterwards, and extra
    // spacing is added to the height only.
    for (int i = 0; i < 4; ++i) {
        if (!used[i])
            continue;
        fTextDrawer->SetBaseStyle(styles[i]);
        rowHeight = std::max(rowHeight, fTextDrawer->GetCharHeight());
        cellWidth = std::max(cellWidth, fTextDrawer->GetCharWidth());
    }
    fTextDrawer->SetBaseStyle(TFontStyles());
    SetCharExtent(cellWidth, rowHeight + fExtraLineSpacing);
}

void TCustomVeEdit::GutterChanged()
{
    // The digit count is sized from the current line count before the width is computed from it.
    if (fGutter->ShowLineNumbers() && fGutter->AutoSize())
        fGutter->AutoSizeDigitCount(Lines()->GetCount());
    int digitWidth = CellWidth();
    // With the gutter's own font, a digit is as wide as that font's '0' advance instead of a cell.
    if (fGutter->UseFontStyle())
        digitWidth = QFontMetrics(fGutter->Font()).horizontalAdvance(QLatin1Char('0'));
    const int width = fGutter->RealGutterWidth(digitWidth);
    // A changed width goes through SetGutterWidth; an unchanged one only repaints the gutter.
    if (width != GutterWidth())
        SetGutterWidth(width);
    else
        InvalidateGutter();
}

void TCustomVeEdit::DropFilesOptionChanged()
{
    // Text dragged from an editor is always looked at; files only with
    // eoDropFiles (the drag events check).
    setAcceptDrops(true);
    // Drag and drop events arrive at the viewport child, so it has to accept drops as well.
    viewport()->setAcceptDrops(true);
}

// ---------------------------------------------------------------- highlighter

void TCustomVeEdit::SetHighlighter(TVeCustomHighlighter *value)
{
    TVeCustomHighlighter *old = Highlighter();
    if (old == value)
        return;
    // An attribute's change (a colour, a style) only repaints. Any other
    // (the highlighter's word lists or dialect, a scheme of the multi-language
    // highlighter) may change every line's range: those are rescanned.
    const ::TNotifyEvent hook(this, 1, [this](TVePersistent *sender) {
        HighlighterAttrChanged(dynamic_cast<TVeHighlighterAttributes *>(sender) == nullptr);
    });
    if (old) {
        // The old highlighter is unhooked with a hook built anew, with the same owner and tag as
        // the one it was hooked with.
        old->UnhookAttrChangeEvent(hook);
        QObject::disconnect(fHighlighterDestroyed);
    }
    fCustomHighlighter = value;
    if (value) {
        value->HookAttrChangeEvent(hook);
        // The connection's context is this, so Qt drops it if the widget dies first; if the
        // highlighter dies first, both references are cleared.
        fHighlighterDestroyed = QObject::connect(value, &QObject::destroyed, this, [this] {
            // The shared highlighter is gone: drop the reference.
            fCustomHighlighter = nullptr;
            SetEditHighlighter(nullptr);
        });
    }
    SetEditHighlighter(value);
}

void TCustomVeEdit::HighlighterAttrChanged(bool fromHighlighter)
{
    // The cell is measured again first, since a changed attribute style can change its size; the
    // core reacts next, and the layout follows.
    RecalcCharExtent();
    TVeEditCore::HighlighterAttrChanged(fromHighlighter);
    SizeOrFontChanged(true);
}

// ---------------------------------------------------------------- focus

void TCustomVeEdit::SetFocus()
{
    // The last focus control gets focus if it is a widget; with an empty list, or a control that
    // is not a widget, the editor takes focus itself.
    const std::vector<QObject *> controls = FocusControls();
    if (!controls.empty()) {
        if (auto *widget = qobject_cast<QWidget *>(controls.back())) {
            widget->setFocus();
            return;
        }
    }
    setFocus();
}

bool TCustomVeEdit::ViewFocused() const
{
    // True when the editor or any of its focus control widgets has focus.
    if (hasFocus())
        return true;
    for (QObject *control : FocusControls())
        if (auto *widget = qobject_cast<QWidget *>(control); widget && widget->hasFocus())
            return true;
    return false;
}

// ---------------------------------------------------------------- the view

void TCustomVeEdit::ViewInvalidateRect(const QRect &rect) { viewport()->update(rect); }

void TCustomVeEdit::ViewScroll(int dx, int dy, const QRect &area)
{
    // The caret's pixels move with the text; both places are repainted.
    InvalidateCaretRect();
    // fCaretRect stays where it was; the pixels copied by the scroll are repainted at its
    // translated place.
    viewport()->scroll(dx, dy, area);
    if (fCaretCreated)
        viewport()->update(fCaretRect.translated(dx, dy));
}

// Paints at once, unlike ViewInvalidateRect, which queues an update.
void TCustomVeEdit::ViewUpdate() { viewport()->repaint(); }

void TCustomVeEdit::ViewSetScrollBar(TScrollBarKind kind, const TVeScrollBarInfo &info)
{
    QScrollBar *bar = kind == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    // Set while the bars are changed here; the actionTriggered handler ignores actions while it is
    // set.
    fUpdatingScrollBars = true;
    const Qt::ScrollBarPolicy policy = info.Visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (kind == sbHorizontal)
        setHorizontalScrollBarPolicy(policy);
    else
        setVerticalScrollBarPolicy(policy);
    const int page = std::max(0, info.Page);
    // Qt's range leaves out the page: with Min 1, Max 100 and Page 20 the top is 81, so the thumb
    // then covers 81–100. A page of 0 counts as 1 here, and the top never falls below Min.
    const int top = std::max(info.Min, info.Max - std::max(page, 1) + 1);
    bar->setRange(info.Min, top);
    bar->setPageStep(std::max(1, page));
    bar->setValue(std::clamp(info.Pos, info.Min, top));
    // A text shorter than a page gets an empty range and a disabled bar: Min 1, Max 10 and Page 20
    // give a top of max(1, −9) = 1.
    bar->setEnabled(!(info.DisableLow && info.DisableHigh) && top > info.Min);
    fUpdatingScrollBars = false;
}

void TCustomVeEdit::ConnectScrollBar(TScrollBarKind kind)
{
    QScrollBar *bar = kind == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    // When actionTriggered fires, sliderPosition already holds the position the action leads to,
    // and that is the position passed on.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, kind](int action) {
        if (fUpdatingScrollBars)
            return;
        // The bar's actions as the editor's scroll codes; others do nothing.
        static constexpr std::pair<int, TVeScrollCode> kCodes[] = {
            {QAbstractSlider::SliderSingleStepAdd, scLineDown}, {QAbstractSlider::SliderSingleStepSub, scLineUp},
            {QAbstractSlider::SliderPageStepAdd, scPageDown},   {QAbstractSlider::SliderPageStepSub, scPageUp},
            {QAbstractSlider::SliderToMinimum, scTop},          {QAbstractSlider::SliderToMaximum, scBottom},
            {QAbstractSlider::SliderMove, scThumbTrack},
        };
        const auto found = std::find_if(std::begin(kCodes), std::end(kCodes),
                                        [action](const auto &entry) { return entry.first == action; });
        if (found == std::end(kCodes))
            return;
        HandleScroll(kind, found->second, bar->sliderPosition());
        // The bar shows what the editor made of the action.
        const TVeScrollBarInfo info = ComputeScrollBar(kind);
        bar->setSliderPosition(std::clamp(info.Pos, bar->minimum(), bar->maximum()));
    });
    // On release the core gets the final thumb position and then scEndScroll, both at the release
    // position.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, kind] {
        HandleScroll(kind, scThumbPosition, bar->sliderPosition());
        HandleScroll(kind, scEndScroll, bar->sliderPosition());
    });
}

void TCustomVeEdit::InvalidateCaretRect()
{
    // Nothing to repaint before the caret exists or while its rectangle is empty.
    if (fCaretCreated && !fCaretRect.isEmpty())
        viewport()->update(fCaretRect);
}

void TCustomVeEdit::ViewCreateCaret(int width, int height)
{
    InvalidateCaretRect();
    fCaretCreated = true;
    fCaretVisible = false;
    // The caret keeps its position and gets the new size, at least 1×1; it starts hidden until
    // ViewShowCaret.
    fCaretRect = QRect(fCaretRect.topLeft(), QSize(std::max(1, width), std::max(1, height)));
}

void TCustomVeEdit::ViewDestroyCaret()
{
    InvalidateCaretRect();
    fCaretCreated = false;
    fCaretVisible = false;
    fCaretTimer.stop();
}

void TCustomVeEdit::ViewSetCaretPos(int x, int y)
{
    // The same position returns without repainting; otherwise both the old and the new place are
    // repainted, and the blink phase restarts on, so a moved caret shows at once.
    if (fCaretRect.topLeft() == QPoint(x, y))
        return;
    InvalidateCaretRect();
    fCaretRect.moveTopLeft(QPoint(x, y));
    fCaretBlinkOn = true;
    InvalidateCaretRect();
}

bool TCustomVeEdit::ViewShowCaret()
{
    // False before a caret is created; otherwise the caret shows in its on phase and the blink
    // timer runs.
    if (!fCaretCreated)
        return false;
    fCaretVisible = true;
    fCaretBlinkOn = true;
    if (!fCaretTimer.isActive())
        fCaretTimer.start();
    InvalidateCaretRect();
    return true;
}

bool TCustomVeEdit::ViewHideCaret()
{
    // The caret stays created but stops blinking; false when none exists.
    if (!fCaretCreated)
        return false;
    fCaretVisible = false;
    fCaretTimer.stop();
    InvalidateCaretRect();
    return true;
}

void TCustomVeEdit::ViewScrollHint(const QString &text)
{
    // Empty text hides the hint. The label is made once, as a child of the widget, and reused
    // after that.
    if (text.isEmpty()) {
        if (fScrollHint)
            fScrollHint->hide();
        return;
    }
    if (!fScrollHint) {
        fScrollHint = new QLabel(this);
        fScrollHint->setObjectName(QStringLiteral("VeScrollHint"));
        fScrollHint->setFrameShape(QFrame::Box);
        fScrollHint->setMargin(2);
        fScrollHint->setAutoFillBackground(true);
        fScrollHint->setMaximumWidth(200);
    }
    QPalette palette = fScrollHint->palette();
    palette.setColor(QPalette::Window, VeQColor(fScrollHintColor));
    palette.setColor(QPalette::WindowText, VeQColor(clInfoText));
    fScrollHint->setPalette(palette);
    fScrollHint->setText(text);
    fScrollHint->adjustSize();
    const QSize size = fScrollHint->size();
    // The hint sits 4 px inside the client's right edge and 10 px from the top, or follows the
    // thumb: with a 16 px extent, a client height of 416, position 50 and maximum 100, y = 16 +
    // 384·50/100 = 208, plus half the label height. A range of at least 1 avoids division by zero.
    const int x = ClientWidth() - size.width() - 4;
    int y = 10;
    if (HasOption(eoScrollHintFollows)) {
        const QScrollBar *bar = verticalScrollBar();
        const int h = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int range = std::max(1, bar->maximum());
        y = h + int(std::lround(double(ClientHeight() - 2 * h) * bar->sliderPosition() / range)) + size.height() / 2;
    }
    fScrollHint->move(viewport()->geometry().topLeft() + QPoint(x, y));
    fScrollHint->show();
    fScrollHint->raise();
    fScrollHint->repaint();
}

void TCustomVeEdit::ViewPaintTransient(TTransientType transientType)
{
    DoOnPaintTransientEx(transientType, false);
}

void TCustomVeEdit::DoOnPaintTransientEx(TTransientType transientType, bool lock)
{
    // Locked calls nest: a locked ttBefore fires only when the lock was 0, then raises it, so
    // unlocked calls in between do not fire; a locked ttAfter lowers the lock, never below 0, and
    // fires on reaching 0.
    bool fire = fPaintTransientLock == 0;
    if (lock) {
        if (transientType == ttBefore) {
            ++fPaintTransientLock;
        } else {
            fPaintTransientLock = std::max(0, fPaintTransientLock - 1);
            fire = fPaintTransientLock == 0;
        }
    }
    if (!fire || !OnPaintTransient)
        return;
    // A widget draws only in its paint event: the rows under the drawing that
    // goes and under the one that comes are repainted, and the paint event
    // draws the current one.
    QPicture picture;
    // The recorded picture only measures where the handler draws; ttBefore also repaints
    // fTransientRect.
    QRect rows = RecordPaintTransient(transientType, picture);
    if (transientType == ttBefore)
        rows = rows.united(fTransientRect);
    InvalidateRowsOf(rows);
}

QRect TCustomVeEdit::RecordPaintTransient(TTransientType transientType, QPicture &picture)
{
    // The handler draws with the editor's font and a background-colour brush. A picture that
    // records nothing gives an empty rect, and nothing is invalidated.
    QPainter painter(&picture);
    painter.setFont(fFont);
    painter.setBrush(VeQColor(fColor));
    OnPaintTransient(this, painter, transientType);
    painter.end();
    return picture.isNull() ? QRect() : picture.boundingRect();
}

void TCustomVeEdit::InvalidateRowsOf(const QRect &rect)
{
    const int rh = RowHeight();
    if (rect.isEmpty() || rh <= 0 || rect.bottom() < 0)
        return;
    // Rounded out to whole rows: with 16 px rows, a rect from y 20 to 40 repaints 16–48. The left
    // edge is clamped into 0..GutterWidth, and the area runs to the client's right edge.
    const int top = std::max(0, rect.top()) / rh * rh;
    const int bottom = (rect.bottom() / rh + 1) * rh;
    const int left = std::clamp(rect.left(), 0, GutterWidth());
    InvalidateRect(QRect(left, top, std::max(0, ClientWidth() - left), bottom - top));
}

void TCustomVeEdit::ExecuteCommand(TVeEditorCommand command, QChar aChar, const TVeCommandData &data)
{
    // Only ecDeleteLastChar is wrapped in locked transient calls; if the command throws, the
    // ttAfter still releases the lock before the exception goes on.
    if (command != ecDeleteLastChar) {
        TVeEditCore::ExecuteCommand(command, aChar, data);
        return;
    }
    DoOnPaintTransientEx(ttBefore, true);
    try {
        TVeEditCore::ExecuteCommand(command, aChar, data);
    } catch (...) {
        DoOnPaintTransientEx(ttAfter, true);
        throw;
    }
    DoOnPaintTransientEx(ttAfter, true);
}
