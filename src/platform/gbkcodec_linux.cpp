// GBK through iconv.
#include "platform/gbkcodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace raffle::platform {
namespace {

// One conversion descriptor per direction and thread; iconv_open is far costlier than a
// conversion of a caption.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // A copy would hold the same descriptor, and the second destructor would close it again.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; on an invalid or incomplete input sequence calls `onInvalid` with
    // the offending position and skips `skip` bytes when it returns true, else fails.
    template <typename OnInvalid>
    bool convert(const char *in, std::size_t inLength, std::string &out, std::size_t skip, OnInvalid onInvalid)
    {
        // The descriptor outlives each call, so whatever state an earlier conversion left, perhaps
        // one that stopped halfway, is cleared first.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        // Decoding ASCII is the widest case, one GBK byte to two of UTF-16, so twice the input
        // normally takes everything in one pass.
        std::vector<char> buffer(inLength * 2 + 16);
        char *inPtr = const_cast<char *>(in);
        std::size_t inLeft = inLength;
        while (inLeft > 0) {
            char *outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            // Taken before the result is looked at: when iconv stops at a bad sequence, the
            // characters ahead of it are already in the buffer.
            out.append(buffer.data(), buffer.size() - outLeft);
            if (rc != static_cast<std::size_t>(-1))
                continue;
            // A full buffer loses nothing: iconv has moved inPtr and inLeft past what it
            // converted, and the next round starts with the buffer emptied.
            if (errno == E2BIG)
                continue;
            if (!onInvalid(out))
                return false;
            const std::size_t step = std::min(skip, inLeft);
            inPtr += step;
            inLeft -= step;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t m_cd;
};

Converter &encoder()
{
    // Naming the byte order keeps a byte order mark out of the conversion.
    thread_local Converter converter("GBK", "UTF-16LE");
    return converter;
}

Converter &decoder()
{
    thread_local Converter converter("UTF-16LE", "GBK");
    return converter;
}
} // namespace

std::optional<std::string> encodeGbk(const QString &text)
{
    // Empty text succeeds even where the converter could not be opened.
    if (text.isEmpty())
        return std::string();
    Converter &conv = encoder();
    if (!conv.valid())
        return std::nullopt;
    std::string out;
    const bool ok = conv.convert(reinterpret_cast<const char *>(text.utf16()), text.size() * 2, out, 2,
                                 [](std::string &) { return false; });
    if (!ok)
        return std::nullopt;
    return out;
}

QString decodeGbk(std::string_view bytes)
{
    if (bytes.empty())
        return QString();
    Converter &conv = decoder();
    if (!conv.valid())
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    std::string out;
    // U+FFFD in little-endian order. The bytes 41 FF 42 give 41 00, FD FF, 42 00: six bytes, three
    // QChars. As the callback always returns true, convert cannot fail here.
    conv.convert(bytes.data(), bytes.size(), out, 1, [](std::string &o) {
        o.push_back(static_cast<char>(0xFD));
        o.push_back(static_cast<char>(0xFF));
        return true;
    });
    return QString(reinterpret_cast<const QChar *>(out.data()), static_cast<qsizetype>(out.size() / 2));
}

} // namespace raffle::platform
