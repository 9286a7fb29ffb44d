#pragma once

#include "presentation/audiooutput.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace raffle {

// The outputs the program starts with when the real ones are loaded after the first frame.
// An output made before then waits in open() until they come (or it is interrupted), then
// plays through one of them; once it is known that they never come, every output is silent
// (open() fails), as on a machine without a sound device.
class LateAudioOutputFactory final : public AudioOutputFactory {
public:
    // Once, on the GUI thread: the real outputs, or null for none.
    void setFactory(std::unique_ptr<AudioOutputFactory> factory);

    std::unique_ptr<AudioOutput> create() override;

    // Waits until setFactory() has run or `interrupted` returns true when woken; the
    // factory, or null. For the outputs this makes.
    AudioOutputFactory *waitForFactory(const std::function<bool()> &interrupted);
    // Wakes every waitForFactory() to look at its `interrupted` again.
    void wakeWaiting();

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    bool m_settled = false;
    std::unique_ptr<AudioOutputFactory> m_factory;
};

} // namespace raffle
