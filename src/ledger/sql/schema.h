#pragma once

// The ledger's tables and how a file of any earlier version is brought up to date.

#include "ledger/sqlite/db.h"

namespace raffle::ledgerschema {

// The version this program writes, kept in PRAGMA user_version (0: an empty file).
int currentVersion();

// Brings a file at `version` (0 for a new one) up to currentVersion(): every missing step
// in order, with the new version number, in one transaction. A file that is already up to
// date is not written to.
void migrate(sqlite::Connection &db, int version);

} // namespace raffle::ledgerschema
