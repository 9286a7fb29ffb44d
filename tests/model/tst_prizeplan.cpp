// The prize plan's rule without a window: which slots a plan holds back at a time of day
// with what they awarded that day, what the award rule then decides for a landing, and
// when the plan changes by the clock alone.
#include "model/award.h"
#include "model/prizeplan.h"

#include <QtTest>

using namespace raffle;

namespace {

using Stock = std::array<std::int32_t, 4>;
using Touched = std::vector<int>;

// Leaves the opening hours as a default SlotPlan has them, so a row built with this shows the
// daily limit at work by itself.
SlotPlan limit(std::int32_t perDay)
{
    SlotPlan slot;
    slot.dailyLimit = perDay;
    return slot;
}

// Both texts must be times that minuteOf accepts, because its optional result is dereferenced
// unchecked: "10:00" becomes minute 600 and "18:00" minute 1080.
SlotPlan hours(const char *from, const char *to)
{
    SlotPlan slot;
    slot.hours = OpeningHours{*minuteOf(from), *minuteOf(to)};
    return slot;
}

// Puts both conditions into one slot, so that a row can let one of them allow the slot while the
// other holds it back.
SlotPlan both(std::int32_t perDay, const char *from, const char *to)
{
    SlotPlan slot = hours(from, to);
    slot.dailyLimit = perDay;
    return slot;
}

// A plan for slot 1 alone; the other slots have none.
PrizePlan planForSlot1(const SlotPlan &slot)
{
    // The tests name slots from 1 while perSlot counts from 0, so slot 1 is index 0.
    PrizePlan plan;
    plan.perSlot[0] = slot;
    return plan;
}

// The format asks for seconds and two digits in each part; a text such as "18:00" would give an
// invalid QTime.
QTime at(const char *text)
{
    return QTime::fromString(QString::fromLatin1(text), QStringLiteral("HH:mm:ss"));
}

} // namespace

// These let QTest columns and QFETCH carry the types in a QVariant. The macro takes one argument,
// so a type with a comma in its template arguments needs an alias first.
Q_DECLARE_METATYPE(SlotPlan)
Q_DECLARE_METATYPE(Stock)
Q_DECLARE_METATYPE(Touched)

class TestPrizePlan : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the rows by name: the slot with the _data suffix fills the table for the slot
    // of the same name, which then runs once per row. Rename both together.
    void landingUnderAPlan_data();
    void landingUnderAPlan();
    void planChangesAtItsHoursAndAtMidnight_data();
    void planChangesAtItsHoursAndAtMidnight();
    void timesOfDayReadAndWrite();
};

// Slot 1 carries the plan; slot 2 has stock 5 and no plan. Each row: the plan, the clock,
// what slot 1 awarded today, slot 1's stock, the slots the needle touched, and the slot
// the landing awards.
void TestPrizePlan::landingUnderAPlan_data()
{
    // Each row must supply its values in this order and with these exact types. An awarded slot of
    // 0 means that the landing wins nothing; held is the expected answer for slot 1.
    QTest::addColumn<SlotPlan>("slotPlan");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("awardedToday");
    QTest::addColumn<int>("stock");
    QTest::addColumn<Touched>("touched");
    QTest::addColumn<int>("awarded");
    QTest::addColumn<bool>("held");

    QTest::newRow("no plan awards as ever") << SlotPlan{} << at("03:00:00") << 1000 << 3 << Touched{1} << 1 << false;
    // Not held, although nothing is awarded: here the empty stock decides, not the plan.
    QTest::newRow("no plan, used up: nothing") << SlotPlan{} << at("12:00:00") << 0 << 0 << Touched{1} << 0 << false;
    QTest::newRow("limit not reached") << limit(3) << at("12:00:00") << 2 << 9 << Touched{1} << 1 << false;
    // The slot is held as soon as the count equals the limit: 2 of 3 still awards, 3 of 3 does
    // not.
    QTest::newRow("limit reached: nothing") << limit(3) << at("12:00:00") << 3 << 9 << Touched{1} << 0 << true;
    QTest::newRow("beyond the limit (a lowered limit)")
        << limit(3) << at("12:00:00") << 7 << 9 << Touched{1} << 0 << true;
    QTest::newRow("limit 0 holds back all day") << limit(0) << at("12:00:00") << 0 << 9 << Touched{1} << 0 << true;
    QTest::newRow("a new day counts from 0") << limit(3) << at("00:00:00") << 0 << 9 << Touched{1} << 1 << false;
    QTest::newRow("unlimited stock under a reached limit")
        << limit(1) << at("12:00:00") << 1 << -1 << Touched{1} << 0 << true;
    QTest::newRow("before the hours: closed")
        << hours("10:00", "18:00") << at("09:59:59") << 0 << 9 << Touched{1} << 0 << true;
    // The opening minute belongs to the hours and the closing minute does not: 10:00:00 and
    // 17:59:59 are open, 18:00:00 is closed.
    QTest::newRow("the hours open on the minute")
        << hours("10:00", "18:00") << at("10:00:00") << 0 << 9 << Touched{1} << 1 << false;
    QTest::newRow("within the hours") << hours("10:00", "18:00") << at("17:59:59") << 0 << 9 << Touched{1} << 1
                                      << false;
    QTest::newRow("the hours close on the minute")
        << hours("10:00", "18:00") << at("18:00:00") << 0 << 9 << Touched{1} << 0 << true;
    // An opening later than the closing wraps past midnight. With 20:00 as minute 1200 and 02:00
    // as 120, 23:30 (1410) and 01:59 (119) are open, while 14:00 (840) lies between the two and is
    // closed.
    QTest::newRow("hours past midnight, late evening")
        << hours("20:00", "02:00") << at("23:30:00") << 0 << 9 << Touched{1} << 1 << false;
    QTest::newRow("hours past midnight, small hours")
        << hours("20:00", "02:00") << at("01:59:00") << 0 << 9 << Touched{1} << 1 << false;
    QTest::newRow("hours past midnight, afternoon")
        << hours("20:00", "02:00") << at("14:00:00") << 0 << 9 << Touched{1} << 0 << true;
    QTest::newRow("equal bounds hold nothing back")
        << hours("10:00", "10:00") << at("03:00:00") << 0 << 9 << Touched{1} << 1 << false;
    QTest::newRow("open, but the limit is reached")
        << both(2, "10:00", "18:00") << at("12:00:00") << 2 << 9 << Touched{1} << 0 << true;
    QTest::newRow("under the limit, but closed")
        << both(2, "10:00", "18:00") << at("08:00:00") << 0 << 9 << Touched{1} << 0 << true;
    QTest::newRow("held back and used up") << limit(3) << at("12:00:00") << 3 << 0 << Touched{1} << 0 << true;
    // The last slot touched would win, which is slot 1; as it is held, the award falls back to
    // slot 2 with its stock of 5.
    QTest::newRow("on a border, held back: the other slot wins")
        << limit(1) << at("12:00:00") << 1 << 9 << Touched{2, 1} << 2 << true;
    QTest::newRow("on a border, not held back: the last slot wins")
        << limit(2) << at("12:00:00") << 1 << 9 << Touched{2, 1} << 1 << false;
}

