#pragma once

namespace raffle {

class Clock;
class Ledger;
class MainWindow;
class MessageBoxes;
class Mp3Player;
struct ProgramState;

// The handler of the wheel's rotation-stopped notification (its argument is ignored):
// awards at most one slot, writes the landing to the ledger (an award together with its
// stock, before anything is announced), announces the result for two seconds with the jingle while
// events go on, puts the music back, rewrites the banner with the number of winners and,
// once every slot is named with the no-prize text, declares the raffle over and hides
// the release spot.
void settleLanding(MainWindow &window, ProgramState &state, Clock &clock, Mp3Player &player, MessageBoxes &messages,
                   Ledger &ledger);

} // namespace raffle
