/*
 * Places the needle in the wheel scene and turns its resting position into a prize slot.
 */
#include "model/wheel.h"

#include "model/animationscene.h"

namespace raffle {

int addPointer(AnimationScene &wheel, const QImage &picture)
{
    AnimationTemplate pointer;
    pointer.picture = picture;
    return wheel.addObject(pointer, pointerPlace.x(), pointerPlace.y());
}

int landedSlot(const AnimationScene &wheel, int pointerId, const std::array<std::int32_t, 4> &prizeStock)
{
    int slot = 0;
    for (std::size_t area = 0; area < landingAreas.size(); ++area) {
        const int candidate = landingAreaSlots[area];
        // Slots count from 1, the stock array from 0: area index 1 has slot 4 and reads
        // prizeStock[3].
        if (prizeStock[candidate - 1] != 0 && wheel.objectHitsRect(pointerId, landingAreas[area]))
            slot = candidate;
    }
    return slot;
}

} // namespace raffle
