#pragma once

// The records on their way to the kiosk's file, and how each is written in one transaction.

#include "ledger/ledger.h"
#include "ledger/sqlite/db.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace raffle::sqliteledger {

struct ApplyEntry {
    QDateTime time;
    LedgerSettings settings;
    std::array<std::string, 4> pictureHashes; // empty: no picture
    bool newEvent = false;
    // Set when the apply restores the kiosk's whole event in a new file.
    std::optional<std::int32_t> winnerCount;
    // What the apply put into each slot (see the schema's step 3).
    std::array<std::int64_t, 4> added{};
};

// What an apply puts into each slot of `before`, the event's table just before it (none:
// the apply opens the event): its stock, less what the same prize still had there.
std::array<std::int64_t, 4> addedBy(const LedgerSettings &settings, const std::optional<LedgerEvent> &before);

// A landing as decided: what the kiosk saw and what the ledger awarded.
struct LandingEntry {
    LandingRequest request;
    LandingOutcome outcome;
};

struct PhotoEntry {
    QDateTime time;
    std::string fileName;
    bool linked = false; // to the latest award of the event, decided when it was taken
};

// A record on its way to the file. The writer adds it to the file's current event, in
// order; the event id is the one the kiosk knew it by, for the lists read meanwhile.
struct Pending {
    std::variant<ApplyEntry, LandingEntry, PhotoEntry> record;
    std::int64_t eventId = 0;
    bool opensEvent = false;
};

// The file's current event, 0 when it holds none.
std::int64_t currentEventId(sqlite::Connection &db);

// Writes `pending` into the file's current event (opening one when it says so or the file
// holds none) in one transaction, and returns that event's id. Throws sqlite::Failure.
std::int64_t writeRecord(sqlite::Connection &db, const std::string &kiosk, const Pending &pending);

} // namespace raffle::sqliteledger
