#pragma once

#include <string>

namespace raffle {

class MainWindow;
struct ProgramState;

// The four prize slots live in the settings panel's edit boxes; the legend beside the
// wheel and prizeStock are copies loaded from them. Slot i is index i - 1 of every
// per-slot array of the window and of prizeStock.

// Copies each slot's name, unchanged, into its legend label, then loads prizeStock from
// the quantity texts (read as numbers, truncated, low 32 bits kept).
void loadPrizeTable(MainWindow &window, ProgramState &state);

// Shows each legend picture exactly when the slot's settings picture holds picture data.
void refreshLegendPictures(MainWindow &window);

// "谢谢参与", the name of a slot with no prize left, and of a landing that awards nothing.
const std::string &noPrizeText();

// Gives every slot whose quantity text is exactly "0" the no-prize text as its name,
// in the legend and in the name box. Works on the texts alone, never on prizeStock.
void markExhaustedPrizes(MainWindow &window);

} // namespace raffle
