#include "model/odds.h"

#include "model/animationscene.h"
#include "model/award.h"
#include "model/powerbar.h"
#include "model/scenedriver.h"
#include "model/wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace raffle {

namespace {

using namespace std::chrono_literals;

constexpr int degrees = 360;
// The spin's own constants (model/spin.cpp): the launch's anchor and first interval, and the
// crawl's deadline bounds.
constexpr int launchAnchor = 40;
constexpr int launchInterval = 10;
constexpr int deadlineMin = 100;
constexpr int deadlineMax = 1500;
constexpr int tick = static_cast<int>(SceneDriver::tickPeriod.count());

// What the pointer does at each angle it can rest at, read from the scene: where its
// turned picture lies (a step notifies the spin only when that place changes) and what a
// landing there awards.
struct Angle {
    int left = 0;
    int top = 0;
    int awarded = 0; // the slot, 0 for none
    bool border = false;
};

std::array<Angle, degrees> anglesOf(const QImage &pointerPicture)
{
    AnimationScene wheel;
    const int id = addPointer(wheel, pointerPicture);
    const Clock::time_point start{};
    wheel.startAutoRotate(id, 1, 1ms, start);
    const std::array<std::int32_t, 4> everySlot{1, 1, 1, 1};
    std::array<Angle, degrees> angles{};
    // A full turn, one degree per tick: every angle once, the pivot fixed from the first step.
    for (int step = 1; step <= degrees; ++step) {
        wheel.tick(start + std::chrono::milliseconds(step));
        const AnimationObject &pointer = *wheel.object(id);
        Angle &angle = angles[static_cast<std::size_t>(pointer.angle)];
        angle.left = static_cast<int>(std::trunc(pointer.left));
        angle.top = static_cast<int>(std::trunc(pointer.top));
        angle.awarded = awardedSlot(touchedSlots(wheel, id), everySlot);
        int met = 0;
        for (const QRect &area : landingAreas)
            met += wheel.objectHitsRect(id, area) ? 1 : 0;
        angle.border = met > 1;
    }
    return angles;
}

// The chance of each first step angle at the launch: the cover height equally likely at
// each even value, the angle then equally likely within its range (launchOrder).
std::vector<double> launchAngles()
{
    std::vector<double> chance(202, 0.0);
    const int covers = emptyBarCoverHeight / 2 + 1;
    for (int cover = 0; cover <= emptyBarCoverHeight; cover += 2) {
        const int bound = 201 - cover;
        const int low = std::min(launchAnchor, bound);
        const int high = std::max(launchAnchor, bound);
        for (int angle = low; angle <= high; ++angle)
            chance[static_cast<std::size_t>(angle)] += 1.0 / covers / (high - low + 1);
    }
    return chance;
}

class Chain {
public:
    explicit Chain(const std::array<Angle, degrees> &angles) : m_angles(angles) {}

    // Where a spin launched at `angle` with this first step comes to rest, as chances per
    // angle added into `rest` with the weight given.
    void spin(int angle, int step, double weight, std::vector<double> &rest)
    {
        int interval = launchInterval;
        // The deceleration: each notified step one degree less and a millisecond more;
        // a step that keeps the place notifies nothing and changes nothing.
        for (;;) {
            const int next = (angle + step) % degrees;
            const bool notified = moved(angle, next) || step % 90 == 0;
            angle = next;
            if (!notified)
                continue;
            ++interval;
            if (step == 1)
                break; // the crawl's first deadline is armed at this step
            --step;
        }
        const std::vector<double> &crawl = crawlFrom(angle, interval);
        for (int at = 0; at < degrees; ++at)
            rest[static_cast<std::size_t>(at)] += weight * crawl[static_cast<std::size_t>(at)];
    }

private:
    bool moved(int from, int to) const
    {
        const Angle &a = m_angles[static_cast<std::size_t>(from)];
        const Angle &b = m_angles[static_cast<std::size_t>(to)];
        return a.left != b.left || a.top != b.top;
    }

