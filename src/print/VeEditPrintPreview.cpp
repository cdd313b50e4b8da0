/*
 * Shows one page of an attached print engine as a shadowed sheet on a work space, sized by the
 * scale mode and the printer's paper proportions. SizeChanged computes the sheet size, centres it
 * when it fits, resets scrolling and refreshes the bars. paintEvent maps the printer's page
 * coordinates onto the sheet and has the engine draw the current page. In whole-page mode the
 * vertical bar picks the page. In the other modes the bars hold the negated scroll offsets.
 * m_updatingBars stops the bar signals from feeding programmatic bar changes back into scrolling.
 */
#include "print/VeEditPrintPreview.h"

#include "platform/MulDiv.h"
#include "print/VeEditPrint.h"
#include "render/VeQtColor.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QImage>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {
// The gap between the work space edge and the sheet.
constexpr int kMargin = 12;
constexpr int kExtra = 26; // a 12-pixel margin on each side and the 2-pixel shadow

// A bar over the sheet along one axis: a page is the view's size, the range
// what of the sheet lies beyond it, the value the sheet's offset.
void SetBarOverSheet(QScrollBar *bar, int view, int sheet, int offset)
{
    // Example: with a 400-pixel view, a 1000-pixel sheet and an offset of -150, the range is
    // 0..600 and the value is 150.
    bar->setPageStep(view);
    bar->setRange(0, std::max(0, sheet - view));
    bar->setValue(-offset);
}

} // namespace

TVeEditPrintPreview::TVeEditPrintPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The viewport's Window colour becomes the palette's Dark colour and serves as the work space
    // colour in paintEvent. Auto-fill is off because paintEvent fills the whole viewport itself.
    setFrameShape(QFrame::StyledPanel);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Dark));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(false);
    resize(200, 120);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Dragging the thumb in whole-page mode shows the page hint, and releasing it hides the hint.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { VerticalAction(action); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        if (m_hint)
            m_hint->hide();
    });
    // The horizontal value is the negated x offset. In whole-page mode the horizontal bar is
    // switched off and ignored.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_updatingBars && m_scaleMode != pscWholePage)
            ScrollHorzTo(-value);
    });
    // In whole-page mode the value is a page number, since UpdateScrollBars sets the range to
    // 1..page count.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_updatingBars)
            return;
        if (m_scaleMode == pscWholePage) {
            // An unchanged value does nothing. A new value is clamped to the pages, the hint is
            // refreshed while the thumb is held, and the page moves.
            if (m_print && value != m_pageNumber) {
                m_pageNumber = std::clamp(value, 1, GetPageCount());
                if (ShowScrollHint && verticalScrollBar()->isSliderDown())
                    ShowPageHint();
                PageMoved();
            }
        } else {
            ScrollVertTo(-value);
        }
    });
}

TVeEditPrintPreview::~TVeEditPrintPreview() = default;

void TVeEditPrintPreview::SetVeEditPrint(TVeEditPrint *print)
{
    m_print = print;
    SizeChanged();
    viewport()->update();
}

// Without an engine, one page is reported.
int TVeEditPrintPreview::GetPageCount() const { return m_print ? m_print->GetPageCount() : 1; }

int TVeEditPrintPreview::HeightFromWidth(int width) const
{
    // Without an engine, the height is 141/100 of the width, so 200 gives 282. With an engine, the
    // paper's own proportions are used.
    if (!m_print)
        return MulDiv(width, 141, 100);
    auto &info = m_print->PrinterInfo();
    return MulDiv(width, info.GetPhysicalHeight(), info.GetPhysicalWidth());
}

int TVeEditPrintPreview::WidthFromHeight(int height) const
{
    if (!m_print)
        return MulDiv(height, 100, 141);
    auto &info = m_print->PrinterInfo();
    return MulDiv(height, info.GetPhysicalWidth(), info.GetPhysicalHeight());
}

// The paper at the screen's logical resolution, which is the sheet size at 100 %. For example,
// 2481 pixels at 300 dpi become 793 at 96 dpi.
QSize TVeEditPrintPreview::NaturalSize() const
{
    if (!m_print)
        return {};
    auto &info = m_print->PrinterInfo();
    return {MulDiv(info.GetPhysicalWidth(), logicalDpiX(), info.GetXPixPrInch()),
            MulDiv(info.GetPhysicalHeight(), logicalDpiY(), info.GetYPixPrInch())};
}

