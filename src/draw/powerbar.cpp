#include "draw/powerbar.h"

#include "controls/animationbox.h"
#include "controls/opaquelabel.h"
#include "controls/placement.h"
#include "controls/statepicturebutton.h"
#include "core/clock.h"
#include "core/numbers.h"
#include "core/randomgenerator.h"
#include "shell/mainwindow.h"
#include "shell/programstate.h"

#include <QPushButton>

namespace raffle {

namespace {

constexpr int barPeriodMs = 10;
constexpr int coverFull = emptyBarCoverHeight; // the scale is hidden
constexpr int coverEmpty = 0;  // the whole scale shows
constexpr int coverStep = 2;
constexpr int shrinking = 1;
constexpr int growing = 2;

// The launch draws the first step angle between this and the power-dependent bound.
constexpr int launchAngleAnchor = 40;
constexpr int launchInterval = 10; // ms

} // namespace

void focusStartButton(MainWindow &window)
{
    // Qt raises no focus-in for the widget that already has the focus.
    window.startButton->setFocus(Qt::MouseFocusReason);
}

void startPowerBar(MainWindow &window, ProgramState &state)
{
    // Writing the running period again does not restart the timer.
    window.powerTimer->setPeriod(barPeriodMs);
    state.powerBarDirection = shrinking;
}

void stepPowerBar(MainWindow &window, ProgramState &state)
{
    OpaqueLabel &cover = *window.powerCover;
    // The height is read back after writing it: the control limits what it takes.
    if (state.powerBarDirection == shrinking) {
        setControlHeight(cover, truncateToInt32(double(cover.height()) - coverStep));
        if (cover.height() == coverEmpty)
            state.powerBarDirection = growing;
    } else {
        // Growing, and also a bar ticking before it was ever started (direction 0).
        setControlHeight(cover, truncateToInt32(double(cover.height()) + coverStep));
        if (cover.height() == coverFull)
            state.powerBarDirection = shrinking;
    }
}

void resetPowerBar(MainWindow &window)
{
    window.powerTimer->setPeriod(0);
    setControlHeight(*window.powerCover, coverFull);

    // The focus goes to the apply button even while the settings panel is hidden (Qt lets a
    // hidden widget hold it). Should the button ever refuse it, the focus is dropped
    // instead: either way it leaves the start button, and the next arrival there raises a
    // fresh focus-gained.
    window.applyButton->setFocus(Qt::OtherFocusReason);
    if (QWidget *current = window.focusWidget(); current && current != window.applyButton)
        current->clearFocus();
}

void startSpin(MainWindow &window, ProgramState &state, RandomGenerator &random)
{
    window.powerTimer->setPeriod(0);

    // A cover of 0 .. 200 px (even) gives a bound of 201 .. 1 (odd); below 40 the range
    // turns round.
    const int coverHeight = window.powerCover->height();
    const std::int32_t bound = truncateToInt32(201.0 - coverHeight);
    state.spinStepAngle = random.drawInclusive(launchAngleAnchor, bound);
    state.spinInterval = launchInterval;
    window.wheelBox->startAutoRotate(state.pointerId, state.spinStepAngle, state.spinInterval);

    // Qt would pass the focus of a disabled widget on to the next control in the tab
    // chain, whose own focus handling (the card box's keypad) must not run on a launch.
    window.startButton->clearFocus();
    window.startButton->setEnabled(false);
}

} // namespace raffle
