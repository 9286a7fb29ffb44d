#pragma once

namespace raffle {

class MainWindow;
struct ProgramState;

// The settings panel's red line shows the member file's notice, else the daily file's,
// and is hidden when there is neither.
void showFileNotice(MainWindow &window, const ProgramState &state);

} // namespace raffle
