#pragma once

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
};

// The members mode's card check. A listed card that has not taken part today is recorded
// at once, before any spin: a member let through who never spins has still used the day's
// turn. A turn the daily file does not hold could be played again with the same card, so
// a card whose record cannot be written is turned away, and dailyFileNotice says why for
// the operator (it is cleared once a record is written). The daily file is not opened
// for a card that is not listed. An admitted card becomes the turn's card (turnCard).
CardVerdict checkCard(ProgramState &state, OpenFiles &files, const std::string &card);

} // namespace raffle
