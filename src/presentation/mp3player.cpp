#include "presentation/mp3player.h"

#include "core/filepath.h"
#include "presentation/mp3decoder.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace raffle {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Samples per decode-and-write step: two MPEG-1 frames of stereo, about 26 ms at 44.1 kHz.
// Small steps keep the check for a newer play() or stop() frequent.
constexpr std::size_t samplesPerChunk = 2 * 1152 * 2;

// How long the output may take to open or close before it counts as no longer answering.
// A sound server connects or drops a stream in milliseconds; callers go on without one
// that takes longer.
constexpr auto answerLimit = 500ms;
// How often a caller waiting for the thread looks whether it went into open() or close().
constexpr auto recheckInterval = 20ms;

// A thread held this long in the output's open() or close() will not come back. With Qt 6.4
// on PulseAudio, libpulse gives up on a server that leaves it unanswered for 30 s; the
// stream has then failed, and Qt's wait for it to become ready never ends, even once the
// server answers again.
constexpr auto lostLimit = 30s;

// Player threads that have not returned, those left behind included.
std::atomic<int> runningThreads = 0;

} // namespace

// Everything the player's thread uses.
class Mp3Player::Worker {
public:
    explicit Worker(AudioOutputFactory &outputs) : m_outputs(&outputs) {}

    void play(int count, std::vector<QString> paths);
    void stop();
    bool isPlaying() const;
    // Whether the thread has been held in the output past lostLimit.
    bool lost() const;
    // Ends the playbacks and lets the thread return once it is out of the output. Drops the
    // factory, which may be destroyed as soon as this returns.
    void quit();
    // After quit(): waits until the thread has left run(); false when the output holds it.
    bool awaitEnd();
    // The thread's body.
    void run();

private:
    struct Request {
        std::uint64_t generation = 0;
        int count = 0;
        std::vector<QString> paths;
    };
    enum class FileOutcome { Sounded, Silent, Cancelled };

    void playRequest(const Request &request);
    FileOutcome playFile(const QString &path, Mp3Decoder &decoder, AudioOutput &output, std::uint64_t generation);
    // Runs the output's open() or close(), which a device that stops answering may hold,
    // noting since when the thread is in it.
    template <typename Call> auto held(Call call);
    std::optional<SteadyClock::time_point> heldSince() const;
    // Waits, with the lock held, until `done`; false when the output has held the thread in
    // one open() or close() past answerLimit. Anywhere else the thread comes back promptly
    // once interrupted, however slowly it is scheduled.
    template <typename Done> bool awaitThread(std::unique_lock<std::mutex> &lock, Done done);
    bool cancelled(std::uint64_t generation) const { return m_generation.load() != generation; }
    // Ends the pending and running playbacks and waits until the running one has closed
    // its output, unless the output has stopped answering. Called with the lock held;
    // returns the caller's generation.
    std::uint64_t supersede(std::unique_lock<std::mutex> &lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable; // the thread waits for a request or quit
    std::condition_variable m_playbackEnded; // callers wait for a superseded playback to close,
                                             // and the destructor for the thread to end
    AudioOutputFactory *m_outputs;           // null once quit
    std::optional<Request> m_pending;
    // Bumped under the lock by every play(), stop() and quit(); read without it between
    // decoded chunks.
    std::atomic<std::uint64_t> m_generation = 0;
    std::uint64_t m_playing = 0;         // generation the thread is playing; 0: idle
    AudioOutput *m_liveOutput = nullptr; // the running playback's output, for interrupt()
    // The output held a superseded playback in open() or close() past answerLimit: it has
    // stopped answering. Callers no longer wait for it, until the thread is back.
    bool m_stalled = false;
    bool m_quit = false;
    bool m_ended = false; // the thread has left run()
    // When the thread went into the open() or close() it is in, as steady-clock ticks; 0:
    // it is in neither.
    std::atomic<SteadyClock::rep> m_heldSince = 0;
};

void Mp3Player::Worker::play(int count, std::vector<QString> paths)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t generation = supersede(lock);
    // A later play() or stop() that came in while this one waited has the last word.
    if (paths.empty() || generation != m_generation)
        return;
    m_pending = Request{generation, count, std::move(paths)};
    lock.unlock();
    m_workAvailable.notify_all();
}

void Mp3Player::Worker::stop()
{
    std::unique_lock lock(m_mutex);
    supersede(lock);
}

bool Mp3Player::Worker::isPlaying() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.has_value() || (m_playing != 0 && !cancelled(m_playing));
}

std::optional<SteadyClock::time_point> Mp3Player::Worker::heldSince() const
{
    const SteadyClock::rep since = m_heldSince.load();
    if (since == 0)
        return std::nullopt;
    return SteadyClock::time_point(SteadyClock::duration(since));
}

bool Mp3Player::Worker::lost() const
{
    const std::optional<SteadyClock::time_point> since = heldSince();
    return since && SteadyClock::now() - *since >= lostLimit;
}

void Mp3Player::Worker::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_outputs = nullptr;
        ++m_generation;
        m_pending.reset();
        if (m_liveOutput)
            m_liveOutput->interrupt();
    }
    m_workAvailable.notify_all();
}

template <typename Done> bool Mp3Player::Worker::awaitThread(std::unique_lock<std::mutex> &lock, Done done)
{
    for (;;) {
        const std::optional<SteadyClock::time_point> since = heldSince();
        const SteadyClock::time_point deadline = since ? *since + answerLimit : SteadyClock::now() + recheckInterval;
        if (m_playbackEnded.wait_until(lock, deadline, done))
            return true;
        if (since && heldSince() == since)
            return false;
    }
}

bool Mp3Player::Worker::awaitEnd()
{
    std::unique_lock lock(m_mutex);
    return awaitThread(lock, [&] { return m_ended; });
}

