#pragma once

#include <array>
#include <cstdint>

namespace raffle {

class AnimationScene;
class MainWindow;
struct ProgramState;
struct Services;

// Landing area i (area order 1..8, index i - 1) lies on a sector of this prize slot.
inline constexpr std::array<int, 8> landingAreaSlots{1, 4, 3, 2, 1, 4, 3, 2};

// The slot a pointer at rest awards, 1..4, or 0 when it awards nothing. A needle on a
// border meets two neighbouring areas; of the areas met, in area order, the last one
// whose slot still has a count other than 0 wins.
int landedSlot(const AnimationScene &wheel, int pointerId, const std::array<std::int32_t, 4> &prizeStock);

// One award for `slot` (1..4): wonPrizeName becomes the slot's name, and a count other
// than 0 (negative ones included) goes down by one, adds a winner and is written back
// into the slot's quantity box in decimal.
void awardSlot(MainWindow &window, ProgramState &state, int slot);

// The handler of the wheel's rotation-stopped notification (its argument is ignored):
// awards at most one slot, announces the result for two seconds with the jingle while
// events go on, puts the music back, rewrites the banner with the number of winners and,
// once every slot is named with the no-prize text, declares the raffle over and hides
// the release spot.
void settleLanding(MainWindow &window, ProgramState &state, Services &services);

} // namespace raffle
