/*
 * Fills the raffle's prize table and derives its end from the slots' texts. markExhaustedPrizes
 * has to run before raffleIsOver can see a used-up slot, because the latter compares names and
 * looks at neither quantity nor stock.
 */
#include "model/prizetable.h"

#include "core/gbk.h"
#include "core/numbers.h"
#include "model/programstate.h"

namespace raffle {

std::array<std::int32_t, 4> stockOf(const PrizeTable &table)
{
    std::array<std::int32_t, 4> stock{};
    for (std::size_t slot = 0; slot < 4; ++slot)
        stock[slot] = table[slot].stock;
    return stock;
}

const std::string &noPrizeText()
{
    static const std::string text = "谢谢参与"_gbk;
    return text;
}

void loadPrizeTable(ProgramState &state, const PrizeTable &table)
{
    state.prizes = table;
    // Whatever stock the incoming table carried is overwritten here.
    for (Prize &prize : state.prizes)
        prize.stock = readNumber(prize.quantity);
}

std::array<bool, 4> markExhaustedPrizes(ProgramState &state)
{
    std::array<bool, 4> named{};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (state.prizes[slot].quantity != "0")
            continue;
        state.prizes[slot].name = noPrizeText();
        // Set on each call for a slot at "0", even if an earlier call already renamed it.
        named[slot] = true;
    }
    return named;
}

bool raffleIsOver(const ProgramState &state)
{
    for (const Prize &slot : state.prizes) {
        if (slot.name != noPrizeText())
            return false;
    }
    return true;
}

} // namespace raffle
