#pragma once

#include <chrono>

namespace raffle {

// Holds a live picture to its preview rate by dropping frames. Frames are let through on
// a schedule of one per interval rather than "an interval since the last one": a 30 fps
// camera under a 40 ms interval then shows 25 frames a second, not every second frame.
// After a stall the schedule restarts from the next frame instead of letting a burst
// through to catch up.
class FrameGate {
public:
    // Time between shown frames; zero or less shows every frame.
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return m_interval; }

    // A frame arriving at `now` (on any monotonic clock): true when it is shown.
    bool accept(std::chrono::milliseconds now);

    // The next frame is shown whenever it comes (after a device change or a preview restart).
    void reset() { m_started = false; }

private:
    std::chrono::milliseconds m_interval{0};
    bool m_started = false;
    std::chrono::milliseconds m_due{0};
};

} // namespace raffle
