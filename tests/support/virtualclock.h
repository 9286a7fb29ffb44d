#pragma once

#include "core/clock.h"

#include <map>

namespace raffle {

// A clock for tests. Time stands still until advance() (or a waitDispatching() from
// inside the code under test) moves it; due timers then fire in order of their due
// time (ties in order of creation), with posted Qt events processed after each tick.
// Nested waits advance the same clock. Like a Qt timer, a timer whose tick is still
// running (inside a nested wait) is not fired again until that tick returns.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(time_point start = time_point{std::chrono::milliseconds{1'000'000}})
        : m_start(start), m_now(start)
    {
    }
    ~VirtualClock() override;

    time_point now() const override { return m_now; }
    // Starts at 17 May 2024, 09:30:00 local time and moves with the clock.
    QDateTime localDateTime() const override;
    std::unique_ptr<Timer> createTimer(std::function<void()> onTick) override;
    using Clock::waitDispatching;

    // Moves time forward by `duration`, firing every tick that falls due on the way.
    void advance(std::chrono::milliseconds duration);

    // Number of timers currently running.
    int runningTimers() const;

protected:
    void waitDispatching(int milliseconds) override;

private:
    class VirtualTimer;
    struct Entry {
        VirtualTimer *timer = nullptr;
        time_point due;
        bool running = false;
        bool ticking = false;
    };

    void processPostedEvents();

    time_point m_start;
    time_point m_now;
    quint64 m_nextId = 0;
    std::map<quint64, Entry> m_entries;
};

} // namespace raffle