    // The crawl from a step that has just armed a deadline: one degree a step, each step
    // `interval` at the least and so falling on the first tick after it; the spin ends at the
    // first tick at or past the deadline, before the step due then. A notified step arms a
    // new deadline and waits a millisecond more; one that keeps the place keeps the old one.
    const std::vector<double> &crawlFrom(int angle, int interval)
    {
        const int key = angle * 100000 + interval;
        if (auto known = m_crawls.find(key); known != m_crawls.end())
            return known->second;
        std::vector<double> rest(degrees, 0.0);
        double going = 1.0;
        int armed = 0; // ms since the deadline was armed
        constexpr double deadlines = deadlineMax - deadlineMin + 1;
        while (going > 1e-15) {
            const int period = (interval + tick - 1) / tick * tick;
            const int due = armed + period;
            // Of the deadlines not passed yet (beyond `armed`), those up to the next step's tick.
            const double left = std::clamp(deadlineMax - std::max(armed, deadlineMin - 1), 0, deadlineMax) / deadlines;
            const double before =
                std::clamp(std::min(due, deadlineMax) - std::max(armed, deadlineMin - 1), 0, deadlineMax) / deadlines;
            const double stop = left > 0 ? before / left : 1.0;
            rest[static_cast<std::size_t>(angle)] += going * stop;
            going *= 1.0 - stop;
            if (stop >= 1.0)
                break;
            const int next = (angle + 1) % degrees;
            if (moved(angle, next)) {
                ++interval;
                armed = 0;
            } else {
                armed = due;
            }
            angle = next;
        }
        return m_crawls.emplace(key, std::move(rest)).first->second;
    }

    const std::array<Angle, degrees> &m_angles;
    std::map<int, std::vector<double>> m_crawls;
};

} // namespace

WheelOdds computeWheelOdds(const QImage &pointerPicture)
{
    const std::array<Angle, degrees> angles = anglesOf(pointerPicture);
    const std::vector<double> launches = launchAngles();
    Chain chain(angles);

    // The rest angle of one spin given the one before: a chance per pair.
    std::vector<std::vector<double>> next(degrees);
    for (int from = 0; from < degrees; ++from) {
        std::vector<double> &rest = next[static_cast<std::size_t>(from)];
        rest.assign(degrees, 0.0);
        for (int step = 1; step < static_cast<int>(launches.size()); ++step) {
            if (launches[static_cast<std::size_t>(step)] > 0)
                chain.spin(from, step, launches[static_cast<std::size_t>(step)], rest);
        }
    }

    // The long run: the chances of each rest angle that one more spin leaves as they are.
    std::vector<double> share(degrees, 1.0 / degrees);
    for (int round = 0; round < 2000; ++round) {
        std::vector<double> after(degrees, 0.0);
        for (int from = 0; from < degrees; ++from) {
            const double weight = share[static_cast<std::size_t>(from)];
            const std::vector<double> &rest = next[static_cast<std::size_t>(from)];
            for (int to = 0; to < degrees; ++to)
                after[static_cast<std::size_t>(to)] += weight * rest[static_cast<std::size_t>(to)];
        }
        double change = 0;
        for (int at = 0; at < degrees; ++at)
            change += std::abs(after[static_cast<std::size_t>(at)] - share[static_cast<std::size_t>(at)]);
        share = std::move(after);
        if (change < 1e-13)
            break;
    }

    WheelOdds odds;
    for (int at = 0; at < degrees; ++at) {
        const Angle &angle = angles[static_cast<std::size_t>(at)];
        const double weight = share[static_cast<std::size_t>(at)];
        if (angle.awarded >= 1 && angle.awarded <= 4)
            odds.slot[static_cast<std::size_t>(angle.awarded - 1)] += weight;
        else
            odds.nothing += weight;
        odds.border += angle.border ? weight : 0;
    }
    return odds;
}

} // namespace raffle
