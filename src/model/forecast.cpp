/*
 * Estimates when each of four prize slots runs out by stepping through the minutes left in the
 * event, then words the result for display. forecastPrizes settles empty and unlimited stock at
 * once and simulates the others, each slot on its own, with fractional units. forecastText turns
 * one such result into GBK text.
 */
#include "model/forecast.h"

#include "core/gbk.h"

#include <QTimeZone>

#include <algorithm>

namespace raffle {

std::array<PrizeForecast, 4> forecastPrizes(const ForecastInput &input)
{
    constexpr int minutesPerDay = 24 * 60;
    std::array<PrizeForecast, 4> forecasts{};
    const QDate firstDay = input.now.date();
    // A last day that is invalid or already past counts as today, so daysLeft is at least 1.
    const QDate lastDay = input.lastDay.isValid() && input.lastDay >= firstDay ? input.lastDay : firstDay;
    const int daysLeft = static_cast<int>(firstDay.daysTo(lastDay)) + 1;
    const double perMinute = std::max(input.spinsPerHour, 0.0) / 60.0;
    // Seconds are dropped. At 18:30 on the last day firstMinute is 1110, which leaves 1440 - 1110
    // = 330 minutes to simulate.
    const int firstMinute = input.now.time().hour() * 60 + input.now.time().minute();
    // The wall clock's minutes, from the current one to the last day's end.
    const std::int64_t minutes = std::int64_t{daysLeft} * minutesPerDay - firstMinute;

    for (std::size_t i = 0; i < 4; ++i) {
        PrizeForecast &forecast = forecasts[i];
        const std::int32_t stock = input.stock[i];
        if (stock == 0) {
            forecast.kind = PrizeForecast::Kind::UsedUp;
            continue;
        }
        if (stock < 0) {
            forecast.kind = PrizeForecast::Kind::Unlimited;
            continue;
        }
        const SlotPlan &plan = input.plan.perSlot[i];
        const double rate = perMinute * input.odds[i];
        double left = stock;
        double today = input.awardedToday[i];
        // Stands unless the loop below uses the stock up; a rate of 0 skips the loop and keeps it.
        forecast.kind = PrizeForecast::Kind::Lasts;
        forecast.daysLeft = daysLeft;
        for (std::int64_t step = 0; step < minutes && rate > 0; ++step) {
            const std::int64_t minute = firstMinute + step;
            const int ofDay = static_cast<int>(minute % minutesPerDay);
            // A new day starts with its whole daily limit. Step 0 is left out so that a forecast
            // made at 00:00 keeps the awards already counted today.
            if (ofDay == 0 && step != 0)
                today = 0;
            if (plan.hours && !isOpen(*plan.hours, QTime(ofDay / 60, ofDay % 60)))
                continue;
            double taken = std::min(rate, left);
            // The inner max keeps the allowance from going negative when today's awards already
            // exceed the limit, which would otherwise add stock back.
            if (plan.dailyLimit)
                taken = std::min(taken, std::max(*plan.dailyLimit - today, 0.0));
            left -= taken;
            today += taken;
            // Repeated subtraction of fractions may leave a tiny remainder instead of 0, which
            // would push the end a minute later.
            if (left <= 1e-9) {
                // The stock is gone at the end of this minute. From 18:30, 10 units at 0.25 a
                // minute take 40 steps: the last minute is 1149, end is 1150, and the time is
                // 19:10. An end of 1440 becomes 00:00 of the next day.
                const std::int64_t end = minute + 1;
                forecast.kind = PrizeForecast::Kind::RunsOut;
                forecast.when = QDateTime(
                    firstDay.addDays(end / minutesPerDay),
                    QTime(static_cast<int>(end % minutesPerDay) / 60, static_cast<int>(end % minutesPerDay) % 60),
                    input.now.timeZone());
                break;
            }
        }
    }
    return forecasts;
}

std::string forecastText(const PrizeForecast &forecast, const QDateTime &now)
{
    switch (forecast.kind) {
    case PrizeForecast::Kind::UsedUp:
        return "已发完"_gbk;
    case PrizeForecast::Kind::Unlimited:
        return "不限数量"_gbk;
    case PrizeForecast::Kind::Lasts:
        return "可维持剩余 "_gbk + std::to_string(forecast.daysLeft) + " 天"_gbk;
    case PrizeForecast::Kind::RunsOut:
        break;
    }
    std::string when = forecast.when.toString(QStringLiteral("HH:mm")).toStdString();
    // Compares dates, not elapsed hours, so stock that ends at midnight tonight is shown with
    // tomorrow's date.
    if (forecast.when.date() != now.date()) {
        when = std::to_string(forecast.when.date().month()) + "月"_gbk + std::to_string(forecast.when.date().day()) +
               "日 "_gbk + when;
    }
    return "预计 "_gbk + when + " 发完"_gbk;
}

} // namespace raffle
