#include "core/clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

namespace raffle {

namespace {

// A Qt timer counts its interval as an int of milliseconds: a longer duration is held to
// the longest it can run, and one below zero counts as zero.
int heldMilliseconds(std::chrono::milliseconds duration)
{
    constexpr std::chrono::milliseconds longest{std::numeric_limits<int>::max()};
    return static_cast<int>(std::clamp(duration, 0ms, longest).count());
}

} // namespace

void Timer::setPeriod(std::chrono::milliseconds period)
{
    const int milliseconds = heldMilliseconds(period);
    if (std::chrono::milliseconds{milliseconds} == m_period)
        return;
    m_period = std::chrono::milliseconds{milliseconds};
    if (milliseconds > 0)
        start(milliseconds);
    else
        stop();
}

void Clock::waitDispatching(std::chrono::milliseconds wait)
{
    waitDispatching(heldMilliseconds(wait));
}

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(std::function<void()> onTick)
    {
        // The 5 and 10 ms ticks need a precise timer; a coarse one drifts by up to 5 %.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [tick = std::move(onTick)] { tick(); });
    }

protected:
    void start(int milliseconds) override { m_timer.start(milliseconds); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

Clock::time_point SystemClock::now() const
{
    QElapsedTimer timer;
    timer.start();
    return time_point{std::chrono::milliseconds{timer.msecsSinceReference()}};
}

QDateTime SystemClock::localDateTime() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<Timer> SystemClock::createTimer(std::function<void()> onTick)
{
    return std::make_unique<QtTimer>(std::move(onTick));
}

void SystemClock::waitDispatching(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace raffle