void TestPrizePlan::landingUnderAPlan()
{
    QFETCH(SlotPlan, slotPlan);
    QFETCH(QTime, time);
    QFETCH(int, awardedToday);
    QFETCH(int, stock);
    QFETCH(Touched, touched);
    QFETCH(int, awarded);
    QFETCH(bool, held);

    const PrizePlan plan = planForSlot1(slotPlan);
    const std::array<bool, 4> heldNow = heldBack(plan, time, {awardedToday, 0, 0, 0});
    // Comparing the whole array also proves that slot 1's plan holds back no other slot.
    QCOMPARE(heldNow, (std::array<bool, 4>{held, false, false, false}));
    // The hold reaches the award rule through the stock alone: availableStock merges the two, and
    // awardedSlot sees neither plan nor clock.
    QCOMPARE(awardedSlot(touched, availableStock(Stock{stock, 5, 0, 0}, heldNow)), awarded);
}

void TestPrizePlan::planChangesAtItsHoursAndAtMidnight_data()
{
    QTest::addColumn<SlotPlan>("slotPlan");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QDateTime>("expected");

    // Must stay the same date as the one the test function builds its clock from, or the expected
    // moments shift by whole days.
    const QDate day(2027, 1, 5);
    const auto on = [](QDate date, const char *time) { return QDateTime(date, at(time)); };
    // An invalid QDateTime stands for a plan that the clock never changes.
    QTest::newRow("no plan: never") << SlotPlan{} << at("12:00:00") << QDateTime();
    QTest::newRow("a limit: at midnight") << limit(5) << at("12:34:56") << on(day.addDays(1), "00:00:00");
    QTest::newRow("before the hours: their opening")
        << hours("10:00", "18:00") << at("09:15:30") << on(day, "10:00:00");
    // At 10:00:00 sharp the opening has already happened, so the next change is the closing at
    // 18:00.
    QTest::newRow("within the hours: their closing")
        << hours("10:00", "18:00") << at("10:00:00") << on(day, "18:00:00");
    QTest::newRow("after the hours: tomorrow's opening")
        << hours("10:00", "18:00") << at("18:00:00") << on(day.addDays(1), "10:00:00");
    // At 19:00 the next opening is tomorrow at 10:00, but the daily count starts afresh at
    // midnight, which comes first.
    QTest::newRow("hours and a limit: the nearer")
        << both(5, "10:00", "18:00") << at("19:00:00") << on(day.addDays(1), "00:00:00");
}

void TestPrizePlan::planChangesAtItsHoursAndAtMidnight()
{
    QFETCH(SlotPlan, slotPlan);
    QFETCH(QTime, time);
    QFETCH(QDateTime, expected);
    const QDateTime now(QDate(2027, 1, 5), time);
    QCOMPARE(nextPlanChange(planForSlot1(slotPlan), now), expected);
}

void TestPrizePlan::timesOfDayReadAndWrite()
{
    // Reading accepts a one-digit hour, while writing pads it: "9:05" reads as minute 545, and 545
    // is written as "09:05".
    QCOMPARE(minuteOf("9:05"), std::optional<int>(9 * 60 + 5));
    QCOMPARE(minuteOf("23:59"), std::optional<int>(23 * 60 + 59));
    QCOMPARE(minuteText(9 * 60 + 5), std::string("09:05"));
    for (const char *wrong : {"", "24:00", "12:60", "noon", "12"})
        QVERIFY2(!minuteOf(wrong), wrong);
}

QTEST_GUILESS_MAIN(TestPrizePlan)
#include "tst_prizeplan.moc"
