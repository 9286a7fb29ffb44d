#include "participation/modes.h"

#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/placement.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "draw/powerbar.h"
#include "draw/prizetable.h"
#include "participation/memberfiles.h"
#include "shell/mainwindow.h"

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
    markExhaustedPrizes(window);
}

void chooseEveryoneMode(MainWindow &window)
{
    setCardEntryVisible(window, false);
    markExhaustedPrizes(window);
}

void releaseStartButton(MainWindow &window)
{
    window.startButton->setEnabled(true);
    setControlHeight(*window.powerCover, emptyBarCoverHeight);
    markExhaustedPrizes(window);
}

void applyParticipationMode(MainWindow &window)
{
    const bool membersMode = window.membersRadio->isChecked();
    window.startButton->setEnabled(!membersMode);
    window.releaseSpot->setVisible(!membersMode);
}

} // namespace raffle
