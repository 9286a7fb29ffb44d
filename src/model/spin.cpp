#include "model/spin.h"

#include "core/numbers.h"
#include "core/randomgenerator.h"
#include "model/animationscene.h"

namespace raffle {

namespace {

// The launch draws the first step angle between this and the power-dependent bound.
constexpr int launchAngleAnchor = 40;
constexpr int launchInterval = 10; // ms

// Bounds of the crawl's stop deadline, in ms after each crawl step. While the interval is
// below the lower bound a crawl cannot end; above it every step ends it with a chance of
// about (interval - 99) / 1401.
constexpr int crawlDeadlineMin = 100;
constexpr int crawlDeadlineMax = 1500;

} // namespace

SpinOrder launchOrder(int coverHeight, RandomGenerator &random)
{
    const std::int32_t bound = truncateToInt32(201.0 - coverHeight);
    return {random.drawInclusive(launchAngleAnchor, bound), launchInterval, 0};
}

SpinOrder nextOrder(const AnimationObject &pointer, RandomGenerator &random)
{
    const int interval = static_cast<int>(pointer.interval.count()) + 1;
    if (pointer.stepAngle > 1)
        return {pointer.stepAngle - 1, interval, 0};
    return {1, interval, random.drawInclusive(crawlDeadlineMin, crawlDeadlineMax)};
}

} // namespace raffle
