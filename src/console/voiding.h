#pragma once

namespace raffle {

class Clock;
class ConsoleWindow;
class Ledger;
class MainWindow;
class MessageBoxes;
struct ProgramState;

// "中奖名单" clicked in the settings panel: the console opens over the public screen on the
// current event, the glance for the clock's day and the newest awards first; where kiosks
// share an event, the kiosk filter offers every kiosk that awarded in it. The card column
// shows in members mode only.
void openConsole(ConsoleWindow &console, bool membersMode, const Clock &clock, Ledger &ledger);

// The glance and the list read again, of the kiosk the filter names; the award chosen stays
// chosen while the list still shows it.
void refreshConsole(ConsoleWindow &console, const Clock &clock, Ledger &ledger);

// "撤销中奖" clicked: the award chosen in the list is voided once the operator gives a reason
// and confirms it; the ledger records the void and gives the prize back to the stock in one
// transaction. A void of an award voided already, of an earlier event's, or one the ledger
// cannot write now is refused with a message that says why. After a void the public screen
// follows at once (showVoidedEvent) and the console is read again.
void voidChosenAward(ConsoleWindow &console, MainWindow &window, ProgramState &state, const Clock &clock,
                     Ledger &ledger, MessageBoxes &messages);

// The public screen after a void: the legend's names and quantities as the ledger holds them
// (a slot that read "谢谢参与" because it was used up gets its name back), the banner's count
// of winners and, in everyone mode, the release spot of a raffle that the void reopened. The
// settings panel's boxes of the slot follow too, so that the next apply does not put back the
// count before the void.
void showVoidedEvent(MainWindow &window, ProgramState &state, Ledger &ledger, int slot);

} // namespace raffle
