#include "draw/landing.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/messageboxes.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "draw/prizetable.h"
#include "draw/wheelsetup.h"
#include "presentation/banner.h"
#include "presentation/sounds.h"
#include "shell/congratulationwindow.h"
#include "shell/keyboardkeeper.h"
#include "shell/mainwindow.h"
#include "shell/program.h"

#include <QPointer>

#include <chrono>
#include <string>

namespace raffle {

namespace {

// How long the announcement stays up while events go on being dispatched.
constexpr std::chrono::milliseconds announcementTime{2000};

// The counts are 32-bit and wrap rather than overflow: a quantity read as -2147483648
// counts on to 2147483647.
std::int32_t wrappingAdd(std::int32_t value, std::int32_t delta)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
}

bool raffleIsOver(const MainWindow &window)
{
    // Slots 1, 2, 3, 4 in this order; the first name that differs decides.
    for (const EditBox *nameBox : window.prizeNameBoxes) {
        if (nameBox->gbkText() != noPrizeText())
            return false;
    }
    return true;
}

} // namespace

int landedSlot(const AnimationScene &wheel, int pointerId, const std::array<std::int32_t, 4> &prizeStock)
{
    // Fault mended on purpose: every area met used to award its slot, so a needle on a
    // border took stock for two prizes while the announcement named only the later one.
    // A landing now awards at most one slot, and an area whose slot has nothing left
    // yields to the other area it shares the border with.
    int slot = 0;
    for (std::size_t area = 0; area < landingAreas.size(); ++area) {
        const int candidate = landingAreaSlots[area];
        if (prizeStock[candidate - 1] != 0 && wheel.objectHitsRect(pointerId, landingAreas[area]))
            slot = candidate;
    }
    return slot;
}

void awardSlot(MainWindow &window, ProgramState &state, int slot)
{
    const std::size_t index = static_cast<std::size_t>(slot - 1);
    state.wonPrizeName = window.prizeNameBoxes[index]->gbkText();
    std::int32_t &count = state.prizeStock[index];
    if (count == 0)
        return;
    count = wrappingAdd(count, -1);
    state.winnerCount = wrappingAdd(state.winnerCount, 1);
    window.prizeQuantityBoxes[index]->setGbkText(std::to_string(count));
}

void settleLanding(MainWindow &window, ProgramState &state, Services &services)
{
    const int slot = landedSlot(window.wheelBox->scene(), state.pointerId, state.prizeStock);
    if (slot != 0) {
        awardSlot(window, state, slot);
    } else {
        // Fault mended on purpose: a landing that awarded nothing used to congratulate on
        // whatever prize an earlier landing (or the last empty slot it touched) had named.
        // It now names the no-prize text; counts and winners stay untouched.
        state.wonPrizeName = noPrizeText();
    }

    // Escape closes the window early and it deletes itself; the guard lets the sequence
    // go on without it.
    QPointer<CongratulationWindow> announcement = CongratulationWindow::load();
    announcement->messageLabel->setCaption("恭喜您获得"_gbk + state.wonPrizeName + "\r\n感谢您的参与!"_gbk);
    playWinJingle(state, services.player);
    services.clock.waitDispatching(static_cast<int>(announcementTime.count()));
    if (announcement)
        announcement->destroy();
    // The kiosk screen takes the keyboard back (the keeper already did if Escape closed the
    // announcement): with no window manager nothing else would, and the start button
    // would never gain the focus again.
    KeyboardKeeper::giveKeyboardTo(window);
    applyMusicSetting(window, state, services.player);

    state.bannerSuffix = "在您前面已经有"_gbk + std::to_string(state.winnerCount) + "个人中奖"_gbk;
    updateBannerText(window, state, true);

    if (raffleIsOver(window)) {
        services.messages.show(&window, std::string(), "抽奖活动已结束.感谢使用!"_gbk, MessageBoxes::Icon::None);
        window.releaseSpot->hide();
    }
}

} // namespace raffle
