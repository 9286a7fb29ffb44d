#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace raffle {

struct ProgramState;

// One prize slot as the operator set it in the settings panel, GBK: the prize's name and
// its quantity text. An award writes the count left back into the quantity text.
struct PrizeSlot {
    std::string name;
    std::string quantity;
};

// "谢谢参与", the name of a slot with no prize left, and of a landing that awards nothing.
const std::string &noPrizeText();

// The operator's slots become the raffle's prize table: names and quantity texts unchanged,
// and each slot's stock read from its quantity text (as a number, truncated, low 32 bits
// kept). Slot i is index i - 1.
void loadPrizeTable(ProgramState &state, const std::array<PrizeSlot, 4> &table);

// Gives every slot whose quantity text is exactly "0" the no-prize text as its name, and
// returns which slots it named. Works on the texts alone, never on the stock: only the
// exact text an award writes on reaching zero counts (an operator's 0 reads as an empty
// text, and a negative count never gets there).
std::array<bool, 4> markExhaustedPrizes(ProgramState &state);

// One award for `slot` (1..4): wonPrizeName becomes the slot's name, and a count other
// than 0 (negative ones included) goes down by one, adds a winner and is written back
// into the slot's quantity text in decimal. The counts are 32-bit and wrap rather than
// overflow: a count of -2147483648 goes on to 2147483647.
void awardSlot(ProgramState &state, int slot);

// The raffle is over once every slot is named with the no-prize text.
bool raffleIsOver(const ProgramState &state);

} // namespace raffle
