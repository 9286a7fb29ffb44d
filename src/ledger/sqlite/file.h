#pragma once

// The kiosk's ledger file kept safe: what its name holds is looked at before SQLite is let
// near it, and why a record was not written is put in the operator's words.

#include "ledger/sqlite/db.h"

#include <filesystem>
#include <string>

namespace raffle::sqliteledger {

// Long enough to ride out another program's short read or checkpoint, short enough that
// a file held for good never holds up the draw noticeably: the record then waits in memory.
inline constexpr int busyTimeoutMilliseconds = 200;

// A file this program must not write to, with the reason for the operator (GBK).
struct Unusable {
    std::string reason;
};

// A name that holds no file the ledger can be kept in: a FIFO, a socket, a device, a
// folder, a link to nothing or links in a circle. The reason is for the operator (GBK).
struct NotAFile {
    std::string reason;
};

// What the ledger's name holds.
enum class Found {
    Nothing,    // no entry at all: a new ledger
    Ledger,     // a regular file that begins as every SQLite file does, or an empty one
    NotALedger, // a regular file with other bytes: SQLite is not let near it
    NotAFile,   // see NotAFile
    Unreadable, // an entry the system does not let this program read
};

struct AtName {
    Found found = Found::Nothing;
    std::string reason; // GBK, for NotAFile and Unreadable
};

// Looks at the ledger's name without ever waiting on it (see file.cpp).
AtName lookAt(const std::filesystem::path &file);

// A file that is not a ledger, or a damaged one: it is moved aside.
// SQLite's check of every page of the file.
bool sound(sqlite::Connection &db);

bool isBroken(const sqlite::Failure &failure);
// Failures that pass with time (a lock, a full disk) keep the connection; after any other
// the file is opened afresh, and checked again, before the next write.
bool keepsConnection(const sqlite::Failure &failure);
// Why a record was not written, in a few words for the operator (GBK).
std::string reasonFor(const sqlite::Failure &failure, const std::filesystem::path &file);

// True when neither the file nor a journal of it exists; a link, even to nothing, is
// something.
bool nothingAt(const std::filesystem::path &file);

} // namespace raffle::sqliteledger
