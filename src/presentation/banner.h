#pragma once

#include <cstdint>
#include <string>

namespace raffle {

class MainWindow;
struct ProgramState;

// The status sentence the banner starts with (GBK, 28 bytes).
const std::string &bannerStartText();
// "在您前面已经有N个人中奖": the suffix once the event has winners.
std::string bannerWinnersText(std::int32_t winnerCount);

// The banner's caption is the slogan box's text followed directly by bannerSuffix. With
// applyWidth the label's width becomes the caption's length in bytes times 14.5,
// truncated: half the 29-pixel font height per byte, a Chinese character 29 pixels; or the
// caption's advance in the label's font when that is wider, as Latin letters often are.
// The left position is never touched, so a running scroll goes on from where it is.
// While the first frame is pending (ProgramState::firstFramePending), the width is the
// estimate by bytes and the font's measure waits for showBannerAfterFirstFrame.
void updateBannerText(MainWindow &window, ProgramState &state, bool applyWidth);

// The main window's first frame is out: the banner measures a text it was given meanwhile
// and scrolls from the next tick on.
void showBannerAfterFirstFrame(MainWindow &window, ProgramState &state);

// The event's winner count as the banner tells it: the start sentence before the first
// winner, else the winners sentence, with the width applied. A count the banner already
// tells changes nothing, so a caller may pass the count whenever it reads the event.
void showWinnerCount(MainWindow &window, ProgramState &state, std::int32_t winnerCount);

// The banner's creation step: the start sentence, the label just beyond the strip's
// right edge, the banner timer at 10 ms. The design width of 800 stays until the first
// update that applies the width.
void startBanner(MainWindow &window, ProgramState &state);

// One tick of the banner timer: one pixel to the left, restarting beyond the right edge
// once the text's right end has reached the strip's left edge. Nothing while the first
// frame is pending.
void scrollBanner(MainWindow &window, const ProgramState &state);

} // namespace raffle
