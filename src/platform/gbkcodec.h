#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// The system's GBK converter, behind core/gbk.h: iconv's "GBK" on Linux, code page 936 on
// Windows made to refuse what iconv refuses (0x80 and 0xFF), so a text converts to the same
// bytes, and the same bytes to the same text, on both.
namespace raffle::platform {

// The GBK bytes of a text; nullopt when a character has no GBK code. Never a
// substitute character.
std::optional<std::string> encodeGbk(const QString &text);

// The text of GBK bytes: an invalid or incomplete sequence becomes one U+FFFD and
// the next byte starts again.
QString decodeGbk(std::string_view bytes);

} // namespace raffle::platform
