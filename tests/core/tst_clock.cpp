/*
 * Pins down the rules that timers and waits follow on the two clocks. On the virtual clock,
 * advance() moves time by an exact amount and runs the ticks that fall due, so ticks and times can
 * be compared for equality. The system clock runs in real time, so its test sets only lower
 * bounds. Timers start stopped and run once they get a positive period.
 */
#include "core/clock.h"
#include "support/virtualclock.h"

#include <QtTest>

#include <vector>

using namespace raffle;
using namespace std::chrono_literals;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void periodRules();
    void ticksFireInDueOrder();
    void periodChangeRestartsTheCount();
    void nestedWaitKeepsOtherTimersTicking();
    void tickMayDestroyItsOwnTimer();
    void waitDispatchesPostedEvents();
    void systemClockWaitDispatches();
};

void TestClock::periodRules()
{
    VirtualClock clock;
    int ticks = 0;
    auto timer = clock.createTimer([&] { ++ticks; });
    QCOMPARE(timer->period(), 0ms);
    clock.advance(100ms);
    QCOMPARE(ticks, 0);

    timer->setPeriod(10ms);
    // Ticks fall at 10, 20 and 30 ms, which leaves 5 ms of the fourth period already used. A
    // restart below would move the next tick from 40 to 45 and leave the count at 3.
    clock.advance(35ms);
    QCOMPARE(ticks, 3);

    // Writing the current period does not restart the count: the next tick stays at +40.
    timer->setPeriod(10ms);
    clock.advance(5ms);
    QCOMPARE(ticks, 4);

    // A negative period is stored as 0, which stops the timer.
    timer->setPeriod(-5ms);
    QCOMPARE(timer->period(), 0ms);
    clock.advance(100ms);
    QCOMPARE(ticks, 4);
    QCOMPARE(clock.runningTimers(), 0);
}

void TestClock::ticksFireInDueOrder()
{
    VirtualClock clock;
    std::vector<std::pair<char, Clock::time_point>> log;
    auto fast = clock.createTimer([&] { log.emplace_back('f', clock.now()); });
    auto slow = clock.createTimer([&] { log.emplace_back('s', clock.now()); });
    const Clock::time_point start = clock.now();
    // The slow timer is started first although it was created second, so the tie at 10 ms tells
    // creation order from starting order.
    slow->setPeriod(10ms);
    fast->setPeriod(5ms);
    clock.advance(10ms);
    // Ties fire in creation order.
    const std::vector<std::pair<char, Clock::time_point>> expected{
        {'f', start + 5ms}, {'f', start + 10ms}, {'s', start + 10ms}};
    QCOMPARE(log, expected);
}

void TestClock::periodChangeRestartsTheCount()
{
    VirtualClock clock;
    std::vector<Clock::time_point> at;
    auto timer = clock.createTimer([&] { at.push_back(clock.now()); });
    const Clock::time_point start = clock.now();
    timer->setPeriod(10ms);
    clock.advance(7ms);
    // The 7 ms already counted are dropped: the tick comes at 7 + 20 = 27, and the next, at 47,
    // lies beyond the 37 ms advanced in all.
    timer->setPeriod(20ms);
    clock.advance(30ms);
    QCOMPARE(at, (std::vector<Clock::time_point>{start + 27ms}));
}

void TestClock::nestedWaitKeepsOtherTimersTicking()
{
    VirtualClock clock;
    int banner = 0;
    int wheel = 0;
    auto bannerTimer = clock.createTimer([&] { ++banner; });
    std::unique_ptr<Timer> wheelTimer;
    wheelTimer = clock.createTimer([&] {
        ++wheel;
        if (wheel == 1)
            clock.waitDispatching(2000ms); // an announcement inside a tick
    });
    bannerTimer->setPeriod(10ms);
    wheelTimer->setPeriod(5ms);
    const Clock::time_point start = clock.now();
    clock.advance(5ms);
    // The nested wait ran 2000 ms of banner ticks; the wheel's own tick did not re-enter.
    QCOMPARE(clock.now(), start + 2005ms);
    // The wait spans 5 to 2005 ms, and the banner ticks at 10, 20 and so on up to 2000. The wheel
    // periods missed meanwhile are not made up one by one: a single overdue tick follows.
    QCOMPARE(banner, 200);
    QCOMPARE(wheel, 1);
    // The overdue wheel tick fires as soon as the wait returns, then the count goes on.
    clock.advance(0ms);
    QCOMPARE(wheel, 2);
    clock.advance(5ms);
    QCOMPARE(wheel, 3);
}

void TestClock::tickMayDestroyItsOwnTimer()
{
    VirtualClock clock;
    std::unique_ptr<Timer> timer;
    int ticks = 0;
    timer = clock.createTimer([&] {
        ++ticks;
        // Destroys the timer while its own callback runs, so the callback must not use its
        // captures after this, and the clock must not tick the timer again.
        timer.reset();
    });
    timer->setPeriod(10ms);
    clock.advance(100ms);
    QCOMPARE(ticks, 1);
}

void TestClock::waitDispatchesPostedEvents()
{
    VirtualClock clock;
    bool delivered = false;
    // A queued call runs only when events are processed, so delivery proves that the wait
    // dispatched them.
    QMetaObject::invokeMethod(
        qApp, [&] { delivered = true; }, Qt::QueuedConnection);
    clock.waitDispatching(10ms);
    QVERIFY(delivered);
}

void TestClock::systemClockWaitDispatches()
{
    SystemClock clock;
    bool delivered = false;
    int ticks = 0;
    auto timer = clock.createTimer([&] { ++ticks; });
    timer->setPeriod(1ms);
    QMetaObject::invokeMethod(
        qApp, [&] { delivered = true; }, Qt::QueuedConnection);
    const Clock::time_point before = clock.now();
    clock.waitDispatching(30ms);
    QVERIFY(delivered);
    // How many 1 ms ticks fit into 30 ms of real time depends on the machine, so one is enough.
    QVERIFY(ticks > 0);
    QVERIFY(clock.now() >= before + 30ms);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
