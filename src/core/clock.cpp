#include "core/clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace raffle {

void Timer::setPeriod(std::chrono::milliseconds period)
{
    using namespace std::chrono_literals;
    // A Qt timer counts its interval in an int; a longer period is the longest it can run.
    const std::chrono::milliseconds held = std::clamp<std::chrono::milliseconds>(
        period, 0ms, std::chrono::milliseconds{std::numeric_limits<int>::max()});
    if (held == m_period)
        return;
    m_period = held;
    if (held > 0ms)
        start(static_cast<int>(held.count()));
    else
        stop();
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

qint64 SystemClock::now() const
{
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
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