std::uint64_t Mp3Player::Worker::supersede(std::unique_lock<std::mutex> &lock)
{
    const std::uint64_t generation = ++m_generation;
    m_pending.reset();
    if (m_liveOutput)
        m_liveOutput->interrupt();
    // The thread notices within one decoded chunk, or at once if it is blocked in a write
    // or a drain; it closes the output before it reports the playback ended. An output
    // that stopped answering holds it in open() or close(), beyond any interruption: the
    // player is silent then anyway, and the caller goes on without waiting any longer
    // than the output had to answer.
    if (m_stalled || !awaitThread(lock, [&] { return m_playing == 0 || m_playing >= generation; }))
        m_stalled = true;
    return generation;
}

template <typename Call> auto Mp3Player::Worker::held(Call call)
{
    m_heldSince = SteadyClock::now().time_since_epoch().count();
    const auto result = call();
    m_heldSince = 0;
    return result;
}

void Mp3Player::Worker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [&] { return m_quit || m_pending.has_value(); });
        if (m_quit) {
            m_ended = true;
            m_playbackEnded.notify_all();
            return;
        }
        const Request request = std::move(*m_pending);
        m_pending.reset();
        m_playing = request.generation;
        lock.unlock();

        playRequest(request);

        lock.lock();
        m_playing = 0;
        m_stalled = false;
        m_playbackEnded.notify_all();
    }
}

void Mp3Player::Worker::playRequest(const Request &request)
{
    std::unique_ptr<AudioOutput> output;
    {
        // Made and published under the lock, after a last check: a play() or stop() either
        // sees the output and interrupts it, or has already moved the generation on. So
        // has quit(): the factory is never used after it.
        std::lock_guard lock(m_mutex);
        if (cancelled(request.generation))
            return;
        output = m_outputs->create();
        if (!output)
            return;
        m_liveOutput = output.get();
    }

    Mp3Decoder decoder;
    bool stopped = false;
    for (int pass = 0; !stopped && (request.count < 0 || pass < request.count); ++pass) {
        bool sounded = false;
        for (const QString &path : request.paths) {
            const FileOutcome outcome = playFile(path, decoder, *output, request.generation);
            if (outcome == FileOutcome::Cancelled) {
                stopped = true;
                break;
            }
            sounded = sounded || outcome == FileOutcome::Sounded;
        }
        if (!sounded)
            break; // nothing in the list can be heard: repeating it would only spin
    }

    std::lock_guard lock(m_mutex);
    m_liveOutput = nullptr;
}

Mp3Player::Worker::FileOutcome Mp3Player::Worker::playFile(const QString &path, Mp3Decoder &decoder,
                                                           AudioOutput &output, std::uint64_t generation)
{
    if (cancelled(generation))
        return FileOutcome::Cancelled;
    if (!decoder.open(path))
        return FileOutcome::Silent;

    const PcmFormat format = decoder.format();
    bool played = false;
    if (held([&] { return output.open(format); })) {
        std::vector<std::int16_t> buffer(samplesPerChunk);
        bool failed = false;
        bool wrote = false;
        while (!cancelled(generation)) {
            const qsizetype frames = decoder.read(buffer);
            if (frames == 0)
                break;
            if (!output.write(reinterpret_cast<const char *>(buffer.data()), frames * format.bytesPerFrame())) {
                failed = true;
                break;
            }
            wrote = true;
        }
        played = wrote && !failed && !cancelled(generation) && output.drain();
    }
    // After an interruption this drops what is still queued, before play() or stop()
    // returns to its caller.
    held([&] {
        output.close();
        return true;
    });
    decoder.close();

    if (cancelled(generation))
        return FileOutcome::Cancelled;
    return played ? FileOutcome::Sounded : FileOutcome::Silent;
}

Mp3Player::Mp3Player(AudioOutputFactory &outputs) : m_outputs(outputs)
{
    startThread();
}

Mp3Player::~Mp3Player()
{
    m_worker->quit();
    if (m_worker->awaitEnd()) {
        m_thread->wait(); // only Qt's own end of a thread is left
        delete m_thread;
    } else {
        leaveThreadBehind();
    }
}

void Mp3Player::startThread()
{
    m_worker = std::make_shared<Worker>(m_outputs);
    ++runningThreads;
    // A QThread rather than std::thread: Qt's sound sink starts timers on the thread that
    // drives it, which only QThread-started threads support.
    m_thread = QThread::create([worker = m_worker] {
        worker->run();
        --runningThreads;
    });
    m_thread->setObjectName(QStringLiteral("Mp3Player"));
    m_thread->start();
}

void Mp3Player::leaveThreadBehind()
{
    // Destroying a running QThread aborts. The thread keeps its share of the worker and
    // returns by itself if the output ever lets it go; its object goes once it has, when
    // the event loop is still there to delete it.
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->isFinished()) // it may have returned before the connection
        m_thread->deleteLater();
    m_thread = nullptr;
}

void Mp3Player::play(int count, const std::vector<std::filesystem::path> &fileNames)
{
    std::vector<QString> paths;
    if (count != 0) {
        for (const std::filesystem::path &name : fileNames) {
            if (!name.empty())
                paths.push_back(qtPath(name));
        }
    }
    // A thread past hope is left to itself; a new one takes the request.
    if (m_worker->lost()) {
        m_worker->quit();
        leaveThreadBehind();
        startThread();
    }
    m_worker->play(count, std::move(paths));
}

void Mp3Player::stop()
{
    m_worker->stop();
}

bool Mp3Player::isPlaying() const
{
    return m_worker->isPlaying();
}

void exitNowIfPlayerThreadStuck(int status)
{
    if (runningThreads.load() == 0)
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace raffle
