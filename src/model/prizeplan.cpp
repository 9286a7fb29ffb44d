/*
 * Turns a prize plan into per-slot hold-back flags and finds when the clock alone may next change
 * them. No function here reads the clock or keeps state: the time passed to heldBack and
 * nextPlanChange must already be in the plan's zone, as inPlanZone gives it, and availableStock
 * then turns the flags into zero stock.
 */
#include "model/prizeplan.h"

#include <QTimeZone>

#include <algorithm>

namespace raffle {

namespace {

constexpr int minutesPerDay = 24 * 60;

int minuteOfDay(QTime time)
{
    // Seconds are dropped, so 19:59:59 is still minute 1199 and hours from 20:00 (1200) open
    // exactly on the full minute.
    return time.hour() * 60 + time.minute();
}

} // namespace

bool PrizePlan::empty() const
{
    return std::all_of(perSlot.begin(), perSlot.end(), [](const SlotPlan &slot) { return slot.empty(); });
}

QDateTime inPlanZone(const QDateTime &time, const std::string &timeZone)
{
    if (!timeZone.empty()) {
        const QTimeZone zone(QByteArray::fromStdString(timeZone));
        if (zone.isValid())
            return time.toTimeZone(zone);
    }
    return time.toLocalTime();
}

QDateTime planDayStart(QDate day, const std::string &timeZone)
{
    if (!timeZone.empty()) {
        const QTimeZone zone(QByteArray::fromStdString(timeZone));
        if (zone.isValid())
            return QDateTime(day, QTime(0, 0), zone);
    }
    return QDateTime(day, QTime(0, 0));
}

bool isOpen(const OpeningHours &hours, QTime time)
{
    const int minute = minuteOfDay(time);
    if (hours.from == hours.to)
        return true;
    if (hours.from < hours.to)
        return minute >= hours.from && minute < hours.to;
    // Past midnight either side will do: with 20:00-02:00 (1200, 120), 01:30 is minute 90 and
    // open, 02:00 is minute 120 and closed.
    return minute >= hours.from || minute < hours.to;
}

std::array<bool, 4> heldBack(const PrizePlan &plan, QTime time, const DailyAwards &awardedToday)
{
    std::array<bool, 4> held{};
    for (std::size_t i = 0; i < 4; ++i) {
        const SlotPlan &slot = plan.perSlot[i];
        const bool limitReached = slot.dailyLimit && awardedToday[i] >= *slot.dailyLimit;
        const bool closed = slot.hours && !isOpen(*slot.hours, time);
        held[i] = limitReached || closed;
    }
    return held;
}

std::array<std::int32_t, 4> availableStock(std::array<std::int32_t, 4> stock, const std::array<bool, 4> &heldBack)
{
    for (std::size_t i = 0; i < 4; ++i) {
        if (heldBack[i])
            stock[i] = 0;
    }
    return stock;
}

QDateTime nextPlanChange(const PrizePlan &plan, const QDateTime &time)
{
    const int now = minuteOfDay(time.time());
    std::optional<int> ahead; // minutes from the start of the current minute
    const auto consider = [&](int boundary) {
        // Adding a day before the modulo keeps the distance from going negative: at 21:10 (1270) a
        // closing at 02:00 (120) is 290 minutes ahead.
        int distance = (boundary - now + minutesPerDay) % minutesPerDay;
        // A boundary in the current minute already applies, so its next occurrence is a day away;
        // a zero would return a moment that is not after `time`.
        if (distance == 0)
            distance = minutesPerDay;
        ahead = ahead ? std::min(*ahead, distance) : distance;
    };
    for (const SlotPlan &slot : plan.perSlot) {
        if (slot.dailyLimit)
            consider(0);
        if (slot.hours && slot.hours->from != slot.hours->to) {
            consider(slot.hours->from);
            consider(slot.hours->to);
        }
    }
    if (!ahead)
        return {};
    // The distances count from the full minute, so the seconds and milliseconds must go first, or
    // the result would fall past the boundary.
    const QDateTime minuteStart = time.addMSecs(-(time.time().second() * 1000 + time.time().msec()));
    return minuteStart.addSecs(std::int64_t{*ahead} * 60);
}

std::string minuteText(int minutes)
{
    return QTime(minutes / 60, minutes % 60).toString(QStringLiteral("HH:mm")).toStdString();
}

std::optional<int> minuteOf(const std::string &text)
{
    const QTime time = QTime::fromString(QString::fromStdString(text), QStringLiteral("H:mm"));
    if (!time.isValid())
        return std::nullopt;
    return minuteOfDay(time);
}

} // namespace raffle
