#include "core/numbers.h"

#include "core/gbk.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace raffle {

std::string fullWidthToAscii(std::string_view gbk)
{
    std::string out;
    out.reserve(gbk.size());
    std::size_t i = 0;
    while (i < gbk.size()) {
        const int width = gbk::characterLength(gbk, i);
        if (width == 1) {
            out.push_back(gbk[i]);
            ++i;
            continue;
        }
        const auto lead = static_cast<unsigned char>(gbk[i]);
        const auto trail = static_cast<unsigned char>(gbk[i + 1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
            out.push_back(static_cast<char>(trail & 0x7F));
        else if (lead == 0xA1 && trail == 0xA1)
            out.push_back(' ');
        else if (lead == 0xA1 && trail == 0xAB)
            out.push_back('~');
        else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF))
            out.push_back('*');
        else
            out.append(gbk.substr(i, 2));
        i += 2;
    }
    return out;
}

std::int32_t truncateToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double twoTo32 = 4294967296.0;
    double low = std::fmod(std::trunc(value), twoTo32);
    if (low < 0)
        low += twoTo32;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low));
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether a decimal literal beyond the range of a double (digits, an optional point and
// digits, an optional exponent with digits) is too small rather than too large: where
// its first significant digit stands, counted from the units place, plus its exponent.
bool underflows(std::string_view literal)
{
    const std::size_t exponentAt = literal.find_first_of("eE");
    const std::string_view mantissa = literal.substr(0, exponentAt);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return true;
    std::int64_t magnitude = first < point ? std::int64_t(point - first) - 1 : -std::int64_t(first - point);
    if (exponentAt != std::string_view::npos) {
        std::size_t i = exponentAt + 1;
        const bool negative = literal[i] == '-';
        if (literal[i] == '+' || literal[i] == '-')
            ++i;
        // Held short of any overflow: an exponent this large decides alone.
        constexpr std::int64_t cap = 1'000'000'000'000;
        std::int64_t exponent = 0;
        for (; i < literal.size(); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (literal[i] - '0'), cap);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude < 0;
}

} // namespace

double readDecimal(std::string_view gbk)
{
    const std::string text = fullWidthToAscii(gbk);
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            end = j;
        }
    }
    double value = 0.0;
    // from_chars is locale-independent, unlike strtod under a Chinese or German locale.
    const auto result = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: too small underflows to zero, too large overflows
        // to infinity (which then converts to 0). Too small is told by the digits, not only
        // by a negative exponent: 0.000...01 without one is too small as well.
        value = underflows(std::string_view(text.data() + start, end - start)) ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::int32_t readNumber(std::string_view gbk)
{
    return truncateToInt32(readDecimal(gbk));
}

} // namespace raffle