void TVeEditPrintPreview::SizeChanged()
{
    if (!m_print)
        return;
    const int clientWidth = viewport()->width();
    const int clientHeight = viewport()->height();
    // Whole page fits both sides. A 526×526 viewport leaves 500×500; for 2481×3507 paper the width
    // from height 500 is 353, which is below 500, so the sheet is 353×500.
    switch (m_scaleMode) {
    case pscWholePage: {
        m_pageWidth = clientWidth - kExtra;
        m_pageHeight = clientHeight - kExtra;
        const int w = WidthFromHeight(m_pageHeight);
        if (w >= m_pageWidth)
            m_pageHeight = HeightFromWidth(m_pageWidth);
        else
            m_pageWidth = w;
        break;
    }
    case pscPageWidth:
        m_pageWidth = clientWidth - kExtra;
        m_pageHeight = HeightFromWidth(m_pageWidth);
        break;
    case pscUserScaled: {
        const QSize natural = NaturalSize();
        m_pageWidth = MulDiv(natural.width(), m_scalePercent, 100);
        m_pageHeight = MulDiv(natural.height(), m_scalePercent, 100);
        break;
    }
    }
    // A viewport smaller than kExtra would otherwise give a zero or negative sheet size.
    m_pageWidth = std::max(m_pageWidth, 1);
    m_pageHeight = std::max(m_pageHeight, 1);
    m_virtualWidth = m_pageWidth + kExtra;
    m_virtualHeight = m_pageHeight + kExtra;
    // A sheet that fits is centred; a larger one starts at kMargin and the bars reach the rest.
    m_pageOffsetX = kMargin + (clientWidth > m_virtualWidth ? (clientWidth - m_virtualWidth) / 2 : 0);
    m_pageOffsetY = kMargin + (clientHeight > m_virtualHeight ? (clientHeight - m_virtualHeight) / 2 : 0);
    // The sheet size changed, so the old offsets may lie outside the new scroll range.
    m_scrollX = 0;
    m_scrollY = 0;
    UpdateScrollBars();
}

void TVeEditPrintPreview::UpdateScrollBars()
{
    // The flag makes the valueChanged handlers ignore the setRange and setValue calls below.
    m_updatingBars = true;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    switch (m_scaleMode) {
    case pscWholePage:
        // In whole-page mode there is one step per page, with no horizontal scrolling.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setRange(1, m_print ? GetPageCount() : 1);
        v->setPageStep(1);
        v->setSingleStep(1);
        v->setValue(m_print ? m_pageNumber : 1);
        break;
    case pscPageWidth:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        SetBarOverSheet(v, viewport()->height(), m_virtualHeight, m_scrollY);
        break;
    case pscUserScaled:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        SetBarOverSheet(h, viewport()->width(), m_virtualWidth, m_scrollX);
        SetBarOverSheet(v, viewport()->height(), m_virtualHeight, m_scrollY);
        break;
    }
    // A bar with nothing to scroll is disabled.
    h->setEnabled(h->maximum() > h->minimum());
    v->setEnabled(v->maximum() > v->minimum());
    m_updatingBars = false;
}

void TVeEditPrintPreview::ScrollTo(Qt::Orientation axis, int to)
{
    const bool horz = axis == Qt::Horizontal;
    int &offset = horz ? m_scrollX : m_scrollY;
    const auto viewSize = [this, horz] { return horz ? viewport()->width() : viewport()->height(); };
    // Offsets are zero or negative. With a view of 400 and a sheet of 1000, the target is kept in
    // -600..0.
    to = std::min(0, std::max(to, viewSize() - (horz ? m_virtualWidth : m_virtualHeight)));
    if (to == offset)
        return;
    // Moves of at most half the view scroll the pixels already painted and repaint only the
    // uncovered strip. Larger moves repaint the whole view.
    const int delta = to - offset;
    offset = to;
    UpdateScrollBars();
    // The bars may have come or gone: the view's size is read again.
    if (std::abs(delta) <= viewSize() / 2)
        viewport()->scroll(horz ? delta : 0, horz ? 0 : delta);
    else
        viewport()->update();
}

