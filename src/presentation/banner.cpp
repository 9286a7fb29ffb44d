#include "presentation/banner.h"

#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/placement.h"
#include "controls/shapebox.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "core/numbers.h"
#include "display/stripscroller.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"

#include <QFontMetrics>

#include <algorithm>
#include <chrono>
#include <utility>

namespace raffle {

namespace {
constexpr std::chrono::milliseconds bannerPeriod{10};
constexpr double pixelsPerByte = 14.5;
} // namespace

const std::string &bannerStartText()
{
    static const std::string text = "抽奖活动正在进行中,欢迎参与."_gbk;
    return text;
}

std::string bannerWinnersText(std::int32_t winnerCount)
{
    return "在您前面已经有"_gbk + std::to_string(winnerCount) + "个人中奖"_gbk;
}

void updateBannerText(MainWindow &window, ProgramState &state, bool applyWidth)
{
    OpaqueLabel &label = *window.bannerLabel;
    label.setCaption(window.slogan() + state.bannerSuffix);
    if (applyWidth) {
        const std::string &caption = label.caption();
        const int byBytes = truncateToInt32(static_cast<double>(caption.size()) * pixelsPerByte);
        if (state.firstFramePending) {
            // Off the strip until the frame is out: the estimate holds until then.
            setControlWidth(label, byBytes);
            state.bannerWidthPending = true;
            return;
        }
        // A Latin letter is one byte but often wider than half a Chinese character: the
        // label is never narrower than the text it draws, or its end is cut off.
        const int byFont = QFontMetrics(label.font()).horizontalAdvance(gbk::decode(caption));
        setControlWidth(label, std::max(byBytes, byFont));
    }
}

void showWinnerCount(MainWindow &window, ProgramState &state, std::int32_t winnerCount)
{
    std::string suffix = winnerCount == 0 ? bannerStartText() : bannerWinnersText(winnerCount);
    if (state.winnerCount == winnerCount && state.bannerSuffix == suffix)
        return;
    state.winnerCount = winnerCount;
    state.bannerSuffix = std::move(suffix);
    updateBannerText(window, state, true);
}

void startBanner(MainWindow &window, ProgramState &state)
{
    state.bannerSuffix = bannerStartText();
    updateBannerText(window, state, false);
    window.bannerScroller->setLabelLeft(window.bannerStrip->width());
    window.bannerTimer->setPeriod(bannerPeriod);
}

void showBannerAfterFirstFrame(MainWindow &window, ProgramState &state)
{
    if (!state.firstFramePending)
        return;
    state.firstFramePending = false;
    if (std::exchange(state.bannerWidthPending, false))
        updateBannerText(window, state, true);
}

void scrollBanner(MainWindow &window, const ProgramState &state)
{
    if (state.firstFramePending)
        return;

    // The strip's only child is the label: scrolling the strip one pixel to the left moves
    // the label exactly as setting its left would, but shifts the pixels already on screen,
    // so that each tick draws and sends one new column instead of the whole text. The
    // scroller knows where the label is shown (the widget may stay behind meanwhile).
    StripScroller &scroller = *window.bannerScroller;
    if (scroller.labelLeft() + window.bannerLabel->width() <= 0)
        scroller.setLabelLeft(window.bannerStrip->width());
    scroller.scrollLeft();
}

} // namespace raffle
