#pragma once

namespace raffle {

class MainWindow;
class RandomGenerator;
struct ProgramState;

// The spin on the wheel box: the model's orders (model/spin.h) put into effect.

// Answer to every move of the pointer during a spin: the pointer's rotation goes on by
// the spin's next order (see model/spin.h); the crawl's end raises the wheel box's
// rotation-stopped notification.
void advanceSpin(MainWindow &window, ProgramState &state, RandomGenerator &random);

} // namespace raffle
