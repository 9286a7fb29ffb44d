#include "photos/framegate.h"

namespace raffle {

void FrameGate::setInterval(int milliseconds)
{
    if (milliseconds != m_interval)
        reset();
    m_interval = milliseconds;
}

bool FrameGate::accept(qint64 nowMs)
{
    if (m_interval <= 0)
        return true;
    if (m_started && nowMs < m_due)
        return false;
    // On schedule (or late by less than one interval): the next slot follows this one's.
    // Later than that, or the first frame: the schedule starts again from now.
    m_due = m_started && nowMs - m_due < m_interval ? m_due + m_interval : nowMs + m_interval;
    m_started = true;
    return true;
}

} // namespace raffle
