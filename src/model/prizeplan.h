#pragma once

// The prize plan: per slot an optional daily limit (at most N awards per calendar day) and
// optional opening hours (outside them the prize is held back). A held-back prize is not
// available at that moment, exactly as a used-up one is not: where the needle stops still
// decides, and a landing on its slot awards nothing from it. The day and the hours are
// those of the event's time zone. The ledger applies the rule in the transaction that
// records a landing (see award.h); the kiosk shows its result on the public screen.

#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace raffle {

// From-to in minutes after midnight, local time of the event's zone: open at `from`,
// closed again at `to`. A `to` before `from` runs past midnight (20:00-02:00); equal
// bounds hold nothing back.
struct OpeningHours {
    int from = 0; // 0 .. 1439
    int to = 0;   // 0 .. 1439
    bool operator==(const OpeningHours &) const = default;
};

struct SlotPlan {
    std::optional<std::int32_t> dailyLimit; // unset: no limit; 0 holds the prize back all day
    std::optional<OpeningHours> hours;      // unset: open all day
    bool empty() const { return !dailyLimit && !hours; }
    bool operator==(const SlotPlan &) const = default;
};

struct PrizePlan {
    std::array<SlotPlan, 4> perSlot; // slot i at index i - 1
    // The event's time zone, an IANA name ("Asia/Shanghai"); empty: the kiosk's own.
    std::string timeZone;
    // The event's last day, for the forecast; invalid: none set.
    QDate lastDay;
    bool empty() const;
    bool operator==(const PrizePlan &) const = default;
};

// Per slot, the awards it made on one day of the event's time zone.
using DailyAwards = std::array<std::int32_t, 4>;

// `time` on the wall clock of the plan's time zone (the kiosk's own when the plan names
// none, or one this system does not know).
QDateTime inPlanZone(const QDateTime &time, const std::string &timeZone);

// The first moment of `day` in the plan's time zone, for counting the day's awards.
QDateTime planDayStart(QDate day, const std::string &timeZone);

// True while `time` (of the event's zone) lies within the hours.
bool isOpen(const OpeningHours &hours, QTime time);

// Which slots the plan holds back at `time` (of the event's zone), given what each slot has
// awarded on that day: a slot whose daily limit is reached, or whose hours are closed.
std::array<bool, 4> heldBack(const PrizePlan &plan, QTime time, const DailyAwards &awardedToday);

// The stock the award rule decides from: a held-back slot counts as one with nothing left.
std::array<std::int32_t, 4> availableStock(std::array<std::int32_t, 4> stock, const std::array<bool, 4> &heldBack);

// The next moment after `time` (of the event's zone) at which the plan may let a prize back
// or hold one back by the clock alone: an opening or closing of hours, or midnight when a
// daily limit starts again. Invalid when the plan has neither.
QDateTime nextPlanChange(const PrizePlan &plan, const QDateTime &time);

// "HH:MM" and back; nullopt for a text that is no time of day.
std::string minuteText(int minutes);
std::optional<int> minuteOf(const std::string &text);

} // namespace raffle
