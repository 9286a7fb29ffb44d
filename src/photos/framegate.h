#pragma once

#include <QtGlobal>

namespace raffle {

// Holds a live picture to its preview rate by dropping frames. Frames are let through on
// a schedule of one per interval rather than "an interval since the last one": a 30 fps
// camera under a 40 ms interval then shows 25 frames a second, not every second frame.
// After a stall the schedule restarts from the next frame instead of letting a burst
// through to catch up.
class FrameGate {
public:
    // Milliseconds between shown frames; 0 or less shows every frame.
    void setInterval(int milliseconds);
    int interval() const { return m_interval; }

    // A frame arriving at `nowMs` (any monotonic millisecond clock): true when it is shown.
    bool accept(qint64 nowMs);

    // The next frame is shown whenever it comes (after a device change or a preview restart).
    void reset() { m_started = false; }

private:
    int m_interval = 0;
    bool m_started = false;
    qint64 m_due = 0;
};

} // namespace raffle
