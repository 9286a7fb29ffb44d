#include "model/spin.h"

#include "core/numbers.h"
#include "core/randomgenerator.h"
#include "model/animationscene.h"

#include <cstdint>

using namespace std::chrono_literals;

namespace raffle {

namespace {

// The launch draws the first step angle between this and the power-dependent bound.
constexpr int launchAngleAnchor = 40;
constexpr std::chrono::milliseconds launchInterval = 10ms;

// Bounds of the crawl's stop deadline, counted from each crawl step. While the interval is
// below the lower bound a crawl cannot end; above it every step ends it with a chance of
// about (interval - 99) / 1401.
constexpr std::chrono::milliseconds crawlDeadlineMin = 100ms;
constexpr std::chrono::milliseconds crawlDeadlineMax = 1500ms;

} // namespace

SpinOrder launchOrder(int coverHeight, RandomGenerator &random)
{
    const std::int32_t bound = truncateToInt32(201.0 - coverHeight);
    return {random.drawInclusive(launchAngleAnchor, bound), launchInterval, 0ms};
}

SpinOrder nextOrder(const AnimationObject &pointer, RandomGenerator &random)
{
    const std::chrono::milliseconds interval = pointer.interval + 1ms;
    if (pointer.stepAngle > 1)
        return {pointer.stepAngle - 1, interval, 0ms};
    const std::chrono::milliseconds deadline{random.drawInclusive(static_cast<std::int32_t>(crawlDeadlineMin.count()),
                                                                  static_cast<std::int32_t>(crawlDeadlineMax.count()))};
    return {1, interval, deadline};
}

} // namespace raffle