void TVeEditPrintPreview::scrollContentsBy(int, int)
{
    // Scrolling is driven by the scroll bars' signals.
}

// Only whole-page mode shows a hint. SliderMove arrives while the thumb is dragged.
void TVeEditPrintPreview::VerticalAction(int action)
{
    if (m_scaleMode != pscWholePage || !m_print)
        return;
    if (action == QAbstractSlider::SliderMove && ShowScrollHint)
        ShowPageHint();
}

// The label is made on first use as a tool-tip window owned by this control. It is placed in
// global coordinates near the viewport's top-right corner, at most 200 pixels wide.
void TVeEditPrintPreview::ShowPageHint()
{
    if (!m_hint) {
        m_hint = new QLabel(this, Qt::ToolTip);
        m_hint->setMargin(3);
        m_hint->setFrameShape(QFrame::Box);
        m_hint->setPalette(QToolTip::palette());
    }
    m_hint->setText(QStringLiteral("Page: %1").arg(m_pageNumber));
    m_hint->adjustSize();
    m_hint->resize(std::min(m_hint->width(), 200), m_hint->height());
    m_hint->move(viewport()->mapToGlobal(QPoint(viewport()->width() - m_hint->width() - 4, 10)));
    m_hint->show();
    m_hint->repaint();
}

bool TVeEditPrintPreview::ScrollHintVisible() const { return m_hint && m_hint->isVisible(); }

// A new mode resets scrolling, lays out again, notifies the owner and repaints.
void TVeEditPrintPreview::SetScaleMode(TVePreviewScale value)
{
    if (value != m_scaleMode) {
        m_scaleMode = value;
        m_scrollX = m_scrollY = 0;
        SizeChanged();
        if (OnScaleChange)
            OnScaleChange();
        viewport()->update();
    }
}

void TVeEditPrintPreview::SetScalePercent(int value)
{
    // A new percentage always switches to user scaling. The same percentage only makes sure that
    // mode is in force.
    if (value != m_scalePercent) {
        m_scaleMode = pscUserScaled;
        m_scrollX = m_scrollY = 0;
        m_scalePercent = value;
        SizeChanged();
        viewport()->update();
    } else {
        SetScaleMode(pscUserScaled);
    }
    if (OnScaleChange)
        OnScaleChange();
}

void TVeEditPrintPreview::SetPageBG(TColor value)
{
    if (value != m_pageBGColor) {
        m_pageBGColor = value;
        viewport()->update();
    }
}

// The current mode and percentage are saved, the view goes to 100 %, the engine lays its pages out
// again, and the page number is clamped to the new count. A preview at page 7 of a layout that now
// has 5 pages shows page 5. The saved mode and percentage are then restored.
void TVeEditPrintPreview::UpdatePreview()
{
    const TVePreviewScale mode = m_scaleMode;
    const int percent = m_scalePercent;
    SetScalePercent(100);
    if (m_print) {
        // The layout is made in printer pixels; any canvas serves.
        QImage canvasImage(8, 8, QImage::Format_RGB32);
        QPainter painter(&canvasImage);
        m_print->UpdatePages(painter);
        m_pageNumber = std::clamp(m_pageNumber, 1, GetPageCount());
    }
    SizeChanged();
    viewport()->update();
    SetScaleMode(mode);
    if (mode == pscUserScaled)
        SetScalePercent(percent);
    if (OnPreviewPage)
        OnPreviewPage(m_pageNumber);
}

// In whole-page mode the bar value follows the page. The owner is told the page, and the view
// repaints.
void TVeEditPrintPreview::PageMoved()
{
    UpdateScrollBars();
    if (OnPreviewPage)
        OnPreviewPage(m_pageNumber);
    viewport()->update();
}

void TVeEditPrintPreview::FirstPage()
{
    m_pageNumber = 1;
    PageMoved();
}

void TVeEditPrintPreview::LastPage()
{
    if (m_print)
        m_pageNumber = GetPageCount();
    PageMoved();
}

void TVeEditPrintPreview::NextPage()
{
    ++m_pageNumber;
    // With an engine, the page stops at the last page, as PreviousPage stops at the first.
    if (m_print)
        m_pageNumber = std::min(m_pageNumber, GetPageCount());
    PageMoved();
}

