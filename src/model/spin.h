#pragma once

#include <chrono>

namespace raffle {

struct AnimationObject;
class RandomGenerator;

// How the pointer turns from one order of the spin to the next: `stepAngle` degrees at
// most every `interval`, until `duration` has passed (zero: no deadline).
struct SpinOrder {
    int stepAngle = 0;
    std::chrono::milliseconds interval{0};
    std::chrono::milliseconds duration{0};
};

// The launch. A cover of 0 .. 200 px (even) gives a bound of 201 .. 1 (odd), and the first
// step angle is drawn between 40 and that bound (below 40 the range turns round): the
// lower the cover, the larger the possible angle. The first interval is 10 ms.
SpinOrder launchOrder(int coverHeight, RandomGenerator &random);

// The answer to every move of the pointer during a spin. The pointer's rotation holds
// the spin's step and interval; each notified step slows it down: one degree less per
// step and one millisecond more between steps. Once the step is down to one degree the
// pointer crawls, and every crawl step re-arms a random stop deadline 100 .. 1500 ms
// ahead; the spin ends at the first step whose fresh deadline passes before the next
// step falls due.
SpinOrder nextOrder(const AnimationObject &pointer, RandomGenerator &random);

} // namespace raffle
