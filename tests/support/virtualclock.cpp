#include "support/virtualclock.h"

#include <QCoreApplication>

namespace raffle {

class VirtualClock::VirtualTimer final : public Timer {
public:
    VirtualTimer(VirtualClock &clock, quint64 id, std::function<void()> onTick)
        : m_clock(&clock), m_id(id), m_onTick(std::move(onTick))
    {
    }
    ~VirtualTimer() override
    {
        if (m_clock)
            m_clock->m_entries.erase(m_id);
    }

    void tick() { m_onTick(); }
    void detach() { m_clock = nullptr; }

protected:
    void start(int milliseconds) override
    {
        if (!m_clock)
            return;
        Entry &entry = m_clock->m_entries[m_id];
        entry.running = true;
        entry.due = m_clock->m_now + std::chrono::milliseconds{milliseconds};
    }
    void stop() override
    {
        if (m_clock)
            m_clock->m_entries[m_id].running = false;
    }

private:
    VirtualClock *m_clock;
    quint64 m_id;
    std::function<void()> m_onTick;
};

QDateTime VirtualClock::localDateTime() const
{
    return QDateTime(QDate(2024, 5, 17), QTime(9, 30, 0)).addMSecs((m_now - m_start).count());
}

VirtualClock::~VirtualClock()
{
    for (auto &[id, entry] : m_entries)
        entry.timer->detach();
}

std::unique_ptr<Timer> VirtualClock::createTimer(std::function<void()> onTick)
{
    const quint64 id = m_nextId++;
    auto timer = std::make_unique<VirtualTimer>(*this, id, std::move(onTick));
    m_entries[id] = Entry{timer.get(), time_point{}, false, false};
    return timer;
}

void VirtualClock::waitDispatching(int milliseconds)
{
    processPostedEvents();
    if (milliseconds > 0)
        advance(std::chrono::milliseconds{milliseconds});
}

void VirtualClock::advance(std::chrono::milliseconds duration)
{
    const time_point target = m_now + duration;
    for (;;) {
        // The earliest due timer; looked up afresh every time, since a tick may create,
        // stop or destroy timers.
        quint64 nextId = 0;
        time_point nextDue = time_point::max();
        for (const auto &[id, entry] : m_entries) {
            if (entry.running && !entry.ticking && entry.due < nextDue) {
                nextDue = entry.due;
                nextId = id;
            }
        }
        if (nextDue > target)
            break;
        if (nextDue > m_now)
            m_now = nextDue;
        Entry &entry = m_entries[nextId];
        entry.due = m_now + entry.timer->period();
        entry.ticking = true;
        entry.timer->tick();
        // The tick may have destroyed its own timer.
        if (auto it = m_entries.find(nextId); it != m_entries.end())
            it->second.ticking = false;
        processPostedEvents();
    }
    if (target > m_now)
        m_now = target;
}

int VirtualClock::runningTimers() const
{
    int count = 0;
    for (const auto &[id, entry] : m_entries)
        count += entry.running ? 1 : 0;
    return count;
}

void VirtualClock::processPostedEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents();
}

} // namespace raffle
