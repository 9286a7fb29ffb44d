#include "presentation/audiooutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace raffle {

namespace {

using namespace std::chrono_literals;

// Audio queued in the sound server ahead of what is heard. Decoding runs far faster than
// real time, so a short queue never underruns and an interrupted playback has little to drop.
constexpr auto queueLength = 250ms;
// How often a blocked write or drain looks at the queue again; interrupt() wakes it at once.
constexpr auto pollInterval = 20ms;
// A queue that accepts nothing, or a stream whose play position stands still, for this long
// belongs to a device that has gone away.
constexpr auto stallLimit = 3s;

// QAudioSink in push mode, driven from the player's thread. Qt 6.4's PulseAudio sink
// writes straight into the server's stream on the calling thread and needs no event loop
// there; what it posts to this thread (state notifications) is never needed. Its write
// accepts everything it is given regardless of the queue's size, so this class meters
// writes by bytesFree() itself and waits between them.
class QtAudioOutput final : public AudioOutput {
public:
    ~QtAudioOutput() override { close(); }

    bool open(const PcmFormat &format) override;
    bool write(const char *data, qsizetype bytes) override;
    bool drain() override;
    void close() override;
    void interrupt() override;

private:
    bool interrupted() const;
    // Waits up to `duration`; false when interrupted.
    bool pause(std::chrono::milliseconds duration);
    // The sink is open and has reported no failure.
    bool healthy() const;
    // Writable bytes rounded down to whole frames; -1 when the stream has failed.
    qsizetype freeBytes() const;
    qint64 microseconds(qint64 bytes) const;

    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_device = nullptr; // owned by m_sink
    PcmFormat m_format;
    qint64 m_bytesWritten = 0;

    mutable std::mutex m_interruptMutex;
    std::condition_variable m_interruptWake;
    bool m_interrupted = false;
};

bool QtAudioOutput::open(const PcmFormat &format)
{
    close();
    if (interrupted() || !format.isValid())
        return false;
    // Null when there is no sound server: the silent path.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat audioFormat;
    audioFormat.setSampleRate(format.sampleRate);
    audioFormat.setChannelCount(format.channels);
    audioFormat.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(audioFormat))
        return false;

    m_sink = std::make_unique<QAudioSink>(device, audioFormat);
    const qint64 queueBytes = qint64(format.sampleRate) * format.bytesPerFrame() * queueLength / 1s;
    m_sink->setBufferSize(queueBytes);
    // start() connects the stream and returns nullptr, without a signal, when it cannot.
    // It waits for the server without a bound: one that stopped answering holds this thread
    // here while it stays stopped, and for good once libpulse gives up on it after 30 s
    // (Qt 6.4 then waits for a stream that has failed).
    m_device = m_sink->start();
    if (!m_device || m_sink->error() != QAudio::NoError) {
        close();
        return false;
    }
    m_format = format;
    m_bytesWritten = 0;
    return true;
}

bool QtAudioOutput::write(const char *data, qsizetype bytes)
{
    auto lastProgress = std::chrono::steady_clock::now();
    while (bytes > 0) {
        if (interrupted() || !healthy())
            return false;
        const qsizetype room = freeBytes();
        if (room < 0)
            return false;
        if (room == 0) {
            if (std::chrono::steady_clock::now() - lastProgress > stallLimit || !pause(pollInterval))
                return false;
            continue;
        }
        const qint64 written = m_device->write(data, std::min(room, bytes));
        if (written <= 0)
            return false;
        data += written;
        bytes -= written;
        m_bytesWritten += written;
        lastProgress = std::chrono::steady_clock::now();
    }
    return true;
}

bool QtAudioOutput::drain()
{
    if (!healthy())
        return false;
    const qint64 target = microseconds(m_bytesWritten);
    qint64 lastPosition = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    const qsizetype frame = m_format.bytesPerFrame();
    const std::vector<char> silence(std::size_t(std::max<qsizetype>(m_sink->bufferSize() / frame, 1) * frame), 0);
    for (;;) {
        if (interrupted() || !healthy())
            return false;
        const qint64 position = m_sink->processedUSecs();
        if (position >= target)
            return true;
        // The server holds playback back until its prebuffer is full, so a file shorter
        // than the queue, or the tail of any file, would never start or finish. Silence
        // behind the last samples keeps the stream moving; close() drops it unheard.
        const qsizetype room = freeBytes();
        if (room < 0)
            return false;
        if (room > 0)
            m_device->write(silence.data(), std::min<qsizetype>(room, qsizetype(silence.size())));
        const auto now = std::chrono::steady_clock::now();
        if (position > lastPosition) {
            lastPosition = position;
            lastProgress = now;
        } else if (now - lastProgress > stallLimit) {
            return false;
        }
        if (!pause(pollInterval))
            return false;
    }
}

void QtAudioOutput::close()
{
    if (!m_sink)
        return;
    // PulseAudio: disconnects the stream, and the server discards what it still holds.
    m_sink->stop();
    m_sink.reset();
    m_device = nullptr;
    m_bytesWritten = 0;
}

void QtAudioOutput::interrupt()
{
    {
        std::lock_guard lock(m_interruptMutex);
        m_interrupted = true;
    }
    m_interruptWake.notify_all();
}

bool QtAudioOutput::interrupted() const
{
    std::lock_guard lock(m_interruptMutex);
    return m_interrupted;
}

bool QtAudioOutput::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_interruptMutex);
    return !m_interruptWake.wait_for(lock, duration, [this] { return m_interrupted; });
}

bool QtAudioOutput::healthy() const
{
    if (!m_sink || !m_device || m_sink->state() == QAudio::StoppedState)
        return false;
    // An underrun is routine in push mode; only real failures count.
    const QAudio::Error error = m_sink->error();
    return error == QAudio::NoError || error == QAudio::UnderrunError;
}

qsizetype QtAudioOutput::freeBytes() const
{
    // The PulseAudio sink returns the server's (size_t)-1 as a negative number when the
    // stream has failed.
    const qsizetype room = m_sink->bytesFree();
    if (room < 0)
        return -1;
    return room - room % m_format.bytesPerFrame();
}

qint64 QtAudioOutput::microseconds(qint64 bytes) const
{
    return bytes / m_format.bytesPerFrame() * 1000000 / m_format.sampleRate;
}

} // namespace

QtAudioOutputFactory::QtAudioOutputFactory()
{
    QMediaDevices::defaultAudioOutput();
}

std::unique_ptr<AudioOutput> QtAudioOutputFactory::create()
{
    return std::make_unique<QtAudioOutput>();
}

} // namespace raffle
