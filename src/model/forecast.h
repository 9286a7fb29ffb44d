#pragma once

// The forecast of the prize plan's dialog: at the pace of the last hour's spins, with the
// wheel's odds and the plan (a held-back prize gives nothing), when each prize's stock will
// be used up, or that it lasts to the end of the event's last day.

#include "model/prizeplan.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <string>

namespace raffle {

struct PrizeForecast {
    enum class Kind {
        UsedUp,    // nothing left now
        Unlimited, // a negative count: a prize without a limit
        RunsOut,   // used up at `when`
        Lasts,     // some left at the end of the last day
    };
    Kind kind = Kind::Lasts;
    QDateTime when;   // RunsOut: the expected moment, on the wall clock of the event's zone
    int daysLeft = 0; // Lasts: the event's days from today on, today included
};

struct ForecastInput {
    std::array<std::int32_t, 4> stock{};
    PrizePlan plan;
    std::array<double, 4> odds{}; // the share of landings that award each slot
    double spinsPerHour = 0;
    QDateTime now; // on the wall clock of the event's zone
    DailyAwards awardedToday{};
    QDate lastDay; // the event's last day; invalid: today
};

// Minute by minute from `now` to the end of the last day: each minute a slot the plan lets
// through takes its expected share of the spins, at most what its daily limit still allows.
std::array<PrizeForecast, 4> forecastPrizes(const ForecastInput &input);

// What the dialog shows, GBK: "预计 18:40 发完" (with the date when not today), "已发完",
// "不限数量", "可维持剩余 3 天".
std::string forecastText(const PrizeForecast &forecast, const QDateTime &now);

} // namespace raffle
