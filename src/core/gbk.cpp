#include "core/gbk.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif
#include <vector>

namespace raffle::gbk {
namespace {

#ifdef _WIN32
// Code page 936 is GBK with two single bytes more than GBK has: 0x80 (the euro sign) and 0xFF
// (a private-use character). Files keep the same bytes on every system, so both stay invalid here
// as they are for iconv's GBK: a text holding them is refused, a file's such byte is decoded as
// an invalid one.
constexpr UINT gbkCodePage = 936;

bool isForeignSingleByte(unsigned char byte)
{
    return byte == 0x80 || byte == 0xFF;
}

// Whether every character of `bytes` is one GBK has (a lead byte takes its trail with it).
bool onlyGbkCharacters(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (isForeignSingleByte(byte))
            return false;
        if (byte >= 0x81)
            ++pos;
    }
    return true;
}

// The UTF-16 of `bytes`, or nothing when one of them is not a valid character of code page 936.
std::optional<std::u16string> decodeStrictly(const char *bytes, int length)
{
    const int units = ::MultiByteToWideChar(gbkCodePage, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    ::MultiByteToWideChar(gbkCodePage, MB_ERR_INVALID_CHARS, bytes, length, reinterpret_cast<wchar_t *>(text.data()),
                          units);
    return text;
}
#else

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
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; on an invalid or incomplete input sequence calls `onInvalid` with
    // the offending position and skips `skip` bytes when it returns true, else fails.
    template <typename OnInvalid>
    bool convert(const char *in, std::size_t inLength, std::string &out, std::size_t skip, OnInvalid onInvalid)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        std::vector<char> buffer(inLength * 2 + 16);
        char *inPtr = const_cast<char *>(in);
        std::size_t inLeft = inLength;
        while (inLeft > 0) {
            char *outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer.data(), buffer.size() - outLeft);
            if (rc != static_cast<std::size_t>(-1))
                continue;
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
    thread_local Converter converter("GBK", "UTF-16LE");
    return converter;
}

Converter &decoder()
{
    thread_local Converter converter("UTF-16LE", "GBK");
    return converter;
}
#endif

} // namespace

#ifdef _WIN32
std::optional<std::string> encode(const QString &text)
{
    if (text.isEmpty())
        return std::string();
    // WC_NO_BEST_FIT_CHARS: a character the code page lacks is never turned into a look-alike;
    // it takes the default character, which `usedDefault` reports, and the text is refused.
    const auto *utf16 = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int size =
        ::WideCharToMultiByte(gbkCodePage, WC_NO_BEST_FIT_CHARS, utf16, length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(gbkCodePage, WC_NO_BEST_FIT_CHARS, utf16, length, out.data(), size, nullptr, &usedDefault);
    if (usedDefault || !onlyGbkCharacters(out))
        return std::nullopt;
    return out;
}
#else
std::optional<std::string> encode(const QString &text)
{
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
#endif

std::string encodeOrEmpty(const QString &text)
{
    return encode(text).value_or(std::string());
}

std::string encodeEncodable(const QString &text)
{
    if (auto bytes = encode(text))
        return *bytes;
    return encodeOrEmpty(encodableOnly(text));
}

QString decodeLines(std::string_view bytes)
{
    QString text = decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

#ifdef _WIN32
QString decode(std::string_view bytes)
{
    if (bytes.empty())
        return QString();
    if (onlyGbkCharacters(bytes)) {
        if (auto text = decodeStrictly(bytes.data(), static_cast<int>(bytes.size())))
            return QString::fromStdU16String(*text);
    }
    // Character by character, as iconv goes: an invalid or incomplete sequence becomes one
    // U+FFFD and the next byte starts again.
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (lead < 0x80) {
            out.push_back(char16_t(lead));
            ++pos;
            continue;
        }
        if (!isForeignSingleByte(lead) && pos + 1 < bytes.size()) {
            if (auto pair = decodeStrictly(bytes.data() + pos, 2)) {
                out += *pair;
                pos += 2;
                continue;
            }
        }
        out.push_back(u'\uFFFD');
        ++pos;
    }
    return QString::fromStdU16String(out);
}
#else
QString decode(std::string_view bytes)
{
    if (bytes.empty())
        return QString();
    Converter &conv = decoder();
    if (!conv.valid())
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    std::string out;
    conv.convert(bytes.data(), bytes.size(), out, 1, [](std::string &o) {
        o.push_back(static_cast<char>(0xFD));
        o.push_back(static_cast<char>(0xFF));
        return true;
    });
    return QString(reinterpret_cast<const QChar *>(out.data()), static_cast<qsizetype>(out.size() / 2));
}
#endif

std::optional<std::string> fromMarkedUnicode(std::string_view bytes)
{
    const auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    QString text;
    if (startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.data() + 3, static_cast<qsizetype>(bytes.size() - 3));
    } else if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
        const bool littleEndian = bytes[0] == '\xFF';
        text.reserve(static_cast<qsizetype>(bytes.size() / 2));
        // A last odd byte is half a character and is left out.
        for (std::size_t pos = 2; pos + 1 < bytes.size(); pos += 2) {
            const auto first = static_cast<unsigned char>(bytes[pos]);
            const auto second = static_cast<unsigned char>(bytes[pos + 1]);
            text.append(QChar(littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second)));
        }
    } else {
        return std::nullopt;
    }
    // encodableOnly drops the replacement characters of invalid UTF-8 and lone surrogates.
    return encodeOrEmpty(encodableOnly(text));
}

bool canEncode(const QString &text)
{
    return encode(text).has_value();
}

QString encodableOnly(const QString &text)
{
    if (canEncode(text))
        return text;
    QString kept;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        if (canEncode(character))
            kept += character;
        i += character.size();
    }
    return kept;
}

int byteLength(const QString &text)
{
    const auto bytes = encode(text);
    return bytes ? static_cast<int>(bytes->size()) : -1;
}

QString truncateToBytes(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int bytes = byteLength(text.mid(i, width));
        if (bytes < 0 || used + bytes > maxBytes)
            break;
        used += bytes;
        i += width;
    }
    return text.left(i);
}

int characterLength(std::string_view bytes, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    return lead >= 0x81 && lead <= 0xFE && pos + 1 < bytes.size() ? 2 : 1;
}

} // namespace raffle::gbk

std::string operator""_gbk(const char *utf8, std::size_t length)
{
    return raffle::gbk::encodeOrEmpty(QString::fromUtf8(utf8, static_cast<qsizetype>(length)));
}
