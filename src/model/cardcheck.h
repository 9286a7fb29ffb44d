#pragma once

#include <functional>
#include <string>

namespace raffle {

class OpenFiles;
struct ProgramState;

// What the card check makes of a card number.
enum class CardVerdict {
    Empty,       // nothing typed: ignored
    NotMember,   // not in the member list
    Admitted,    // a member's first turn today, recorded in the daily file
    PlayedToday, // the daily file already holds the card
    NotRecorded, // a member's first turn, but the daily file did not take the record
    NotShared,   // a member's first turn here, but the event's shared record cannot be reached
};

// Where several kiosks share one event, its record of the day's cards answers for a card
// that this kiosk's daily file does not hold yet: accepted once per day for the whole
// event, refused when another kiosk has taken it, unavailable while its server is away.
enum class SharedCardAnswer { Accepted, AlreadyPlayed, Unavailable };
using SharedCardRecord = std::function<SharedCardAnswer(const std::string &card)>;

// The members mode's card check. A listed card that has not taken part today is recorded
// at once, before any spin: a member let through who never spins has still used the day's
// turn. A turn the daily file does not hold could be played again with the same card, so
// a card whose record cannot be written is turned away, and dailyFileNotice says why for
// the operator (it is cleared once a record is written). The daily file is not opened
// for a card that is not listed. An admitted card becomes the turn's card (turnCard).
// With a shared record the card is claimed there before the daily file records it, so a
// card another kiosk took today is refused here, and one the server cannot take is
// neither played nor written down.
CardVerdict checkCard(ProgramState &state, OpenFiles &files, const std::string &card,
                      const SharedCardRecord &shared = {});

} // namespace raffle
