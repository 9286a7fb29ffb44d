#include "draw/spin.h"

#include "controls/animationbox.h"
#include "core/randomgenerator.h"
#include "shell/mainwindow.h"
#include "shell/programstate.h"

namespace raffle {

namespace {

// Bounds of the crawl's stop deadline, in ms after each crawl step. While the interval is
// below the lower bound a crawl cannot end; above it every step ends it with a chance of
// about (interval - 99) / 1401.
constexpr int crawlDeadlineMin = 100;
constexpr int crawlDeadlineMax = 1500;

} // namespace

void advanceSpin(MainWindow &window, ProgramState &state, RandomGenerator &random)
{
    state.spinInterval += 1;
    // Restarting the rotation from inside its own notification also restarts its step
    // timing; the wheel box stamps the step with the tick's time all the same.
    if (state.spinStepAngle > 1) {
        state.spinStepAngle -= 1;
        window.wheelBox->startAutoRotate(state.pointerId, state.spinStepAngle, state.spinInterval);
        return;
    }
    const int deadline = random.drawInclusive(crawlDeadlineMin, crawlDeadlineMax);
    window.wheelBox->startAutoRotate(state.pointerId, 1, state.spinInterval, 0, deadline);
}

} // namespace raffle
