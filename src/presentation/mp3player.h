#pragma once

#include "presentation/audiooutput.h"

#include <filesystem>
#include <memory>
#include <vector>

class QThread;

namespace raffle {

// The program's one music player: a single playback at a time, decoded and fed to the
// output on the player's own thread.
//
// A playback goes through its list file by file and starts over at the first file after
// the last one, which completes a pass. A file that cannot be opened or decoded, or for
// which the output has no device, is silently skipped. A pass in which no file produced
// any sound ends the playback, whatever its count: an endless list of bad files, or any
// list on a machine without a sound device, goes idle instead of spinning.
//
// The calls never wait long for the thread. A sound server that stops answering can hold
// the thread inside the output, beyond the reach of an interruption, for as long as it
// stays stopped or for good: the player is then silent, and a later request is played by
// the thread once it is back, or by a new thread once the old one is past hope.
class Mp3Player {
public:
    explicit Mp3Player(AudioOutputFactory &outputs);
    // Stops the playback and joins the thread; a thread the output holds is left behind
    // (see exitNowIfPlayerThreadStuck).
    ~Mp3Player();

    Mp3Player(const Mp3Player &) = delete;
    Mp3Player &operator=(const Mp3Player &) = delete;

    // Stops and discards the playback in progress (its output is closed when this
    // returns, unless the output has stopped answering), then plays `count` passes over
    // the list: 0 plays nothing, a negative count plays until stopped. Empty file names are
    // skipped, and a list with none left plays nothing. Returns at once.
    void play(int count, const std::vector<std::filesystem::path> &fileNames);
    void play(const std::vector<std::filesystem::path> &fileNames) { play(1, fileNames); }

    // Nothing sounds after this returns.
    void stop();

    // Whether a playback is pending or running. One that was stopped or replaced no longer
    // counts, even while an output that stopped answering still holds the thread.
    bool isPlaying() const;

private:
    class Worker;
    void startThread();
    void leaveThreadBehind();

    AudioOutputFactory &m_outputs;
    // Shared with the thread, which may outlive the player when it is left behind.
    std::shared_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
};

// Ends the process at once with `status`, without static destructors, when a player thread
// was left behind and is still held in the output; returns otherwise. Called last, once
// every player is gone: such a thread waits inside Qt's sound engine, whose static
// destructor aborts the process when it finds a thread waiting in it.
void exitNowIfPlayerThreadStuck(int status);

} // namespace raffle
