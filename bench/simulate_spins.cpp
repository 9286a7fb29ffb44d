// Many spins in virtual time on the wheel scene with no window, with the real pointer
// picture, the spin's rules and the landing's award rule: does every spin end, how are the
// landings shared among the four slots, and how long does a spin take?
//
//   simulate_spins [spins] [seed] [pointer picture]
//       (default 10000 spins, seed 1, the program's own pointer picture)
//
// Each spin is launched as the power bar launches it: a cover height h drawn uniformly
// from 0, 2, ..., 200 and a launch step s0 drawn from 40 .. 201 - h. Time is a virtual
// clock ticking the scene every 5 ms, so the figures are those of an exact 5 ms timer.

#include "core/randomgenerator.h"
#include "model/animationscene.h"
#include "model/award.h"
#include "model/odds.h"
#include "model/scenedriver.h"
#include "model/spin.h"
#include "model/wheel.h"
#include "support/virtualclock.h"

#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace raffle;

namespace {

// A spin still turning after this long counts as one that never ends.
constexpr std::chrono::minutes spinLimit{10};

// In seconds.
double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

double percentile(const std::vector<std::chrono::milliseconds> &sorted, double p)
{
    const auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
    return seconds(sorted[index]);
}

} // namespace

int main(int argc, char *argv[])
{
    const int spins = argc > 1 ? std::atoi(argv[1]) : 10000;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const char *pointerPicture = argc > 3 ? argv[3] : RAFFLE_POINTER_PICTURE;

    VirtualClock clock;
    AnimationScene wheel;
    SceneDriver driver(wheel, clock);
    const QImage pointerImage(QString::fromLocal8Bit(pointerPicture));
    if (pointerImage.isNull()) {
        std::fprintf(stderr, "cannot read the pointer picture %s\n", pointerPicture);
        return 2;
    }
    const int pointerId = addPointer(wheel, pointerImage);
    RandomGenerator random;
    random.seed(seed);
    // Every slot has stock to give, so each landing goes to the slot of the last area met.
    const std::array<std::int32_t, 4> unlimited{1, 1, 1, 1};

    std::array<int, 5> slotLandings{}; // index 0: nothing awarded
    int borderLandings = 0;
    bool stopped = false;
    Clock::time_point stopTime;
    // The spin's answer runs inside the tick, as the wheel box's notification runs it.
    wheel.setPositionChangedHandler([&](int, int, int) {
        const SpinOrder order = nextOrder(*wheel.object(pointerId), random);
        driver.startAutoRotate(pointerId, order.stepAngle, order.interval, 0, order.duration);
    });
    wheel.setRotationStoppedHandler([&](int) {
        stopped = true;
        stopTime = clock.now();
        ++slotLandings[static_cast<std::size_t>(awardedSlot(touchedSlots(wheel, pointerId), unlimited))];
        int met = 0;
        for (const QRect &area : landingAreas)
            met += wheel.objectHitsRect(pointerId, area) ? 1 : 0;
        borderLandings += met > 1 ? 1 : 0;
    });

    QElapsedTimer realTime;
    realTime.start();
    std::vector<std::chrono::milliseconds> durations;
    durations.reserve(static_cast<std::size_t>(spins));
    int unfinished = 0;
    for (int i = 0; i < spins; ++i) {
        const int coverHeight = 2 * random.drawInclusive(0, 100);
        const SpinOrder launch = launchOrder(coverHeight, random);
        stopped = false;
        const Clock::time_point start = clock.now();
        driver.startAutoRotate(pointerId, launch.stepAngle, launch.interval);
        // The driver stops its own tick once nothing rotates; the rest of the span passes idle.
        clock.advance(spinLimit);
        if (!stopped) {
            ++unfinished;
            wheel.object(pointerId)->rotationActive = false;
            continue;
        }
        durations.push_back(stopTime - start);
    }
    std::sort(durations.begin(), durations.end());
    std::printf("spins: %d (seed %llu), real time %.1f s\n", spins, seed, realTime.elapsed() / 1000.0);
    std::printf("unfinished after %lld virtual minutes: %d\n", static_cast<long long>(spinLimit.count()), unfinished);
    const int landed = spins - unfinished;
    for (std::size_t slot = 1; slot <= 4; ++slot)
        std::printf("slot %zu: %6d landings  %5.2f %%\n", slot, slotLandings[slot],
                    100.0 * slotLandings[slot] / std::max(landed, 1));
    std::printf("nothing awarded: %d\n", slotLandings[0]);
    // Beside the count, the odds the program computes from the same wheel.
    QElapsedTimer oddsTime;
    oddsTime.start();
    const WheelOdds odds = computeWheelOdds(pointerImage);
    std::printf("computed odds (%.2f s): %5.2f / %5.2f / %5.2f / %5.2f %%, nothing %.2f %%, border %.2f %%\n",
                oddsTime.elapsed() / 1000.0, 100 * odds.slot[0], 100 * odds.slot[1], 100 * odds.slot[2],
                100 * odds.slot[3], 100 * odds.nothing, 100 * odds.border);
    std::printf("on a border (two areas met): %d  %5.2f %%\n", borderLandings,
                100.0 * borderLandings / std::max(landed, 1));
    if (!durations.empty()) {
        std::printf("spin duration, virtual s: p10 %.2f  p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n",
                    percentile(durations, 10), percentile(durations, 50), percentile(durations, 90),
                    percentile(durations, 99), seconds(durations.back()));
    }
    return unfinished == 0 ? 0 : 1;
}
