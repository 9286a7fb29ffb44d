#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>

namespace raffle {

struct ProgramState;

// One prize slot: what the operator set in the settings panel, what the kiosk shows and
// what the ledger keeps. Texts are GBK. The quantity text is the operator's, until an award
// writes the count left back into it; the stock is the count the awards take from.
struct Prize {
    std::string name;
    std::string quantity;
    std::int32_t stock = 0;
    QByteArray picture; // the picture file's bytes; empty: no picture
};

// The four slots; slot i is index i - 1.
using PrizeTable = std::array<Prize, 4>;

// Each slot's stock, slot i at index i - 1.
std::array<std::int32_t, 4> stockOf(const PrizeTable &table);

// "谢谢参与", the name of a slot with no prize left, and of a landing that awards nothing.
const std::string &noPrizeText();

// The operator's slots become the raffle's prize table: names, quantity texts and pictures
// unchanged, and each slot's stock read from its quantity text (as a number, truncated, low
// 32 bits kept).
void loadPrizeTable(ProgramState &state, const PrizeTable &table);

// Gives every slot whose quantity text is exactly "0" the no-prize text as its name, and
// returns which slots it named. Works on the texts alone, never on the stock: only the
// exact text an award writes on reaching zero counts (an operator's 0 reads as an empty
// text, and a negative count never gets there).
std::array<bool, 4> markExhaustedPrizes(ProgramState &state);

// The raffle is over once every slot is named with the no-prize text.
bool raffleIsOver(const ProgramState &state);

} // namespace raffle
