#pragma once

#include <filesystem>
#include <vector>

namespace raffle {

// The kiosk's own ledger file in its data folder.
std::filesystem::path ledgerFileIn(const std::filesystem::path &dataDirectory);

// The files SQLite keeps under a ledger file's name: the file itself, its write-ahead log,
// the log's shared-memory index and a rollback journal, whether they exist now or not.
std::vector<std::filesystem::path> ledgerFileSet(const std::filesystem::path &ledgerFile);

// True when a file written at `target` would land on the ledger or one of its companions,
// however the target is spelled: a relative name, "./raffle.db", another spelling of the
// folder, a symbolic or hard link. Existing files are compared as the system identifies
// them (device and inode); a companion that does not exist yet by its name in the same
// folder. Only looks the files up (stat), never opens them: closing any descriptor of the
// ledger's files in this process would drop the ledger's locks on them.
bool landsOnLedger(const std::filesystem::path &target, const std::filesystem::path &ledgerFile);

} // namespace raffle
