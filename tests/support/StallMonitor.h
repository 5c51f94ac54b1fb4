// How long the event loop went without turning: a 10 ms timer runs between Start and Stop, and
// the longest gap between two of its ticks (or between a tick and Start or Stop) is kept over
// every such span. Tests of work that must not freeze the GUI thread compare it with
// FROZEN_MS, the fault they exist to catch; how short the gaps are is a benchmark's business.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace testsupport {

/// A window that does not turn its event loop for this long is frozen: the fault the
/// responsiveness tests catch. Far above what a busy machine adds, so they pass with both cores
/// loaded.
constexpr qint64 FROZEN_MS = 1000;

class StallMonitor
{
public:
    StallMonitor()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_clock.start();
    }
    StallMonitor(const StallMonitor&) = delete;
    StallMonitor& operator=(const StallMonitor&) = delete;

    /// Starts a span; nothing while one runs.
    void Start()
    {
        if (m_timer.isActive())
            return;
        m_last = m_clock.elapsed();
        m_timer.start();
        ++m_spans;
    }
    /// Ends the span that runs, if any.
    void Stop()
    {
        if (!m_timer.isActive())
            return;
        Tick();
        m_timer.stop();
    }

    qint64 MaxGapMs() const { return m_maxGap; }
    int Spans() const { return m_spans; }
    /// Ticks of the timer, Stop's own included.
    int Ticks() const { return m_ticks; }

private:
    void Tick()
    {
        const qint64 now = m_clock.elapsed();
        m_maxGap = std::max(m_maxGap, now - m_last);
        m_last = now;
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_maxGap = 0;
    int m_spans = 0;
    int m_ticks = 0;
};

} // namespace testsupport
