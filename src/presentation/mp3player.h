#pragma once

#include "presentation/audiooutput.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace raffle {

class Mp3Decoder;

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
// stays stopped: the player is silent then, and a later request is played once the
// thread is back.
class Mp3Player {
public:
    explicit Mp3Player(AudioOutputFactory &outputs);
    ~Mp3Player(); // stops the playback and joins the thread promptly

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
    struct Request {
        std::uint64_t generation = 0;
        int count = 0;
        std::vector<QString> paths;
    };
    enum class FileOutcome { Sounded, Silent, Cancelled };

    void run();
    void playRequest(const Request &request);
    FileOutcome playFile(const QString &path, Mp3Decoder &decoder, AudioOutput &output, std::uint64_t generation);
    // Runs the output's open() or close(), which a device that stops answering may hold,
    // noting since when the thread is in it.
    template <typename Call> auto held(Call call);
    std::optional<std::chrono::steady_clock::time_point> heldSince() const;
    bool cancelled(std::uint64_t generation) const;
    // Ends the pending and running playbacks and waits until the running one has closed
    // its output, unless the output has stopped answering. Called with the lock held;
    // returns the caller's generation.
    std::uint64_t supersede(std::unique_lock<std::mutex> &lock);

    AudioOutputFactory &m_outputs;

    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable; // the thread waits for a request or quit
    std::condition_variable m_playbackEnded; // callers wait for a superseded playback to close
    std::optional<Request> m_pending;
    // Bumped under the lock by every play(), stop() and the destructor; read without it
    // between decoded chunks.
    std::atomic<std::uint64_t> m_generation = 0;
    std::uint64_t m_playing = 0;         // generation the thread is playing; 0: idle
    AudioOutput *m_liveOutput = nullptr; // the running playback's output, for interrupt()
    // A superseded playback did not close its output in time: the output has stopped
    // answering. Callers no longer wait for it, until the thread is back.
    bool m_stalled = false;
    bool m_quit = false;
    // When the thread went into the open() or close() it is in, as steady-clock ticks; 0:
    // it is in neither.
    std::atomic<std::chrono::steady_clock::rep> m_heldSince = 0;

    // A QThread rather than std::thread: Qt's sound sink starts timers on the thread that
    // drives it, which only QThread-started threads support. Last: it starts running once
    // everything above exists.
    std::unique_ptr<QThread> m_thread;
};

} // namespace raffle
