#include "draw/spinview.h"

#include "controls/animationbox.h"
#include "model/programstate.h"
#include "model/spin.h"
#include "windows/mainwindow.h"

namespace raffle {

void advanceSpin(MainWindow &window, ProgramState &state, RandomGenerator &random)
{
    AnimationBox &wheel = *window.wheelBox;
    const AnimationObject *pointer = wheel.scene().object(state.pointerId);
    if (!pointer)
        return;
    // Restarting the rotation from inside its own notification also restarts its step
    // timing; the wheel box stamps the step with the tick's time all the same.
    const SpinOrder order = nextOrder(*pointer, random);
    wheel.startAutoRotate(state.pointerId, order.stepAngle, order.interval, 0, order.duration);
}

} // namespace raffle
