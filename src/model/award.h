#pragma once

// The award: which slot a landing wins and what it takes. The rule lives here once; the
// ledger applies it to the stock it holds (a kiosk's own file, or the server every kiosk
// of an event shares), in the transaction that records the landing, and the kiosk shows
// the outcome the ledger returns.

#include "model/prizetable.h"

#include <QDateTime>

#include <cstdint>
#include <string>
#include <vector>

namespace raffle {

struct ProgramState;

// A landing of the needle as the kiosk saw it.
struct LandingRequest {
    QDateTime time; // local time
    // The slots of the landing areas the needle touched, in area order (see wheel.h); a
    // needle on a border touches two.
    std::vector<int> touchedSlots;
    std::string card; // members mode: the card that released the turn; else empty
};

// What became of a landing at the ledger.
struct LandingOutcome {
    // False when the ledger did not commit the landing (a shared ledger's server that did
    // not answer): nothing was awarded nor recorded, and the participant gets the turn back.
    bool committed = true;
    int slot = 0;                 // the slot awarded, 1..4; 0: nothing
    std::string prizeName;        // the prize won, or the no-prize text
    std::int32_t stockLeft = 0;   // an award: the slot's count after it
    std::string quantity;         // an award: the slot's quantity text after it
    std::int32_t winnerCount = 0; // the event's winners after this landing
};

// A slot awards while its count is not 0. A negative count is a prize without a limit: it
// awards at every landing and goes on counting down.
bool awards(std::int32_t stock);

// Of the touched slots, in area order, the last one that awards with the stock given per
// slot (index slot - 1); 0 when none does. A landing awards at most one slot, so that a
// needle on a border never takes stock for two prizes, and a slot with nothing left yields
// to the other one the needle touches.
int awardedSlot(const std::vector<int> &touchedSlots, const std::array<std::int32_t, 4> &stock);

// One unit taken from the prize: its count goes down by one and is written back into its
// quantity text in decimal. Counts are 32-bit and wrap rather than overflow: a count of
// -2147483648 goes on to 2147483647.
void takeOne(Prize &prize);

// The winner count after one more winner, wrapping as the counts do.
std::int32_t oneMoreWinner(std::int32_t winnerCount);

// Whether an award may be voided, as the ledger finds it: an award stands until the
// operator voids it once, and only an award of the event that runs may be voided (a void
// of an earlier event would give its stock to a table that no longer holds it).
enum class VoidVerdict {
    Voidable,
    NoSuchAward,   // no landing of that id, or a landing that awarded nothing
    AlreadyVoided, // a void is final: it cannot be voided again
    EarlierEvent,  // the award belongs to an event that has since closed
};

struct AwardOnRecord {
    bool found = false;
    int slot = 0; // 0: the landing awarded nothing
    bool voided = false;
    std::int64_t eventId = 0;
};
VoidVerdict judgeVoid(const AwardOnRecord &award, std::int64_t currentEventId);

// A voided award gives its unit back to the slot it came from, while the slot still holds
// that prize (one the operator has since replaced keeps the replacement's count): the
// count goes up by one, wrapping as takeOne does, and is written back into the quantity
// text. Returns whether the slot took it.
bool giveOneBack(Prize &slotPrize, const std::string &awardedName);

// The winner count after one winner less, wrapping as the counts do.
std::int32_t oneWinnerLess(std::int32_t winnerCount);

// The kiosk takes a committed outcome over: the prize won is announced, the awarded slot
// shows what the ledger left of it, and the winner count is the event's.
void applyLandingOutcome(ProgramState &state, const LandingOutcome &outcome);

} // namespace raffle
