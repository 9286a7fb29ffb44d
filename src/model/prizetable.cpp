/*
 * Runs the prize table from loading to the raffle's end. An award lowers a slot's stock and
 * rewrites its quantity text; marking renames slots whose text is "0", and the end is judged from
 * the names alone.
 */
#include "model/prizetable.h"

#include "core/gbk.h"
#include "core/numbers.h"
#include "model/programstate.h"

namespace raffle {

namespace {

std::int32_t wrappingAdd(std::int32_t value, std::int32_t delta)
{
    // Unsigned addition wraps where signed overflow would be undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
}

} // namespace

const std::string &noPrizeText()
{
    static const std::string text = "谢谢参与"_gbk;
    return text;
}

void loadPrizeTable(ProgramState &state, const std::array<PrizeSlot, 4> &table)
{
    state.prizes = table;
    for (std::size_t slot = 0; slot < 4; ++slot)
        state.prizeStock[slot] = readNumber(table[slot].quantity);
}

std::array<bool, 4> markExhaustedPrizes(ProgramState &state)
{
    std::array<bool, 4> named{};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (state.prizes[slot].quantity != "0")
            continue;
        state.prizes[slot].name = noPrizeText();
        named[slot] = true;
    }
    return named;
}

void awardSlot(ProgramState &state, int slot)
{
    const std::size_t index = static_cast<std::size_t>(slot - 1);
    // Taken before the stock check, so a slot with no stock still sets the won name.
    state.wonPrizeName = state.prizes[index].name;
    std::int32_t &count = state.prizeStock[index];
    if (count == 0)
        return;
    count = wrappingAdd(count, -1);
    state.winnerCount = wrappingAdd(state.winnerCount, 1);
    // A stock of 1 leaves "0" here, which the next marking matches.
    state.prizes[index].quantity = std::to_string(count);
}

bool raffleIsOver(const ProgramState &state)
{
    for (const PrizeSlot &slot : state.prizes) {
        if (slot.name != noPrizeText())
            return false;
    }
    return true;
}

} // namespace raffle
