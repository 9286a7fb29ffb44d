#include "draw/landing.h"

#include "controls/animationbox.h"
#include "controls/messageboxes.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "draw/prizetableview.h"
#include "draw/startbutton.h"
#include "ledger/ledger.h"
#include "model/award.h"
#include "model/programstate.h"
#include "model/wheel.h"
#include "presentation/banner.h"
#include "presentation/sounds.h"
#include "windows/congratulationwindow.h"
#include "windows/keyboardkeeper.h"
#include "windows/mainwindow.h"

#include <QPointer>

#include <chrono>
#include <string>

namespace raffle {

namespace {

// How long the announcement stays up while events go on being dispatched.
constexpr std::chrono::milliseconds announcementTime{2000};

} // namespace

void settleLanding(MainWindow &window, ProgramState &state, Clock &clock, Mp3Player &player, MessageBoxes &messages,
                   Ledger &ledger)
{
    // The needle's areas say which slots it touched; the ledger decides the award from the
    // stock it holds, records it and says what it awarded; the kiosk shows that outcome.
    LandingRequest landing;
    landing.time = clock.localDateTime();
    landing.touchedSlots = touchedSlots(window.wheelBox->scene(), state.pointerId);
    landing.card = state.turnCard;
    state.turnCard.clear();
    const LandingOutcome outcome = ledger.recordLanding(landing);
    if (!outcome.committed) {
        // Nothing was awarded nor counted: the participant plays the turn again, once the
        // ledger takes landings.
        state.turnCard = landing.card;
        grantTurn(window, state, ledger);
        return;
    }
    applyLandingOutcome(state, outcome);
    if (outcome.slot != 0)
        showPrizeQuantity(window, state, outcome.slot);
    // Where kiosks share an event, the table as every kiosk's landings and applies left
    // it: another kiosk may have taken stock or applied new prizes since this one looked.
    if (ledger.shared()) {
        if (const std::optional<LedgerEvent> event = ledger.currentEvent())
            showEventPrizes(window, state, *event);
    }
    // A daily limit this award reached holds its prize back from the next landing on.
    if (!state.plan.empty())
        showHeldBackPrizes(window, state, ledger);

    // Escape closes the window early and it deletes itself; the guard lets the sequence
    // go on without it.
    QPointer<CongratulationWindow> announcement = CongratulationWindow::load();
    announcement->messageLabel->setCaption("恭喜您获得"_gbk + state.wonPrizeName + "\r\n感谢您的参与!"_gbk);
    playWinJingle(state, player);
    clock.waitDispatching(announcementTime);
    if (announcement)
        announcement->destroy();
    // The kiosk screen takes the keyboard back (the keeper already did if Escape closed the
    // announcement): with no window manager nothing else would, and the start button
    // would never gain the focus again.
    KeyboardKeeper::giveKeyboardTo(window);
    applyMusicSetting(window, state, player);

    state.bannerSuffix = bannerWinnersText(state.winnerCount);
    updateBannerText(window, state, true);

    if (raffleIsOver(state)) {
        messages.show(&window, std::string(), "抽奖活动已结束.感谢使用!"_gbk, MessageBoxes::Icon::None);
        window.releaseSpot->hide();
    }
}

} // namespace raffle
