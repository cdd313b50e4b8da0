#pragma once

// A ruler in screen pixels beside the preview's browser: a tick every 10
// pixels, a longer one every 50 and a number every 100, counted from the
// browser's own edge (the ruler's start).

#include <QWidget>

class TPixelRuler : public QWidget
{
public:
    static constexpr int kThickness = 18;

    explicit TPixelRuler(Qt::Orientation orientation, QWidget *parent = nullptr);

    Qt::Orientation Orientation() const { return m_orientation; }
    // The length of the tick drawn at a pixel position (0: none).
    static int TickLength(int position);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
};
