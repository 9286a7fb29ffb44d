#pragma once

#include <QRect>

#include <array>

namespace raffle {

class AnimationBox;
struct ProgramState;

// The eight landing rectangles in wheel coordinates, area 1..8; the markers are placed
// on them.
inline constexpr std::array<QRect, 8> landingAreas{{
    {225, 97, 44, 32},
    {278, 99, 97, 127},
    {359, 232, 30, 123},
    {274, 333, 58, 40},
    {228, 361, 40, 33},
    {149, 268, 75, 103},
    {119, 174, 46, 89},
    {171, 137, 52, 38},
}};

// The pointer's design place in the wheel box.
inline constexpr QPoint pointerPlace{236, 91};

// The wheel's creation step: the pointer and the eight invisible markers are added to
// the wheel box in this order; the pointer's identifier goes to pointerId.
void setUpWheel(AnimationBox &wheelBox, ProgramState &state);

} // namespace raffle
