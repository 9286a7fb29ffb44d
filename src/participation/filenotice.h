#pragma once

namespace raffle {

class Ledger;
class MainWindow;
struct ProgramState;

// The settings panel's red line shows the member file's notice, else the daily file's,
// else the ledger's (Ledger::redLine()), and is hidden when there is none.
void showFileNotice(MainWindow &window, const ProgramState &state, const Ledger &ledger);

} // namespace raffle
