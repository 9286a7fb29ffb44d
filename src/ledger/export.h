#pragma once

#include <filesystem>
#include <string>

namespace raffle {

class Ledger;

struct ExportResult {
    bool ok = false;
    std::string message; // GBK, for the operator: what was written, or why nothing was
};

// Writes the winners of the current event (or of every event) to `file`. A name ending in
// ".csv" (any case) gives UTF-8 CSV with a byte-order mark, the winners only; any other
// name an Excel workbook: the winners (time, kiosk, slot, prize, card, photo) under a
// frozen header row, and a second sheet with the stock per prize (start, awarded, left).
// The file is written whole or not at all, and not at all while a shared ledger's server
// is away. A CSV cell that a spreadsheet would take for a formula (one starting with '=',
// '+', '-', '@', a tab or a carriage return) is written as text, after an apostrophe.
//
// `ledgerFile` is the kiosk's own ledger file: a target that is that file or one of its
// companions (ledgerfiles.h), by whatever name, is refused and nothing is written, since
// the workbook would take the place of the event's records.
ExportResult exportWinners(Ledger &ledger, const std::filesystem::path &file, bool allEvents,
                           const std::filesystem::path &ledgerFile);

} // namespace raffle
