#pragma once

// The wheel's odds: the share of landings that end on each prize slot, computed from the
// wheel itself (the pointer's picture turned on the scene, the landing areas, the launch the
// power bar gives, the deceleration and the crawl with its random deadline) rather than
// counted from spins. It takes a fraction of a second: the program computes it once, on a
// thread of its own at start, never on the draw's path.

#include <QImage>

#include <array>

namespace raffle {

struct WheelOdds {
    // The share of landings that award slot i (index i - 1) while every slot has stock, and
    // that award nothing (a needle on no area).
    std::array<double, 4> slot{};
    double nothing = 0;
    // The share of landings on the border of two areas.
    double border = 0;
};

// The odds of the wheel with this pointer picture, in the long run of spins one after the
// other (each starts where the last one stopped), with the power bar's cover height equally
// likely at each of its values at the launch.
WheelOdds computeWheelOdds(const QImage &pointerPicture);

} // namespace raffle
