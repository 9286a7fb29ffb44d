#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

namespace raffle {

class AnimationScene;

// The wheel's geometry in wheel-box coordinates: the eight landing areas (area 1..8) the
// needle can come to rest on, and the prize slot each one lies on.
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
// Landing area i (area order 1..8, index i - 1) lies on a sector of this prize slot.
inline constexpr std::array<int, 8> landingAreaSlots{1, 4, 3, 2, 1, 4, 3, 2};

// The pointer's design place in the wheel box.
inline constexpr QPoint pointerPlace{236, 91};

// Puts the pointer with `picture` at its design place in the wheel scene; returns its
// identifier.
int addPointer(AnimationScene &wheel, const QImage &picture);

// The slots of the landing areas a pointer at rest touches, in area order: one, or two for
// a needle on the border of two neighbouring areas. Which of them awards is the ledger's to
// decide, from the stock it holds (awardedSlot in award.h).
std::vector<int> touchedSlots(const AnimationScene &wheel, int pointerId);

} // namespace raffle
