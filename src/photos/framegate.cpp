#include "photos/framegate.h"

using namespace std::chrono_literals;

namespace raffle {

void FrameGate::setInterval(std::chrono::milliseconds interval)
{
    if (interval != m_interval)
        reset();
    m_interval = interval;
}

bool FrameGate::accept(std::chrono::milliseconds now)
{
    if (m_interval <= 0ms)
        return true;
    if (m_started && now < m_due)
        return false;
    // On schedule (or late by less than one interval): the next slot follows this one's.
    // Later than that, or the first frame: the schedule starts again from now.
    m_due = m_started && now - m_due < m_interval ? m_due + m_interval : now + m_interval;
    m_started = true;
    return true;
}

} // namespace raffle
