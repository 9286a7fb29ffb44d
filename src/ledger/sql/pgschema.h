#pragma once

// The shared ledger's tables on the server and how a database of any earlier version is
// brought up to date.

#include "ledger/pg/db.h"

namespace raffle::pgschema {

// The version this program writes, kept in the one row of schema_version (0: a database
// without the ledger's tables).
int currentVersion();

// Brings the database up to currentVersion(): every missing step in order, with the new
// version number, in one transaction. A database already up to date is not written to.
// Returns the version the database holds, which is newer than currentVersion() when a
// newer program made it; such a database is left untouched. Throws pg::Failure.
// `target` stops at an earlier version, as an older program left its databases.
int migrate(pg::Connection &db, pg::Deadline deadline, int target = currentVersion());

} // namespace raffle::pgschema
