#pragma once

#include <Qt>

namespace raffle {

class Clock;
class Ledger;
class MainWindow;
class MessageBoxes;
class OpenFiles;
struct ProgramState;

// The member card entry on the main window: the card box 编辑框9, its keypad 外形框10 and
// the confirm button 按钮2. Reachable only in members mode, when the entry is visible.

// The card box gained the focus: the keypad appears. Only a card check hides it again.
void showKeypad(MainWindow &window);

// Whether focus that arrived for `reason` came from the participant (a touch or a click in
// the box, Tab): only that shows the keypad. The program handing the keyboard to the box
// for a card reader, or the window getting the keyboard back after a message, does not.
bool focusShowsKeypad(Qt::FocusReason reason);

// A spin is pending (the start button is free) or under way (the needle turns).
bool spinPendingOrRunning(const MainWindow &window, const ProgramState &state);

// Card readers type the digits and then Enter into whatever holds the keyboard. While the
// program waits for a card (the card entry shown, no operator panel open, no spin pending
// or running) the card box is given the keyboard, so a swipe needs no touch on the screen.
// Does nothing otherwise.
void awaitCard(MainWindow &window, const ProgramState &state);

// From now on a touch in the card box shows the keypad, also when the box already holds
// the keyboard; and keys typed into it while a spin is pending or running are dropped, so
// a swipe then never becomes the start of the next card. The keypad's own keys are not
// affected.
void watchCardBox(MainWindow &window, const ProgramState &state);

// A keypad digit (0..9): appended at the end of the card, wherever the caret or the
// selection is; a full box (18 bytes) takes nothing.
void appendCardDigit(MainWindow &window, int digit);

// 清除: the card box is emptied.
void clearCard(MainWindow &window);

// The confirm button: the card in the box goes through the model's checkCard
// (model/cardcheck.h) and its verdict shows. A listed card that has not taken part today is recorded at once,
// before any spin, and enables the start button once its record is written; any other
// non-empty card, and one whose record cannot be written, is turned away with a message
// that waits to be dismissed. A refusal never disables the start
// button, so a pending turn survives it. An empty box is ignored without a message.
// Enter in the card box runs the same check. Afterwards the card box holds the keyboard
// again if the program still waits for a card. A shared ledger is asked first, for the
// clock's day: a card another kiosk took today gets the same answer as one this kiosk's
// file holds, and a card the server cannot record now is turned away.
void confirmCard(MainWindow &window, ProgramState &state, OpenFiles &files, MessageBoxes &messages, Ledger &ledger,
                 const Clock &clock);

} // namespace raffle
