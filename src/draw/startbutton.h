#pragma once

#include "model/powerbar.h"

namespace raffle {

class Ledger;
class MainWindow;
class RandomGenerator;
struct ProgramState;

// The start button 超级按钮1 on the window: its focus, the power bar beside it, the launch
// at its click and the turn that frees it. The bar's rule is the model's (model/powerbar.h):
// the cover 标签3 hides the scale 标签2 and its height (0 .. 200 px, even values only) runs
// down and up while the start button holds the focus. The height at the click is the launch
// power.
//
// A finger takes the same handlers in its own order: landing on the button gives it the focus
// (focusStartButton), so the bar runs while the finger stays down; lifting it on the button
// launches with the height at that instant (startSpin); sliding off before lifting, or a touch
// the system cancels, stops and empties the bar without a launch (resetPowerBar), as the mouse
// leaving over the background does. The button tells a finger from the mouse
// (controls/statepicturebutton.h); the program routes its signals here.

// Mouse moved over the start button: it takes the focus. Nothing happens when it already
// has it, so the bar starts only when the focus arrives from elsewhere.
void focusStartButton(MainWindow &window);

// The start button gained the focus: the bar runs, shrinking first, from whatever height
// the cover has.
void startPowerBar(MainWindow &window, ProgramState &state);

// One tick of the power-bar timer: the cover shrinks or grows by 2 px and turns at 0 and
// at 200.
void stepPowerBar(MainWindow &window, ProgramState &state);

// Mouse moved over the window's own surface: the bar stops, the cover hides the whole
// scale and the focus leaves the start button, so that the next arrival restarts it.
void resetPowerBar(MainWindow &window, ProgramState &state);

// The cover shows the bar's height.
void showPowerBar(MainWindow &window, const ProgramState &state);

// Click on the start button: the bar freezes, the cover height becomes the first step
// angle of the pointer (the lower the cover, the larger the possible angle) and the spin
// starts. The start button stays disabled until another part enables it.

void startSpin(MainWindow &window, const ProgramState &state, RandomGenerator &random);

// A turn released by the operator, a card or a landing the ledger did not take goes to the
// start button, or, while the ledger cannot take an award (a shared ledger's server away),
// waits for it to come back: only the ledger can award.
void grantTurn(MainWindow &window, ProgramState &state, const Ledger &ledger);

// The ledger has turned unreachable or reachable again (the program calls this on each
// turn, see program/watchedledger.h). Away: the start button goes grey and its turn, if it
// held one, waits. Back: a waiting turn goes to the start button.
void showLedgerReachable(MainWindow &window, ProgramState &state, bool reachable);

} // namespace raffle
