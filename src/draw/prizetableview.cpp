/*
 * Carries prizes between the settings panel's boxes, the program state and the legend. Applying
 * the form goes from the boxes through the state to the legend; a ledger event goes into the state
 * and the legend at once, but into the boxes only while the panel is closed. Holding a prize back
 * changes its caption and a flag, not its stored name.
 */
#include "draw/prizetableview.h"

#include "controls/editbox.h"
#include "controls/picturebox.h"
#include "controls/transparentlabel.h"
#include "ledger/ledger.h"
#include "model/programstate.h"
#include "presentation/banner.h"
#include "windows/mainwindow.h"

#include <QGroupBox>

namespace raffle {

void applyPrizeForm(MainWindow &window, ProgramState &state)
{
    PrizeTable table;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        table[slot].name = window.prizeNameBoxes[slot]->gbkText();
        table[slot].quantity = window.prizeQuantityBoxes[slot]->gbkText();
        table[slot].picture = window.settingsPictures[slot]->picture();
    }
    loadPrizeTable(state, table);
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendNames[slot]->setCaption(state.prizes[slot].name);
}

void refreshLegendPictures(MainWindow &window)
{
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendPictures[slot]->setVisible(window.settingsPictures[slot]->hasPicture());
}

void showExhaustedPrizes(MainWindow &window, ProgramState &state)
{
    // Only the flagged slots are rewritten, so text being edited in the other name boxes survives.
    const std::array<bool, 4> named = markExhaustedPrizes(state);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (!named[slot])
            continue;
        window.legendNames[slot]->setCaption(state.prizes[slot].name);
        window.prizeNameBoxes[slot]->setGbkText(state.prizes[slot].name);
    }
}

void showPrizeQuantity(MainWindow &window, const ProgramState &state, int slot)
{
    // Slot 1 is index 0; callers leave out slot 0, a landing without a prize slot.
    const std::size_t index = static_cast<std::size_t>(slot - 1);
    window.prizeQuantityBoxes[index]->setGbkText(state.prizes[index].quantity);
}

void showHeldBackPrizes(MainWindow &window, ProgramState &state, Ledger &ledger)
{
    // With an empty plan all four flags stay false, so the loop below puts every real name back.
    std::array<bool, 4> held{};
    if (!state.plan.empty()) {
        const std::optional<PlanToday> today = ledger.planToday();
        // When the ledger gives no answer, the flags and captions of the last successful call
        // stay.
        if (!today)
            return;
        held = heldBack(state.plan, today->time.time(), today->awarded);
    }
    state.heldBack = held;
    // state.prizes keeps the real name, from which the caption is restored once the slot is no
    // longer held.
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendNames[slot]->setCaption(held[slot] ? noPrizeText() : state.prizes[slot].name);
}

// Captions every slot with its real name, even one held back, so showHeldBackPrizes has to run
// afterwards, as it does after a landing.
void showEventPrizes(MainWindow &window, ProgramState &state, const LedgerEvent &event)
{
    // The operator's form is left as it stands while the panel is open: its edits are the
    // operator's until applied. A panel not built yet starts with the event's values.
    const bool formOpen = window.hasPanels() && window.settingsPanel->isVisible();
    MainWindow::FormValues &form = window.form;
    // The plan in force follows the event even while the panel is open; only planForm, the form's
    // copy, waits.
    state.plan = event.settings.plan;
    if (!formOpen)
        state.planForm = event.settings.plan;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const Prize &prize = event.settings.prizes[slot];
        state.prizes[slot] = prize;
        window.legendNames[slot]->setCaption(prize.name);
        if (window.legendPictures[slot]->picture() != prize.picture)
            window.legendPictures[slot]->setPicture(prize.picture);
        if (formOpen)
            continue;
        if (!window.hasPanels()) {
            form.prizes[slot] = prize;
            continue;
        }
        window.prizeNameBoxes[slot]->setGbkText(prize.name);
        window.prizeQuantityBoxes[slot]->setGbkText(prize.quantity);
        if (window.settingsPictures[slot]->picture() != prize.picture)
            window.settingsPictures[slot]->setPicture(prize.picture);
    }
    // Judged by the event's pictures, not the panel's as in refreshLegendPictures: an open panel
    // may hold a picture not yet applied.
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendPictures[slot]->setVisible(!event.settings.prizes[slot].picture.isEmpty());
    // The slogan follows the same three cases as the prizes: no panels, the form values; panel
    // closed, the box; panel open, left alone.
    if (!window.hasPanels())
        form.slogan = event.settings.slogan;
    else if (!formOpen)
        window.sloganBox->setGbkText(event.settings.slogan);
    // An event without winners yet (another kiosk may just have started it) shows the start
    // sentence again.
    state.winnerCount = event.winnerCount;
    state.bannerSuffix = event.winnerCount != 0 ? bannerWinnersText(event.winnerCount) : bannerStartText();
    updateBannerText(window, state, true);
}

} // namespace raffle
