#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace raffle {

// A periodic tick controlled only through its period: a positive period starts the
// timer (restarting the count when the period changes), zero or a negative one stops it,
// and writing the period it already has changes nothing.
class Timer {
public:
    virtual ~Timer() = default;

    void setPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds period() const { return m_period; }

protected:
    // The period reaches the implementation as a positive millisecond count.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;

private:
    std::chrono::milliseconds m_period{0};
};

// The one seam through which the program reads the millisecond clock, runs timers and
// waits while events go on being dispatched. Production uses SystemClock; tests use
// VirtualClock (tests/support/virtualclock.h), which runs an hour of ticks in milliseconds and
// the same way every time.
class Clock {
public:
    // The clock's time line, in the terms of std::chrono: instants are time points in
    // milliseconds from an unspecified start, and only their order and the durations
    // between them mean anything. Readings never go back.
    using duration = std::chrono::milliseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock, duration>;
    static constexpr bool is_steady = true;

    virtual ~Clock() = default;

    virtual time_point now() const = 0;

    // The local date and time on the wall clock, for names that carry a time stamp.
    virtual QDateTime localDateTime() const = 0;

    // A stopped timer that calls `onTick` on the GUI thread at every tick.
    virtual std::unique_ptr<Timer> createTimer(std::function<void()> onTick) = 0;

    // Returns after `wait`, dispatching events (ticks, clicks, repaints) meanwhile.
    void waitDispatching(std::chrono::milliseconds wait);

protected:
    // The wait reaches the implementation as a millisecond count.
    virtual void waitDispatching(int milliseconds) = 0;
};

class SystemClock final : public Clock {
public:
    // Counts from the system's start.
    time_point now() const override;
    QDateTime localDateTime() const override;
    std::unique_ptr<Timer> createTimer(std::function<void()> onTick) override;
    using Clock::waitDispatching;

protected:
    void waitDispatching(int milliseconds) override;
};

} // namespace raffle
