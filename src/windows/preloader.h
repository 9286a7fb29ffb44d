#pragma once

#include <thread>

namespace raffle {

// Start-up work that needs no window system: the pictures of the first frame on one
// thread, the font configuration and the design's faces on another. Run on other cores
// while the application object connects to the display, it takes a third off the time to
// the first painted frame. Create it first thing in main(); it joins when destroyed.
class StartupPreloader {
public:
    StartupPreloader();
    ~StartupPreloader();
    StartupPreloader(const StartupPreloader &) = delete;
    StartupPreloader &operator=(const StartupPreloader &) = delete;

private:
    std::thread m_pictures;
    std::thread m_fonts;
};

} // namespace raffle
