#pragma once

namespace raffle {

// The power cover's height that hides the whole scale: an empty bar.
inline constexpr int emptyBarCoverHeight = 200;

// The power bar beside the start button. A cover hides the scale; its height runs down
// and up in steps of 2 px (even values only) while the bar runs, and the height at the
// launch is the launch power: the lower the cover, the stronger the launch.
struct PowerBar {
    static constexpr int notStarted = 0;
    static constexpr int shrinking = 1;
    static constexpr int growing = 2;

    int coverHeight = emptyBarCoverHeight;
    int direction = notStarted;

    // The bar runs, shrinking first, from whatever height the cover has.
    void start() { direction = shrinking; }
    // One tick: the cover shrinks or grows by 2 px and turns at 0 and at 200. A bar ticking
    // before it was ever started grows.
    void step();
    // The cover hides the whole scale again; the direction is kept for the next start.
    void empty() { coverHeight = emptyBarCoverHeight; }
};

} // namespace raffle
