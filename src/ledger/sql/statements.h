#pragma once

// The statements both ledgers send, each written once: the kiosk's SQLite file and the
// shared server hold the same tables under the same names (schema.cpp, pgschema.cpp beside
// this file), so an award's prize row, a picture kept once, the winners list and the stock
// report read and write them in one text. The texts number their parameters as PostgreSQL
// does ($1, $2, ...); for SQLite they become ?1, ?2, ..., which bind the same numbers.

#include <string>
#include <string_view>

namespace raffle::ledgersql {

enum class Dialect { Sqlite, Postgres };

// `text`, written with PostgreSQL's $N, in the dialect's placeholders.
std::string in(Dialect dialect, std::string_view text);

// The slot's row of the event's prize table, made or replaced: $1 the event, $2 the slot,
// $3 the name, $4 the quantity text, $5 the stock and, with `picture`, $6 the picture's hash
// (null for none). Without it the row keeps the picture it has.
std::string prizeUpsert(Dialect dialect, bool picture);

// A picture is kept once per content: whether the hash $1 is kept already, and keeping it
// with its bytes $2 (nothing when another kiosk kept it meanwhile).
std::string knownPicture(Dialect dialect);
std::string keepPicture(Dialect dialect);

// The awards as the winners list shows them, with the photo last linked to each, oldest
// first: event, time, kiosk, slot, prize, card, photo, landing id, and the void's reason,
// time and kiosk (null while the award stands). The operator's voids are listed, a landing
// voided as never announced is not. `conditions` narrows the landings
// ("AND landing.event_id = $1 "), each ending in a space.
std::string winners(Dialect dialect, std::string_view conditions);

// The console's reads of the event $1, narrowed by `conditions` as above (their placeholders
// numbered after the statement's own): the same columns newest first, older than the landing
// $2 (0: from the newest), at most $3 of them; the awards that stand per local hour ("00" .. "23", count) of the day $2
// ("2026-12-16"); and the kiosks that awarded in it, in name order.
std::string awardsNewestFirst(Dialect dialect, std::string_view conditions);
std::string awardsPerHour(Dialect dialect, std::string_view conditions);
std::string awardingKiosks(Dialect dialect);

// The stock report of the event $1: the prizes its applies put in each slot (slot, name,
// added), in the order they were applied, and the awards per slot and prize (slot, prize,
// the count that stands, the count voided), in the order of each one's first award.
// `conditions` narrows the awards as for winners().
std::string appliedPrizes(Dialect dialect);
std::string awardedPrizes(Dialect dialect, std::string_view conditions);

} // namespace raffle::ledgersql
