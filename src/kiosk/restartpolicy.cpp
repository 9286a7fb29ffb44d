#include "kiosk/restartpolicy.h"

#include <charconv>
#include <cstring>

namespace raffle::kiosk {

namespace {

// A whole number of digits only, or the default for nothing; nullopt for anything else (a
// sign, a blank, a number too large for an int).
std::optional<int> wholeNumber(const char *text, int byDefault)
{
    if (text == nullptr || *text == '\0')
        return byDefault;
    const char *end = text + std::strlen(text);
    for (const char *c = text; c != end; ++c)
        if (*c < '0' || *c > '9')
            return std::nullopt;
    int value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Limits> limitsFrom(const char *restarts, const char *period)
{
    const Limits defaults;
    const std::optional<int> count = wholeNumber(restarts, defaults.restarts);
    const std::optional<int> seconds = wholeNumber(period, static_cast<int>(defaults.period.count()));
    if (!count || !seconds)
        return std::nullopt;
    return Limits{*count, std::chrono::seconds(*seconds)};
}

Next RestartPolicy::afterEnd(unsigned long status, Clock::time_point now)
{
    if (status == 0)
        return Next::End;
    while (!m_restarts.empty() && now - m_restarts.front() >= m_limits.period)
        m_restarts.pop_front();
    if (static_cast<long long>(m_restarts.size()) >= m_limits.restarts)
        return Next::GiveUp;
    m_restarts.push_back(now);
    return Next::Restart;
}

std::wstring_view commandLineTail(std::wstring_view commandLine)
{
    // The program's name ends at the closing quote when it starts with one (a quote cannot be
    // escaped in it), else at the first blank.
    std::size_t at = 0;
    if (!commandLine.empty() && commandLine.front() == L'"') {
        const std::size_t closing = commandLine.find(L'"', 1);
        at = closing == std::wstring_view::npos ? commandLine.size() : closing + 1;
    } else {
        at = commandLine.find_first_of(L" \t");
        if (at == std::wstring_view::npos)
            at = commandLine.size();
    }
    const std::size_t arguments = commandLine.find_first_not_of(L" \t", at);
    return arguments == std::wstring_view::npos ? std::wstring_view() : commandLine.substr(arguments);
}

} // namespace raffle::kiosk
