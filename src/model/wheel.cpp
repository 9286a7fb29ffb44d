/*
 * Puts the pointer into the wheel scene and later turns its contact with the fixed landing areas
 * into prize slots.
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

std::vector<int> touchedSlots(const AnimationScene &wheel, int pointerId)
{
    std::vector<int> touched;
    // Both arrays share one index: a hit on index 1 (area 2) adds slot 4.
    for (std::size_t area = 0; area < landingAreas.size(); ++area) {
        if (wheel.objectHitsRect(pointerId, landingAreas[area]))
            touched.push_back(landingAreaSlots[area]);
    }
    return touched;
}

} // namespace raffle
