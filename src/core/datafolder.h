#pragma once

#include <filesystem>
#include <system_error>

// The data folder: where the kiosk keeps the files it writes (the member file, the daily
// file, the ledger, the photos) and reads its raffle.ini from. A copy of the program
// unpacked into a folder of its own keeps them beside itself; an installed program, whose
// folder it may not write, keeps them in the user's data folder.
namespace raffle {

// The data folder for a program in `programFolder`:
//  - `requested` when it is not empty (raffle --data-dir DIR), made absolute against the
//    working directory;
//  - else the program folder, when this process may create files in it and it is not one
//    of the system's program folders (/usr/bin and the like, where even root keeps no
//    data);
//  - else "raffle" in `userDataHome`.
// Nothing is created or changed here.
std::filesystem::path chooseDataFolder(const std::filesystem::path &programFolder,
                                       const std::filesystem::path &requested,
                                       const std::filesystem::path &userDataHome);

// The user's data home: $XDG_DATA_HOME when it holds an absolute path, else
// ~/.local/share.
std::filesystem::path userDataHome();

// Whether `folder` is one of the system's program folders: /bin, /sbin, /usr/bin,
// /usr/sbin, /usr/local/bin, /usr/local/sbin, /usr/games, /usr/local/games, or the folder
// this build installs the program to.
bool isSystemProgramFolder(const std::filesystem::path &folder);

// Creates the folder, and its parents, when missing. An error when it cannot be made or a
// file that is not a folder stands in its place.
std::error_code makeDataFolder(const std::filesystem::path &folder);

// The kiosk's own ledger in the data folder.
inline constexpr const char *ledgerFileName = "raffle.db";

// Whether a file of this name is the ledger or one that SQLite keeps beside it while the
// ledger is open (its -wal, -shm or -journal). Only the ledger may open them: SQLite's
// locks are POSIX record locks, which the process loses when any descriptor of the file it
// holds closes, and an unlocked ledger lets the next outside reader delete its WAL.
bool isLedgerFile(const std::filesystem::path &name);

} // namespace raffle
