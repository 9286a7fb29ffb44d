#pragma once

#include "presentation/audiooutput.h"

#include <QString>

#include <cstdint>
#include <span>

struct mpg123_handle_struct;

namespace raffle {

// One MP3 file decoded to 16-bit signed PCM at the rate and channel count the file has.
// Damaged or foreign data ends the file early instead of being played as noise: a stream
// that loses sync is over, and so is one that runs past the frame count its Info header
// announces.
class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder &) = delete;
    Mp3Decoder &operator=(const Mp3Decoder &) = delete;

    // Opens a regular file and reads up to its first audio frame. false: missing, not a
    // regular file, or no MPEG audio found near its start.
    bool open(const QString &path);
    void close();

    // Valid after a successful open(); fixed for the whole file.
    PcmFormat format() const { return m_format; }

    // Decodes up to buffer.size() / channels frames into `buffer` and returns how many
    // it wrote; 0 at the end of the audio or at the first error.
    qsizetype read(std::span<std::int16_t> buffer);

private:
    mpg123_handle_struct *m_handle = nullptr;
    PcmFormat m_format;
    bool m_finished = true;
};

} // namespace raffle
