#pragma once
// The longest time the user-interface thread went without serving its event
// loop: a precise 2 ms timer on that thread notes the gap between its ticks
// (and, at Stop, the time since the last one). A gap of a few milliseconds is
// the timer's own slack; anything longer is a block.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class TEventLoopGapMeter
{
public:
    TEventLoopGapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }

    void Start()
    {
        m_longestNs = 0;
        m_ticks = 0;
        m_clock.start();
        m_timer.start();
    }

    void Stop()
    {
        Tick();
        m_timer.stop();
    }

    double LongestMs() const { return double(m_longestNs) / 1e6; }
    long long Ticks() const { return m_ticks; }

private:
    void Tick()
    {
        m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed());
        m_clock.restart();
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestNs = 0;
    long long m_ticks = 0;
};
