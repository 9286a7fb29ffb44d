#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Every text of the program is GBK bytes (code page 936) held in std::string.
// QString exists only inside widgets; this module is the one crossing between the two.
namespace raffle::gbk {

// Encodes to GBK bytes; nullopt when any character has no GBK code (an emoji, a rare
// CJK character, a lone surrogate). Never substitutes a replacement character.
std::optional<std::string> encode(const QString &text);

// Encodes, dropping nothing but failing to the empty text: for texts known to be
// encodable (the program's own literals and texts already checked by an edit box).
std::string encodeOrEmpty(const QString &text);

// Encodes what GBK can take and leaves the rest out: for a text shown in a control that
// may hold U+FFFD for bytes that were not valid GBK.
std::string encodeEncodable(const QString &text);

// Decodes GBK bytes for display. A byte sequence that is not valid GBK shows as U+FFFD
// per offending byte; the bytes themselves stay untouched wherever they are kept.
QString decode(std::string_view bytes);

// Decodes a multi-line text for a control: CR LF and a lone CR each become '\n'.
QString decodeLines(std::string_view bytes);

// A text file saved as Unicode: when the bytes begin with a UTF-8, UTF-16 LE or UTF-16 BE
// byte-order mark, the text after the mark in GBK, leaving out what GBK cannot spell (and
// what is not valid in that encoding); nullopt for bytes without a mark.
std::optional<std::string> fromMarkedUnicode(std::string_view bytes);

bool canEncode(const QString &text);

// The text without the characters GBK has no code for; what typing and pasting keep.
QString encodableOnly(const QString &text);

// Length in GBK bytes, or -1 when the text cannot be encoded.
int byteLength(const QString &text);

// The longest prefix of `text`, cut at a character boundary, whose GBK form fits in
// `maxBytes` bytes. The text must be encodable.
QString truncateToBytes(const QString &text, int maxBytes);

// Length in bytes of the GBK character that starts at `bytes[pos]`: 2 for a lead byte
// (0x81..0xFE) followed by another byte, else 1.
int characterLength(std::string_view bytes, std::size_t pos);

} // namespace raffle::gbk

// GBK literal from UTF-8 source text: "确定"_gbk. For the program's fixed captions and
// messages, all of which GBK can encode.
std::string operator""_gbk(const char *utf8, std::size_t length);
