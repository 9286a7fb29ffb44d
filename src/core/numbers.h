#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace raffle {

// Replaces the double-byte full-width characters of a GBK text by their single-byte
// forms: 0xA3A1..0xA3FE become ASCII 0x21..0x7E, 0xA1A1 a space, 0xA1AB a tilde,
// 0xA1EE and 0xA1EF an asterisk. Everything else passes through unchanged.
std::string fullWidthToAscii(std::string_view gbk);

// Every conversion of a floating-point value to an integer: truncation toward zero,
// then the low 32 bits as a signed integer. Values that are not finite give 0.
std::int32_t truncateToInt32(double value);

// Reads a GBK text as a number: full-width forms first become ASCII, then a C decimal
// floating-point literal is read from the front (leading white space, optional sign,
// digits, optional point and digits, optional exponent); reading stops at the first
// character that does not fit, and a text with no number in front reads as 0.
double readDecimal(std::string_view gbk);

// readDecimal, truncated to 32 bits: how quantity texts become counts.
std::int32_t readNumber(std::string_view gbk);

} // namespace raffle
