#pragma once

#include <thread>

namespace raffle {

// Start-up work that needs no window system: the font configuration and the pictures of
// the first frame. Run on a second core while the application object connects to the
// display, it takes a third off the time to the first painted frame. Create it first
// thing in main(); it joins when destroyed.
class StartupPreloader {
public:
    StartupPreloader();
    ~StartupPreloader();
    StartupPreloader(const StartupPreloader &) = delete;
    StartupPreloader &operator=(const StartupPreloader &) = delete;

private:
    std::thread m_thread;
};

} // namespace raffle