void TVeEditPrintPreview::PreviousPage()
{
    --m_pageNumber;
    if (m_print)
        m_pageNumber = std::max(m_pageNumber, 1);
    PageMoved();
}

QRect TVeEditPrintPreview::SheetRect() const
{
    const int left = m_pageOffsetX + m_scrollX;
    // In whole-page mode the vertical bar picks pages instead of scrolling, so m_scrollY is not
    // used.
    const int top = m_pageOffsetY + (m_scaleMode == pscWholePage ? 0 : m_scrollY);
    return QRect(left, top, m_pageWidth, m_pageHeight);
}

void TVeEditPrintPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    SizeChanged();
}

void TVeEditPrintPreview::wheelEvent(QWheelEvent *event)
{
    // Deltas are gathered until they reach a full notch of 120, so fine-grained wheels scroll only
    // once per notch. Three deltas of 40 make one step. Each notch moves the sheet 120 pixels,
    // away from the top for a wheel rolled back. In whole-page mode notches are used up without
    // effect.
    m_wheelAccumulator += event->angleDelta().y();
    while (std::abs(m_wheelAccumulator) >= 120) {
        const int step = m_wheelAccumulator > 0 ? 120 : -120;
        m_wheelAccumulator -= step;
        if (m_scaleMode != pscWholePage)
            ScrollVertFor(step);
    }
    event->accept();
}

void TVeEditPrintPreview::mousePressEvent(QMouseEvent *event)
{
    if (OnMouseDown)
        OnMouseDown(event->button());
    QAbstractScrollArea::mousePressEvent(event);
}

void TVeEditPrintPreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QColor workSpace = viewport()->palette().color(QPalette::Window);
    painter.setClipRegion(event->region());
    // Without an engine, a small rectangle in the page colour stands in the work space.
    if (!m_print) {
        painter.fillRect(viewport()->rect(), workSpace);
        painter.setPen(Qt::black);
        painter.setBrush(VeQColor(m_pageBGColor));
        painter.drawRect(QRect(QPoint(12, 12), QPoint(55, 42)));
        return;
    }
    const QRect sheet = SheetRect();
    painter.fillRect(viewport()->rect(), workSpace);
    painter.setPen(Qt::black);
    // Two one-pixel lines, offset 1 and 2 pixels, draw the shadow below and to the right of the
    // sheet.
    for (int i = 1; i <= 2; ++i) {
        const QPoint shadow[] = {QPoint(sheet.left() + i, sheet.bottom() + 1 + i),
                                 QPoint(sheet.right() + 1 + i, sheet.bottom() + 1 + i),
                                 QPoint(sheet.right() + 1 + i, sheet.top() + i)};
        painter.drawPolyline(shadow, 3);
    }
    painter.setBrush(VeQColor(m_pageBGColor));
    painter.drawRect(sheet);

    auto &info = m_print->PrinterInfo();
    // The clip is widened by one pixel so that the sheet's pen border on the right and bottom
    // stays visible.
    painter.setClipRect(sheet.adjusted(0, 0, 1, 1));
    // The printable area's corner, which is the engine's origin, is placed on the sheet in
    // proportion to the left and top gutters. With a 353-pixel sheet, 2481-pixel paper and a
    // 65-pixel left gutter, it lies 9 pixels in. The window spans the whole paper, so printer
    // pixels scale to the sheet.
    const QPoint origin(sheet.left() + MulDiv(info.GetLeftGutter(), m_pageWidth, info.GetPhysicalWidth()),
                        sheet.top() + MulDiv(info.GetTopGutter(), m_pageHeight, info.GetPhysicalHeight()));
    painter.setViewport(QRect(origin, QSize(m_pageWidth, m_pageHeight)));
    painter.setWindow(QRect(0, 0, info.GetPhysicalWidth(), info.GetPhysicalHeight()));
    // The clip is narrowed to the printable area in printer pixels, inside the sheet clip already
    // set.
    painter.setClipRect(QRect(0, 0, info.GetPrintableWidth(), info.GetPrintableHeight()), Qt::IntersectClip);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_print->PrintToCanvas(painter, m_pageNumber);
}
