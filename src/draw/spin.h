#pragma once

namespace raffle {

class MainWindow;
class RandomGenerator;
struct ProgramState;

// Answer to every move of the pointer during a spin. Each notified step slows the
// rotation down: one degree less per step and one millisecond more between steps. Once
// the step is down to one degree the pointer crawls, and every crawl step re-arms a
// random stop deadline 100 .. 1500 ms ahead; the spin ends at the first step whose fresh
// deadline passes before the next step falls due, which raises the wheel box's
// rotation-stopped notification.
void advanceSpin(MainWindow &window, ProgramState &state, RandomGenerator &random);

} // namespace raffle
