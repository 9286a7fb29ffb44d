/*
 * Runs the cover down and up, one tick per call, with the direction kept between calls.
 */
#include "model/powerbar.h"

namespace raffle {

namespace {

constexpr int coverEmpty = 0; // the whole scale shows
constexpr int coverStep = 2;

} // namespace

void PowerBar::step()
{
    if (direction == shrinking) {
        coverHeight -= coverStep;
        // From 2 the cover reaches 0 and turns, so the next tick gives 2.
        if (coverHeight <= coverEmpty) {
            coverHeight = coverEmpty;
            direction = growing;
        }
    } else {
        coverHeight += coverStep;
        if (coverHeight == emptyBarCoverHeight)
            direction = shrinking;
    }
}

} // namespace raffle
