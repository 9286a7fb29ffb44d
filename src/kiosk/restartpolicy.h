#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// The kiosk watchdog's rules, apart from the processes it runs: when the raffle is started
// again, when the watchdog gives up, and what the raffle is given to run with. The rules are
// the Linux wrapper's (packaging/raffle-kiosk), so that a kiosk behaves alike on both systems.
namespace raffle::kiosk {

using Clock = std::chrono::steady_clock;

struct Limits {
    int restarts = 5;
    std::chrono::seconds period{60};
};

// The limits from RAFFLE_KIOSK_RESTARTS and RAFFLE_KIOSK_PERIOD as the environment holds them
// (null when unset): unset or empty takes the default, and anything but a whole number is
// refused (nullopt), as a kiosk started with a typing error must say so rather than guess.
std::optional<Limits> limitsFrom(const char *restarts, const char *period);

enum class Next { End, Restart, GiveUp };

class RestartPolicy {
public:
    explicit RestartPolicy(Limits limits) : m_limits(limits) {}

    // What follows the raffle's end with `status` at `now`. Status 0 is the operator's own
    // exit and ends the kiosk; any other end is a crash, started again unless the raffle was
    // started again `restarts` times within the last `period` already. A restart that is
    // exactly `period` old no longer counts.
    Next afterEnd(unsigned long status, Clock::time_point now);

private:
    Limits m_limits;
    std::deque<Clock::time_point> m_restarts; // oldest first, only those within the period
};

// The arguments of a Windows command line, exactly as typed: what follows the program's
// name (quoted or not) and the blanks after it. Passed on unchanged, so that a quoted path
// with spaces reaches the raffle as the kiosk was given it.
std::wstring_view commandLineTail(std::wstring_view commandLine);

} // namespace raffle::kiosk
