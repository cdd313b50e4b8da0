#pragma once
// The print preview control: one page of an attached print engine drawn as a
// sheet of paper on a grey work space, whole, at the control's width or at a
// chosen percentage, with scroll bars, wheel scrolling and a page hint while
// the vertical thumb is dragged in whole-page mode.

#include "platform/Color.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>

class TVeEditPrint;
class QLabel;

enum TVePreviewScale : std::uint8_t { pscWholePage = 0, pscPageWidth = 1, pscUserScaled = 2 };

class TVeEditPrintPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TVeEditPrintPreview(QWidget *parent = nullptr);
    ~TVeEditPrintPreview() override;

    // Not owned; the owner keeps it alive while it is attached.
    TVeEditPrint *VeEditPrint() const { return m_print; }
    void SetVeEditPrint(TVeEditPrint *print);

    TVePreviewScale ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(TVePreviewScale value);
    int ScalePercent() const { return m_scalePercent; }
    void SetScalePercent(int value);
    TColor PageBGColor() const { return m_pageBGColor; }
    void SetPageBG(TColor value);
    int PageNumber() const { return m_pageNumber; }
    bool ShowScrollHint = true;

    std::function<void(int pageNumber)> OnPreviewPage;
    std::function<void()> OnScaleChange;
    std::function<void(Qt::MouseButton button)> OnMouseDown;

    void UpdatePreview();
    void FirstPage();
    void LastPage();
    void NextPage();
    void PreviousPage();
    // All pages to the engine's printer; the caller gives the output.
    int GetPageCount() const;

    void ScrollHorzTo(int x) { ScrollTo(Qt::Horizontal, x); }
    void ScrollVertTo(int y) { ScrollTo(Qt::Vertical, y); }
    void ScrollHorzFor(int delta) { ScrollHorzTo(m_scrollX + delta); }
    void ScrollVertFor(int delta) { ScrollVertTo(m_scrollY + delta); }

    // The sheet in viewport pixels (for tests and the hint).
    QRect SheetRect() const;
    QSize PageSize() const { return {m_pageWidth, m_pageHeight}; }
    QPoint ScrollPosition() const { return {m_scrollX, m_scrollY}; }
    bool ScrollHintVisible() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Scrolls the sheet along one axis to the offset, kept within the sheet.
    void ScrollTo(Qt::Orientation axis, int to);
    void SizeChanged();
    void UpdateScrollBars();
    void PageMoved();
    void VerticalAction(int action);
    void ShowPageHint();
    int HeightFromWidth(int width) const;
    int WidthFromHeight(int height) const;
    QSize NaturalSize() const;

    TVeEditPrint *m_print = nullptr;
    TVePreviewScale m_scaleMode = pscUserScaled;
    int m_scalePercent = 100;
    int m_virtualWidth = 0;
    int m_virtualHeight = 0;
    int m_pageOffsetX = 0;
    int m_pageOffsetY = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    TColor m_pageBGColor = 0xFFFFFF;
    int m_pageNumber = 1;
    int m_wheelAccumulator = 0;
    bool m_updatingBars = false;
    QLabel *m_hint = nullptr;
};
