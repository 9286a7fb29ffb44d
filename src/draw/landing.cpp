#include "draw/landing.h"

#include "controls/animationbox.h"
#include "controls/messageboxes.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "draw/powerbar.h"
#include "draw/prizetable.h"
#include "ledger/ledger.h"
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

namespace {

// The landing at the kiosk's own ledger: the kiosk awards and the ledger records it.
void settleOwnLanding(MainWindow &window, ProgramState &state, Ledger &ledger, LandingRecord &landing)
{
    if (landing.slot != 0) {
        awardSlot(state, landing.slot);
        showPrizeQuantity(window, state, landing.slot);
        landing.stockLeft = state.prizeStock[static_cast<std::size_t>(landing.slot - 1)];
        landing.quantity = state.prizes[static_cast<std::size_t>(landing.slot - 1)].quantity;
    } else {
        // A landing that awards nothing congratulates on nothing: the announcement names
        // the no-prize text, and counts and winners stay untouched.
        state.wonPrizeName = noPrizeText();
    }
    landing.prizeName = state.wonPrizeName;
    landing.winnerCount = state.winnerCount;
    // The award is in the ledger, with its stock, before the participant is told of it;
    // a ledger that cannot write keeps it in memory, and ledgerNotice says why.
    ledger.recordLanding(landing);
}

// The landing at a shared ledger: its server takes the stock, so the kiosk announces what
// the server awarded. False when the server did not commit the landing.
bool settleSharedLanding(MainWindow &window, ProgramState &state, Ledger &ledger, LandingRecord &landing)
{
    landing.prizeName =
        landing.slot != 0 ? state.prizes[static_cast<std::size_t>(landing.slot - 1)].name : noPrizeText();
    const LandingOutcome outcome = ledger.recordLanding(landing);
    if (!outcome.committed)
        return false;
    state.wonPrizeName = outcome.slot != 0 ? outcome.prizeName : noPrizeText();
    // The table as every kiosk's landings and applies left it: another kiosk may have
    // taken stock or applied new prizes since this kiosk last looked.
    if (const std::optional<LedgerEvent> event = ledger.currentEvent()) {
        showEventPrizes(window, state, *event);
    } else if (outcome.slot != 0) {
        const std::size_t index = static_cast<std::size_t>(outcome.slot - 1);
        state.prizeStock[index] = outcome.stockLeft;
        state.prizes[index].quantity = outcome.quantity;
        showPrizeQuantity(window, state, outcome.slot);
    }
    state.winnerCount = outcome.winnerCount;
    return true;
}

} // namespace

void settleLanding(MainWindow &window, ProgramState &state, Clock &clock, Mp3Player &player, MessageBoxes &messages,
                   Ledger &ledger)
{
    LandingRecord landing;
    landing.time = clock.localDateTime();
    landing.slot = landedSlot(window.wheelBox->scene(), state.pointerId, state.prizeStock);
    landing.card = state.turnCard;
    state.turnCard.clear();
    if (!ledger.shared()) {
        settleOwnLanding(window, state, ledger, landing);
        state.ledgerNotice = ledger.redLine();
    } else {
        const bool committed = settleSharedLanding(window, state, ledger, landing);
        state.ledgerNotice = ledger.redLine();
        showLedgerReachable(window, state, ledger.reachable());
        if (!committed) {
            // Nothing was awarded nor counted: the participant plays the turn again, once
            // the server takes landings.
            state.turnCard = landing.card;
            grantTurn(window, state);
            return;
        }
    }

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
