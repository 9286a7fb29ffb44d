#include "presentation/mp3decoder.h"

#include "platform/files.h"

#include <QFileInfo>

#include <mpg123.h>

namespace raffle {

namespace {

// A decode call that makes no progress this many times in a row is a stuck stream.
constexpr int maxCallsWithoutProgress = 64;

// libmpg123 opens the system's bytes on Linux, UTF-8 through _wopen() on Windows.
std::string nativePath(const QString &path)
{
    return platform::libraryFileName(platform::pathFromQt(path));
}

} // namespace

Mp3Decoder::Mp3Decoder()
{
    int error = MPG123_OK;
    m_handle = mpg123_new(nullptr, &error);
    if (!m_handle)
        return;
    // MPG123_ADD_FLAGS keeps the default gapless decoding that MPG123_FLAGS would clear.
    // NO_FRANKENSTEIN stops at the frame count of the Info header, so junk appended to a
    // file is not decoded, and freezes the output format for the whole file.
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0);
    // Only 16-bit signed output, at whatever rate and channel count the file has: libmpg123
    // never resamples or mixes down.
    mpg123_format_none(m_handle);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

Mp3Decoder::~Mp3Decoder()
{
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

bool Mp3Decoder::open(const QString &path)
{
    close();
    // A FIFO or a device could block or never end; only plain files are played.
    if (!m_handle || !QFileInfo(path).isFile())
        return false;
    if (mpg123_open(m_handle, nativePath(path).c_str()) != MPG123_OK)
        return false;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Reads up to the first frame; fails for an empty file or one with no MPEG sync within
    // the resync limit near its start (text, pictures, random bytes).
    if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
        channels > 2 || encoding != MPG123_ENC_SIGNED_16) {
        mpg123_close(m_handle);
        return false;
    }
    m_format = PcmFormat{int(rate), channels};
    m_finished = false;
    return true;
}

void Mp3Decoder::close()
{
    if (m_handle && !m_finished)
        mpg123_close(m_handle);
    m_finished = true;
    m_format = {};
}

qsizetype Mp3Decoder::read(std::span<std::int16_t> buffer)
{
    if (m_finished || !m_format.isValid())
        return 0;
    // Whole frames only.
    const size_t capacity =
        buffer.size() / size_t(m_format.channels) * size_t(m_format.channels) * sizeof(std::int16_t);
    if (capacity == 0)
        return 0;
    for (int idle = 0; idle < maxCallsWithoutProgress; ++idle) {
        size_t done = 0;
        const int result = mpg123_read(m_handle, buffer.data(), capacity, &done);
        if (done > 0 && (result == MPG123_OK || result == MPG123_NEW_FORMAT || result == MPG123_DONE))
            return qsizetype(done / size_t(m_format.bytesPerFrame()));
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT)
            continue;
        // MPG123_DONE, or an error such as a failed resync: whatever follows is not
        // audio this file can be trusted to hold.
        break;
    }
    mpg123_close(m_handle);
    m_finished = true;
    return 0;
}

} // namespace raffle
