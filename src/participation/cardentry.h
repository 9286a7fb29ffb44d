#pragma once

namespace raffle {

class MainWindow;
class MessageBoxes;
class OpenFiles;
struct ProgramState;

// The member card entry on the main window: the card box 编辑框9, its keypad 外形框10 and
// the confirm button 按钮2. Reachable only in members mode, when the entry is visible.

// The card box gained the focus: the keypad appears. Only a card check hides it again.
void showKeypad(MainWindow &window);

// A keypad digit (0..9): appended at the end of the card, wherever the caret or the
// selection is; a full box (18 bytes) takes nothing.
void appendCardDigit(MainWindow &window, int digit);

// 清除: the card box is emptied.
void clearCard(MainWindow &window);

// The confirm button: a listed card that has not taken part today enables the start
// button and is recorded at once, before any spin; any other non-empty card is turned
// away with a message that waits to be dismissed. A refusal never disables the start
// button, so a pending turn survives it. An empty box is ignored without a message.
void checkCard(MainWindow &window, ProgramState &state, OpenFiles &files, MessageBoxes &messages);

} // namespace raffle
