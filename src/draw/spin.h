#pragma once

namespace raffle {

class MainWindow;
class RandomGenerator;
struct ProgramState;

// Answer to every move of the pointer during a spin: the pointer's rotation goes on by
// the spin's next order (see model/spin.h); the crawl's end raises the wheel box's
// rotation-stopped notification.
void advanceSpin(MainWindow &window, ProgramState &state, RandomGenerator &random);

} // namespace raffle
