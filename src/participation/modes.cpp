/*
 * Carries the choice of who may spin into the window in two stages. Choosing a mode switches the
 * card entry at once, and followChosenMode sends radios set by the program down the same two
 * paths. Applying reads the radio afresh and settles the start button and the release spot.
 */
#include "participation/modes.h"

#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "draw/prizetableview.h"
#include "draw/startbutton.h"
#include "model/memberfiles.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"

#include <QPushButton>
#include <QRadioButton>

namespace raffle {

namespace {

void setCardEntryVisible(MainWindow &window, bool visible)
{
    window.cardPrompt->setVisible(visible);
    window.cardBox->setVisible(visible);
    window.cardConfirmButton->setVisible(visible);
}

} // namespace

void chooseMembersMode(MainWindow &window, ProgramState &state, OpenFiles &files)
{
    setCardEntryVisible(window, true);
    loadMemberList(state, files);
    showExhaustedPrizes(window, state);
}

void chooseEveryoneMode(MainWindow &window, ProgramState &state)
{
    setCardEntryVisible(window, false);
    showExhaustedPrizes(window, state);
}

void followChosenMode(MainWindow &window, ProgramState &state, OpenFiles &files)
{
    const bool membersMode = window.membersRadio->isChecked();
    // The card box's own hidden flag records the mode last shown: hidden with members chosen, or
    // shown with everyone chosen, needs work. isVisible() would also be false under a hidden
    // parent.
    if (window.cardBox->isHidden() != membersMode)
        return;
    if (membersMode)
        chooseMembersMode(window, state, files);
    else
        chooseEveryoneMode(window, state);
}

void releaseStartButton(MainWindow &window, ProgramState &state, const Ledger &ledger)
{
    // The operator releases a turn that belongs to no card.
    state.turnCard.clear();
    grantTurn(window, state, ledger);
    state.powerBar.empty();
    showPowerBar(window, state);
    showExhaustedPrizes(window, state);
}

void applyParticipationMode(MainWindow &window, ProgramState &state, const Ledger &ledger)
{
    const bool membersMode = window.membersRadio->isChecked();
    // Cleared before the branch, so in members mode no earlier waiting turn outlives the apply.
    state.turnWaits = false;
    if (membersMode)
        window.startButton->setEnabled(false);
    else
        grantTurn(window, state, ledger);
    window.releaseSpot->setVisible(!membersMode);
}

} // namespace raffle
