#pragma once

namespace raffle {

class Ledger;
class MainWindow;
class OpenFiles;
struct ProgramState;

// Who may spin. The radios 单选框1 "全部" (everyone) and 单选框2 "会员" (members) only show
// or hide the card entry; the start button and the release spot follow the mode when the
// settings are applied (applyParticipationMode). Until then the two halves may disagree.

// 单选框2 clicked: the card entry appears and memberList is reloaded from the member
// file, which is created empty when missing.
void chooseMembersMode(MainWindow &window, ProgramState &state, OpenFiles &files);

// 单选框1 clicked: the card entry disappears; memberList keeps its last content.
void chooseEveryoneMode(MainWindow &window, ProgramState &state);

// The radios were set by the program, not clicked: by the event the ledger resumes, or by
// the form the panels are built with. Setting a radio runs none of its click's work, so
// this runs it, when the card entry does not already follow the radios: a resumed members
// mode shows the card entry and loads memberList, and an apply then waits for a card as it
// does for a mode the operator chose.
void followChosenMode(MainWindow &window, ProgramState &state, OpenFiles &files);

// The release spot 透明标签8 double-clicked: the start button is released for another
// spin (or the turn waits while the ledger cannot award, see grantTurn) and the power bar
// shows empty.
void releaseStartButton(MainWindow &window, ProgramState &state, const Ledger &ledger);

// The last step of apply settings. Members mode: the start button waits for a card check
// and the release spot is hidden. Everyone mode: the start button is granted its turn and
// the spot shown, also after the event has ended.
void applyParticipationMode(MainWindow &window, ProgramState &state, const Ledger &ledger);

} // namespace raffle
