#include "presentation/mp3player.h"

#include "core/filepath.h"
#include "presentation/mp3decoder.h"

namespace raffle {

namespace {

// Samples per decode-and-write step: two MPEG-1 frames of stereo, about 26 ms at 44.1 kHz.
// Small steps keep the check for a newer play() or stop() frequent.
constexpr std::size_t samplesPerChunk = 2 * 1152 * 2;

// How long the output may take to open or close before it counts as no longer answering.
// A sound server connects or drops a stream in milliseconds; callers go on without one
// that takes longer.
constexpr auto answerLimit = std::chrono::milliseconds(500);

using SteadyClock = std::chrono::steady_clock;

} // namespace

Mp3Player::Mp3Player(AudioOutputFactory &outputs) : m_outputs(outputs), m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("Mp3Player"));
    m_thread->start();
}

Mp3Player::~Mp3Player()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
        m_pending.reset();
        if (m_liveOutput)
            m_liveOutput->interrupt();
    }
    m_workAvailable.notify_all();
    m_thread->wait();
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

    std::unique_lock lock(m_mutex);
    const std::uint64_t generation = supersede(lock);
    // A later play() or stop() that came in while this one waited has the last word.
    if (paths.empty() || generation != m_generation)
        return;
    m_pending = Request{generation, count, std::move(paths)};
    lock.unlock();
    m_workAvailable.notify_all();
}

void Mp3Player::stop()
{
    std::unique_lock lock(m_mutex);
    supersede(lock);
}

bool Mp3Player::isPlaying() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.has_value() || (m_playing != 0 && !cancelled(m_playing));
}

std::uint64_t Mp3Player::supersede(std::unique_lock<std::mutex> &lock)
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
    const std::optional<SteadyClock::time_point> since = heldSince();
    const SteadyClock::time_point deadline = (since ? *since : SteadyClock::now()) + answerLimit;
    if (m_stalled ||
        !m_playbackEnded.wait_until(lock, deadline, [&] { return m_playing == 0 || m_playing >= generation; }))
        m_stalled = true;
    return generation;
}

template <typename Call> auto Mp3Player::held(Call call)
{
    m_heldSince = SteadyClock::now().time_since_epoch().count();
    const auto result = call();
    m_heldSince = 0;
    return result;
}

std::optional<SteadyClock::time_point> Mp3Player::heldSince() const
{
    const SteadyClock::rep since = m_heldSince.load();
    if (since == 0)
        return std::nullopt;
    return SteadyClock::time_point(SteadyClock::duration(since));
}

bool Mp3Player::cancelled(std::uint64_t generation) const
{
    return m_generation.load() != generation;
}

void Mp3Player::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [&] { return m_quit || m_pending.has_value(); });
        if (m_quit)
            return;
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

void Mp3Player::playRequest(const Request &request)
{
    std::unique_ptr<AudioOutput> output = m_outputs.create();
    if (!output)
        return;
    {
        // Published under the lock, after a last check: a play() or stop() either sees the
        // output and interrupts it, or has already moved the generation on.
        std::lock_guard lock(m_mutex);
        if (cancelled(request.generation))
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

Mp3Player::FileOutcome Mp3Player::playFile(const QString &path, Mp3Decoder &decoder, AudioOutput &output,
                                           std::uint64_t generation)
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

} // namespace raffle
