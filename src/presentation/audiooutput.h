#pragma once

#include <QtGlobal>

#include <memory>

namespace raffle {

// 16-bit signed native-endian interleaved PCM.
struct PcmFormat {
    int sampleRate = 0; // frames per second
    int channels = 0;

    int bytesPerFrame() const { return channels * 2; }
    bool isValid() const { return sampleRate > 0 && channels > 0; }
    friend bool operator==(const PcmFormat &, const PcmFormat &) = default;
};

// Where decoded PCM goes. The player makes one per playback and drives it from its own
// thread only: open() per file, write() the file's PCM, drain() at its end, close().
// interrupt() is the one call made from another thread.
//
// A device that stops answering may hold open() and close() for as long as it does, even
// for good, beyond interrupt()'s reach; write() and drain() give up by themselves.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Opens the device for one file's PCM. false: there is no device or it refuses the
    // format; the file then plays as silence.
    virtual bool open(const PcmFormat &format) = 0;

    // Queues whole frames, blocking while the device is full. false: the device failed or
    // the output was interrupted; nothing more will sound from this playback.
    virtual bool write(const char *data, qsizetype bytes) = 0;

    // Blocks until what was written has been heard. false: failed or interrupted.
    virtual bool drain() = 0;

    // Drops whatever is still queued, at once, and releases the device. Harmless when
    // nothing is open.
    virtual void close() = 0;

    // Any thread, any time: a blocked or later write() or drain(), and a later open(),
    // return false promptly. It stays interrupted; the player then closes it and makes a
    // new one.
    virtual void interrupt() = 0;
};

class AudioOutputFactory {
public:
    virtual ~AudioOutputFactory() = default;
    virtual std::unique_ptr<AudioOutput> create() = 0;
};

// QAudioSink on the default output device, fed in push mode from the player's thread.
// No device (no sound server) or a refused format means silence, never an error.
class QtAudioOutputFactory final : public AudioOutputFactory {
public:
    // Construct on the GUI thread after the application object: it brings Qt's sound
    // engine up there, so the engine never belongs to the player's thread.
    QtAudioOutputFactory();
    std::unique_ptr<AudioOutput> create() override;
};

} // namespace raffle
