#pragma once

// An audio output that records what the player does to it instead of sounding, and can
// hold a call the way a full or slow device would, until the player interrupts it.

#include "presentation/audiooutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace raffle::testing {

struct OutputEvent {
    enum Kind { Open, Write, Drain, Close };
    Kind kind = Open;
    int output = 0; // which output, in creation order from 1
    PcmFormat format;
    qsizetype bytes = 0;
    bool succeeded = true;
};

// One file as the device heard it: from a successful open() to its close().
struct PlayedFile {
    PcmFormat format;
    qsizetype bytes = 0;
    bool closed = false;
};

enum class HoldAt { Nothing, Open, Write, Drain };

class RecordingOutputFactory final : public AudioOutputFactory {
public:
    std::atomic<bool> deviceAvailable = true;     // what open() answers
    std::atomic<HoldAt> holdAt = HoldAt::Nothing; // that call waits until the output is interrupted

    std::unique_ptr<AudioOutput> create() override;

    std::vector<OutputEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    std::vector<PlayedFile> playedFiles() const
    {
        std::vector<PlayedFile> files;
        for (const OutputEvent &event : events()) {
            if (event.kind == OutputEvent::Open && event.succeeded)
                files.push_back({event.format, 0, false});
            else if (event.kind == OutputEvent::Write && !files.empty() && !files.back().closed)
                files.back().bytes += event.succeeded ? event.bytes : 0;
            else if (event.kind == OutputEvent::Close && !files.empty())
                files.back().closed = true;
        }
        return files;
    }

    std::vector<PcmFormat> playedFormats() const
    {
        std::vector<PcmFormat> formats;
        for (const PlayedFile &file : playedFiles())
            formats.push_back(file.format);
        return formats;
    }

    int openAttempts() const
    {
        int count = 0;
        for (const OutputEvent &event : events())
            count += event.kind == OutputEvent::Open;
        return count;
    }

    // Whether a call is being held right now.
    bool isHolding() const
    {
        std::lock_guard lock(m_mutex);
        return m_holding > 0;
    }

    // Held calls that ended because the output was interrupted, and those that gave up
    // after the safety limit (a player that never interrupts).
    int releasedByInterrupt() const
    {
        std::lock_guard lock(m_mutex);
        return m_releasedByInterrupt;
    }
    int releasedByTimeout() const
    {
        std::lock_guard lock(m_mutex);
        return m_releasedByTimeout;
    }

private:
    friend class RecordingOutput;
    mutable std::mutex m_mutex;
    std::vector<OutputEvent> m_events;
    int m_created = 0;
    int m_holding = 0;
    int m_releasedByInterrupt = 0;
    int m_releasedByTimeout = 0;
};

class RecordingOutput final : public AudioOutput {
public:
    RecordingOutput(RecordingOutputFactory &factory, int id) : m_factory(factory), m_id(id) {}

    bool open(const PcmFormat &format) override
    {
        const bool ok = hold(HoldAt::Open) && m_factory.deviceAvailable;
        record({OutputEvent::Open, m_id, format, 0, ok});
        return ok;
    }
    bool write(const char *, qsizetype bytes) override
    {
        const bool ok = hold(HoldAt::Write);
        record({OutputEvent::Write, m_id, {}, bytes, ok});
        return ok;
    }
    bool drain() override
    {
        const bool ok = hold(HoldAt::Drain);
        record({OutputEvent::Drain, m_id, {}, 0, ok});
        return ok;
    }
    void close() override { record({OutputEvent::Close, m_id, {}, 0, true}); }
    void interrupt() override
    {
        std::lock_guard lock(m_factory.m_mutex);
        m_interrupted = true;
        m_wake.notify_all();
    }

private:
    // A held call returns false once interrupted; a call made after an interruption fails
    // at once, as a real device's would.
    bool hold(HoldAt at)
    {
        // Far beyond any prompt reaction; only a player that never interrupts reaches it.
        constexpr auto safetyLimit = std::chrono::seconds(20);
        std::unique_lock lock(m_factory.m_mutex);
        if (m_interrupted)
            return false;
        if (m_factory.holdAt != at)
            return true;
        ++m_factory.m_holding;
        const bool interrupted = m_wake.wait_for(lock, safetyLimit, [this] { return m_interrupted; });
        --m_factory.m_holding;
        ++(interrupted ? m_factory.m_releasedByInterrupt : m_factory.m_releasedByTimeout);
        return false;
    }

    void record(const OutputEvent &event)
    {
        std::lock_guard lock(m_factory.m_mutex);
        m_factory.m_events.push_back(event);
    }

    RecordingOutputFactory &m_factory;
    const int m_id;
    std::condition_variable m_wake;
    bool m_interrupted = false; // guarded by the factory's mutex
};

inline std::unique_ptr<AudioOutput> RecordingOutputFactory::create()
{
    std::lock_guard lock(m_mutex);
    return std::make_unique<RecordingOutput>(*this, ++m_created);
}

} // namespace raffle::testing
