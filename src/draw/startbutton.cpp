#include "draw/startbutton.h"

#include "controls/animationbox.h"
#include "controls/opaquelabel.h"
#include "controls/placement.h"
#include "controls/statepicturebutton.h"
#include "core/clock.h"
#include "core/randomgenerator.h"
#include "ledger/ledger.h"
#include "model/programstate.h"
#include "model/spin.h"
#include "windows/mainwindow.h"

#include <QPushButton>

#include <chrono>

using namespace std::chrono_literals;

namespace raffle {

namespace {

constexpr std::chrono::milliseconds barPeriod{10};

} // namespace

void showPowerBar(MainWindow &window, const ProgramState &state)
{
    setControlHeight(*window.powerCover, state.powerBar.coverHeight);
}

void focusStartButton(MainWindow &window)
{
    // Qt raises no focus-in for the widget that already has the focus.
    window.startButton->setFocus(Qt::MouseFocusReason);
}

void startPowerBar(MainWindow &window, ProgramState &state)
{
    // Writing the running period again does not restart the timer.
    window.powerTimer->setPeriod(barPeriod);
    state.powerBar.start();
}

void stepPowerBar(MainWindow &window, ProgramState &state)
{
    state.powerBar.step();
    showPowerBar(window, state);
}

void resetPowerBar(MainWindow &window, ProgramState &state)
{
    window.powerTimer->setPeriod(0ms);
    state.powerBar.empty();
    showPowerBar(window, state);
    // The focus goes to the apply button even while the settings panel is hidden (Qt lets a
    // hidden widget hold it). Should the button ever refuse it, the focus is dropped
    // instead: either way it leaves the start button, and the next arrival there raises a
    // fresh focus-gained.
    window.applyButton->setFocus(Qt::OtherFocusReason);
    if (QWidget *current = window.focusWidget(); current && current != window.applyButton)
        current->clearFocus();
}

void startSpin(MainWindow &window, const ProgramState &state, RandomGenerator &random)
{
    window.powerTimer->setPeriod(0ms);

    const SpinOrder order = launchOrder(state.powerBar.coverHeight, random);
    window.wheelBox->startAutoRotate(state.pointerId, order.stepAngle, order.interval);
    // Qt would pass the focus of a disabled widget on to the next control in the tab
    // chain, whose own focus handling (the card box's keypad) must not run on a launch.
    window.startButton->clearFocus();
    window.startButton->setEnabled(false);
}

void grantTurn(MainWindow &window, ProgramState &state, const Ledger &ledger)
{
    if (ledger.reachable()) {
        window.startButton->setEnabled(true);
        return;
    }
    window.startButton->setEnabled(false);
    state.turnWaits = true;
}

void showLedgerReachable(MainWindow &window, ProgramState &state, bool reachable)
{
    if (!reachable) {
        // A spin already launched lands as usual: the ledger says whether it counted.
        if (window.startButton->isEnabled()) {
            resetPowerBar(window, state);
            window.startButton->setEnabled(false);
            state.turnWaits = true;
        }
        return;
    }
    if (state.turnWaits) {
        state.turnWaits = false;
        window.startButton->setEnabled(true);
    }
}

} // namespace raffle
