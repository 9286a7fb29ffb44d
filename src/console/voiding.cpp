/*
 * Carries the operator's actions between the console, the ledger and the public screen. A void
 * runs from the chosen row through the reason and the confirmation to the ledger; only if the
 * ledger accepts it does the public screen follow, and the console is read again either way.
 * Opening goes through the same refresh, so the filter, glance, list and count are filled in one
 * place. An award is followed by its landingId, since its row can change with each reading.
 */
#include "console/voiding.h"

#include "console/awardlist.h"
#include "console/consolewindow.h"
#include "console/glanceview.h"
#include "controls/editbox.h"
#include "controls/messageboxes.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "draw/prizetableview.h"
#include "ledger/ledger.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>

namespace raffle {

namespace {

// The kiosk the filter names, GBK; empty for every kiosk.
std::string chosenKiosk(const ConsoleWindow &console)
{
    // isHidden tells whether the filter itself was hidden, while isVisible would also be false
    // whenever the console is not up, as during the refresh in openConsole. Index 0 is the entry
    // for every kiosk, and -1 an empty filter.
    if (console.kioskFilter->isHidden() || console.kioskFilter->currentIndex() <= 0)
        return {};
    return gbk::encodeEncodable(console.kioskFilter->currentText());
}

void fillKioskFilter(ConsoleWindow &console, const EventGlance &glance, bool shared)
{
    console.kioskFilter->setVisible(shared);
    if (!shared)
        return;
    // Kept as text and taken before clear(), because a kiosk's index can differ in the new list. A
    // kiosk no longer in it gives -1 from findText, which becomes entry 0.
    const QString chosen = console.kioskFilter->currentIndex() > 0 ? console.kioskFilter->currentText() : QString();
    console.kioskFilter->clear();
    console.kioskFilter->addItem(QStringLiteral("全部机台"));
    for (const std::string &kiosk : glance.kiosks)
        console.kioskFilter->addItem(gbk::decode(kiosk));
    const int index = chosen.isEmpty() ? 0 : console.kioskFilter->findText(chosen);
    console.kioskFilter->setCurrentIndex(std::max(index, 0));
}

std::string refusalText(VoidResult result, const Ledger &ledger)
{
    switch (result) {
    case VoidResult::AlreadyVoided:
        return "这条中奖记录已经撤销过了"_gbk;
    case VoidResult::EarlierEvent:
        return "这条中奖记录属于以前的活动, 不能撤销"_gbk;
    case VoidResult::NoSuchAward:
        return "中奖记录里没有这条中奖"_gbk;
    case VoidResult::NotWritten:
        // The ledger's own explanation follows the message after a colon when it has one.
        return "撤销未能保存"_gbk + (ledger.problem().empty() ? std::string() : ": " + ledger.problem());
    case VoidResult::Voided:
        break;
    }
    return {};
}

} // namespace

void refreshConsole(ConsoleWindow &console, const Clock &clock, Ledger &ledger)
{
    // Only the id is kept across the reload, which replaces the rows; 0 stands for no choice.
    const std::int64_t chosen = [&] {
        const WinnerRow *award = console.awards().award(console.chosenRow());
        return award ? award->landingId : 0;
    }();
    const std::string kiosk = chosenKiosk(console);
    const EventGlance glance = ledger.glance(kiosk, clock.localDateTime().date());
    // The filter is filled from the event's kiosks before the list is read for its choice.
    fillKioskFilter(console, glance, ledger.shared());
    console.glance->show(glance);
    console.awards().reload(kiosk, glance.listed);
    console.table->setColumnHidden(AwardList::CardColumn, !console.membersMode);
    console.countLabel->setText(QStringLiteral("共 %1 条中奖记录").arg(glance.listed));
    int row = -1;
    // Looks through the rows read so far: with 200 read, an award at row 350 is not found, row
    // stays -1 and choose clears the selection.
    for (int i = 0; chosen != 0 && i < console.awards().rowCount(); ++i) {
        if (console.awards().award(i)->landingId == chosen)
            row = i;
    }
    console.choose(row);
}

void openConsole(ConsoleWindow &console, bool membersMode, const Clock &clock, Ledger &ledger)
{
    // Set before the refresh, which shows or hides the card column by it.
    console.membersMode = membersMode;
    console.kioskFilter->setCurrentIndex(0);
    refreshConsole(console, clock, ledger);
    // The refresh may have scrolled to an award still chosen from the last time; the newest are to
    // be in view on opening.
    console.table->scrollToTop();
    // Over the public screen, centred on it; shown, it takes the keyboard.
    QRect screen(0, 0, 1024, 768);
    // The whole screen, not only its free area: on 1920 x 1080 the console goes to 480, 200. The
    // rectangle above serves when there is no primary screen.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();
    console.move(screen.x() + (screen.width() - ConsoleWindow::windowWidth) / 2,
                 screen.y() + (screen.height() - ConsoleWindow::windowHeight) / 2);
    console.show();
    console.raise();
    console.table->setFocus();
}

void showVoidedEvent(MainWindow &window, ProgramState &state, Ledger &ledger, int slot)
{
    // Taken before showEventPrizes is handed the state, since the last step compares the raffle
    // before and after.
    const bool wasOver = raffleIsOver(state);
    const std::optional<LedgerEvent> event = ledger.currentEvent();
    if (!event)
        return;
    showEventPrizes(window, state, *event);
    // The panel's boxes are the operator's form and stay while it is open; the voided slot's
    // follow all the same, else the next apply would put its count before the void back.
    if (window.hasPanels() && slot >= 1 && slot <= 4) {
        // Read after showEventPrizes, so the boxes get the prize as it stands after the void. Slot
        // 1 is index 0.
        const Prize &prize = state.prizes[static_cast<std::size_t>(slot - 1)];
        window.prizeNameBoxes[static_cast<std::size_t>(slot - 1)]->setGbkText(prize.name);
        window.prizeQuantityBoxes[static_cast<std::size_t>(slot - 1)]->setGbkText(prize.quantity);
    }
    // A finished raffle that the void reopened takes turns again from the release spot.
    if (wasOver && !raffleIsOver(state) && window.hasPanels() && !window.membersRadio->isChecked())
        window.releaseSpot->show();
}

void voidChosenAward(ConsoleWindow &console, MainWindow &window, ProgramState &state, const Clock &clock,
                     Ledger &ledger, MessageBoxes &messages)
{
    const WinnerRow *chosen = console.awards().award(console.chosenRow());
    if (!chosen) {
        messages.show(&console, "撤销中奖"_gbk, "请先在名单中选择一条中奖记录"_gbk, MessageBoxes::Icon::Information);
        return;
    }
    // A copy, because the dialogs below run event loops of their own in which the list may change
    // its rows, and a pointer into it might not last.
    const WinnerRow award = *chosen;
    if (award.voided()) {
        messages.show(&console, "撤销中奖"_gbk, refusalText(VoidResult::AlreadyVoided, ledger),
                      MessageBoxes::Icon::Information);
        return;
    }
    const std::optional<std::string> reason = console.askReason(&console);
    if (!reason)
        return;
    // Everything joined here is GBK: the kiosk and prize name are already, while the time is a
    // QString and has to be encoded first.
    const std::string question = "确定撤销这条中奖吗?\n"_gbk + gbk::encodeEncodable(localTimeText(award.time)) + "  " +
                                 award.kiosk + "  " + award.prizeName + "\n原因: "_gbk + *reason +
                                 "\n奖品将退回库存, 中奖人数减一。"_gbk;
    if (!messages.ask(&console, "撤销中奖"_gbk, question))
        return;
    // The clock is read after both dialogs, so the void carries the time of the confirmation. The
    // ledger can still refuse an award that looked valid in the list, so every result but Voided
    // is reported.
    const VoidResult result = ledger.voidAward(award.landingId, clock.localDateTime(), *reason);
    if (result == VoidResult::Voided)
        showVoidedEvent(window, state, ledger, award.slot);
    else
        messages.show(&console, "撤销中奖"_gbk, refusalText(result, ledger), MessageBoxes::Icon::Critical);
    // Read again after a refusal too, as the list may be what was out of date.
    refreshConsole(console, clock, ledger);
}

} // namespace raffle
