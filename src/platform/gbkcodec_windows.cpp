// GBK through code page 936.
#include "platform/gbkcodec.h"

#include <windows.h>

namespace raffle::platform {
namespace {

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

} // namespace

std::optional<std::string> encodeGbk(const QString &text)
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

QString decodeGbk(std::string_view bytes)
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

} // namespace raffle::platform
