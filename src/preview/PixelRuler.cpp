/*
 * Paints a fixed-thickness ruler strip along one edge of its widget, in either orientation. It
 * draws a base line on the edge that faces the browser, a tick every 10 pixels whose length
 * TickLength picks, and a number at each hundred after zero.
 */
#include "preview/PixelRuler.h"

#include <QPaintEvent>
#include <QPainter>

TPixelRuler::TPixelRuler(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), m_orientation(orientation)
{
    setAutoFillBackground(true);
    QFont small = font();
    small.setPixelSize(9);
    setFont(small);
    if (orientation == Qt::Horizontal)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
}

// The tests run from the coarsest step down, so a multiple of 100 gets the full thickness before
// the 50 test can match. With a thickness of 18, 200 gives 18, 150 gives 9, 30 gives 4 and 35
// gives 0.
int TPixelRuler::TickLength(int position)
{
    if (position % 100 == 0)
        return kThickness;
    if (position % 50 == 0)
        return kThickness / 2;
    if (position % 10 == 0)
        return kThickness / 4;
    return 0;
}

QSize TPixelRuler::sizeHint() const { return {kThickness, kThickness}; }

void TPixelRuler::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::WindowText));
    const bool horizontal = m_orientation == Qt::Horizontal;
    // The edge that faces the browser carries the ticks.
    if (horizontal)
        painter.drawLine(0, height() - 1, width(), height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height());
    // Starts at the ten below the dirty edge and a further 100 back. A label runs forward from its
    // tick, so the label of an earlier hundred is drawn again where it reaches into the dirty
    // area. A left edge of 237 gives 130; values below zero are clamped by the loop.
    const int first = (horizontal ? dirty.left() : dirty.top()) / 10 * 10 - 100;
    const int last = horizontal ? dirty.right() : dirty.bottom();
    for (int position = std::max(0, first); position <= last; position += 10) {
        const int length = TickLength(position);
        if (horizontal)
            painter.drawLine(position, height() - length, position, height() - 1);
        else
            painter.drawLine(width() - length, position, width() - 1, position);
        // Zero gets a tick but no number.
        if (position % 100 == 0 && position > 0) {
            const QString number = QString::number(position);
            if (horizontal) {
                painter.drawText(QPoint(position + 2, font().pixelSize()), number);
            } else {
                // The painter turns a quarter so the number reads down the vertical strip; save
                // and restore keep the turn off the ticks drawn after it.
                painter.save();
                painter.translate(1, position + 2);
                painter.rotate(90);
                painter.drawText(QPoint(0, 0), number);
                painter.restore();
            }
        }
    }
}
