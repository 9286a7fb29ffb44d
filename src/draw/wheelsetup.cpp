#include "draw/wheelsetup.h"

#include "controls/animationbox.h"
#include "shell/art.h"
#include "shell/programstate.h"

namespace raffle {

void setUpWheel(AnimationBox &wheelBox, ProgramState &state)
{
    AnimationTemplate pointer;
    pointer.picture = art::image(art::pointer);
    state.pointerId = wheelBox.addObject(pointer, pointerPlace.x(), pointerPlace.y());

    // The markers carry design angles but no picture, so they never draw anything.
    constexpr std::array<int, 8> markerAngles{0, 42, 100, -30, 0, 40, 100, -20};
    for (std::size_t i = 0; i < landingAreas.size(); ++i) {
        AnimationTemplate marker;
        marker.angle = markerAngles[i];
        wheelBox.addObject(marker, landingAreas[i].x(), landingAreas[i].y());
    }
}

} // namespace raffle
