/*
 * Converts between QString and GBK bytes, with the codec itself in the platform layer behind
 * encode and decode. The other conversions are built on these two, and a nullopt from encode is
 * the one test of whether a text fits in GBK: filtering, measuring and cutting all rest on it.
 * characterLength works on the bytes alone and needs no codec.
 */
#include "core/gbk.h"

#include "platform/gbkcodec.h"

namespace raffle::gbk {

std::optional<std::string> encode(const QString &text)
{
    return platform::encodeGbk(text);
}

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
    // CR LF has to go first: with the lone CR replaced before it, "a\r\nb" would end up with two
    // line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString decode(std::string_view bytes)
{
    return platform::decodeGbk(bytes);
}

std::optional<std::string> fromMarkedUnicode(std::string_view bytes)
{
    // substr stops at the end of the bytes, so input shorter than a mark just fails to match.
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
            // The bytes 2D 4E, read as little endian, give 0x4E2D.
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
        // A surrogate pair is tested as one character, because neither half can be encoded alone.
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
        // With "a中b" and a maxBytes of 2, "a" uses 1 byte and "中" would bring the total to 3, so
        // the result is "a".
        if (bytes < 0 || used + bytes > maxBytes)
            break;
        used += bytes;
        i += width;
    }
    return text.left(i);
}

// pos must lie inside bytes. A lead byte at the very end counts as 1, so a caller stepping by the
// result never passes the end.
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
