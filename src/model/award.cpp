/*
 * Works out which prize slot a landing awards, adjusts stock and winner counts, and judges whether
 * a recorded award can be voided. Slots run from 1 to 4 and index arrays at slot - 1, so isSlot
 * guards the lookups. Nothing is kept between calls; changes go into the Prize or ProgramState
 * passed in, where stock and its quantity text are written together.
 */
#include "model/award.h"

#include "model/programstate.h"

namespace raffle {

namespace {

std::int32_t wrappingAdd(std::int32_t value, std::int32_t delta)
{
    // Signed overflow is undefined, so the sum is made unsigned: 2147483647 + 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
}

bool isSlot(int slot)
{
    return slot >= 1 && slot <= 4;
}

} // namespace

bool awards(std::int32_t stock)
{
    // Only zero withholds the prize; a negative stock still awards.
    return stock != 0;
}

int awardedSlot(const std::vector<int> &touchedSlots, const std::array<std::int32_t, 4> &stock)
{
    int slot = 0;
    for (const int touched : touchedSlots) {
        // The last touched slot with stock wins: touches 2, 3 with stocks 5, 1, 0, 4 give 2. With
        // no match the result stays 0.
        if (isSlot(touched) && awards(stock[static_cast<std::size_t>(touched - 1)]))
            slot = touched;
    }
    return slot;
}

void takeOne(Prize &prize)
{
    prize.stock = wrappingAdd(prize.stock, -1);
    prize.quantity = std::to_string(prize.stock);
}

std::int32_t oneMoreWinner(std::int32_t winnerCount)
{
    return wrappingAdd(winnerCount, 1);
}

VoidVerdict judgeVoid(const AwardOnRecord &award, std::int64_t currentEventId)
{
    if (!award.found || !isSlot(award.slot))
        return VoidVerdict::NoSuchAward;
    // Tested before the event, so a voided award of an earlier event reports AlreadyVoided.
    if (award.voided)
        return VoidVerdict::AlreadyVoided;
    if (award.eventId != currentEventId)
        return VoidVerdict::EarlierEvent;
    return VoidVerdict::Voidable;
}

bool giveOneBack(Prize &slotPrize, const std::string &awardedName)
{
    // A slot now holding a differently named prize is left untouched.
    if (slotPrize.name != awardedName)
        return false;
    slotPrize.stock = wrappingAdd(slotPrize.stock, 1);
    slotPrize.quantity = std::to_string(slotPrize.stock);
    return true;
}

std::int32_t oneWinnerLess(std::int32_t winnerCount)
{
    return wrappingAdd(winnerCount, -1);
}

void applyLandingOutcome(ProgramState &state, const LandingOutcome &outcome)
{
    // Set even when no slot was awarded.
    state.winnerCount = outcome.winnerCount;
    if (!isSlot(outcome.slot)) {
        // A landing that awards nothing congratulates on nothing: the announcement names
        // the no-prize text.
        state.wonPrizeName = noPrizeText();
        return;
    }
    state.wonPrizeName = outcome.prizeName;
    Prize &prize = state.prizes[static_cast<std::size_t>(outcome.slot - 1)];
    prize.stock = outcome.stockLeft;
    prize.quantity = outcome.quantity;
}

} // namespace raffle
