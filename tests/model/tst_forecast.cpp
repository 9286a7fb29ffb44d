// The plan dialog's forecast: at the last hour's pace, with the odds and the plan, when
// each prize runs out, or that it lasts the event's remaining days.
#include "model/forecast.h"

#include "core/gbk.h"

#include <QtTest>

using namespace raffle;

namespace {

// Slot 1 with the given stock, odds 0.5 and the slot plan; the others used up.
ForecastInput slot1(std::int32_t stock, double spinsPerHour, const char *now, SlotPlan plan = {},
                    std::int32_t awardedToday = 0, int lastDayAhead = 0)
{
    ForecastInput input;
    input.stock = {stock, 0, 0, 0};
    // Awards on slot 1 per hour are the spins times 0.5, so 60 spins make one every two minutes.
    input.odds = {0.5, 0.2, 0.2, 0.1};
    input.spinsPerHour = spinsPerHour;
    input.now = QDateTime(QDate(2027, 1, 5), QTime::fromString(QString::fromLatin1(now), QStringLiteral("HH:mm:ss")));
    input.plan.perSlot[0] = plan;
    input.awardedToday = {awardedToday, 0, 0, 0};
    // The last day itself counts: 0 days ahead leaves 1 remaining day, 2 ahead leave 3.
    input.lastDay = input.now.date().addDays(lastDayAhead);
    return input;
}

SlotPlan limited(std::int32_t perDay)
{
    SlotPlan plan;
    plan.dailyLimit = perDay;
    return plan;
}

SlotPlan opening(int from, int to)
{
    SlotPlan plan;
    // Opening hours are kept in minutes from midnight: 10 to 18 becomes 600 to 1080.
    plan.hours = OpeningHours{from * 60, to * 60};
    return plan;
}

} // namespace

// Lets the input travel through a test column as a QVariant. It must stand before the first
// addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(ForecastInput)

class TestForecast : public QObject {
    Q_OBJECT
private slots:
    void forecastsEachPrize_data();
    void forecastsEachPrize();
};

void TestForecast::forecastsEachPrize_data()
{
    QTest::addColumn<ForecastInput>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("used up") << slot1(0, 60, "12:00:00") << QStringLiteral("已发完");
    QTest::newRow("without a limit") << slot1(-1, 60, "12:00:00") << QStringLiteral("不限数量");
    // 60 spins an hour, half of them on slot 1: one award every two minutes.
    QTest::newRow("runs out today") << slot1(10, 60, "18:20:30") << QStringLiteral("预计 18:40 发完");
    QTest::newRow("nobody spins: it lasts") << slot1(10, 0, "18:20:00", {}, 0, 2) << QStringLiteral("可维持剩余 3 天");
    // At two minutes each, 2000 awards need 4000 minutes, but only 2400 are left until the end of
    // the next day.
    QTest::newRow("lasts to the last day's end")
        << slot1(2000, 60, "08:00:00", {}, 0, 1) << QStringLiteral("可维持剩余 2 天");
    QTest::newRow("runs out after midnight")
        << slot1(10, 60, "23:50:00", {}, 0, 1) << QStringLiteral("预计 1月6日 00:10 发完");
    // One of today's four is already gone, so three go today, four on the 6th and the last three
    // just after midnight on the 7th.
    QTest::newRow("a daily limit spreads it over days")
        << slot1(10, 600, "12:00:00", limited(4), 1, 5) << QStringLiteral("预计 1月7日 00:01 发完");
    QTest::newRow("a limit reached today waits for tomorrow")
        << slot1(2, 60, "12:00:00", limited(3), 3, 5) << QStringLiteral("预计 1月6日 00:04 发完");
    QTest::newRow("closed hours wait for the opening")
        << slot1(1, 60, "08:00:00", opening(10, 18)) << QStringLiteral("预计 10:02 发完");
    // One open hour gives 30 of the 100 awards, and there is no further day.
    QTest::newRow("the hours close before it runs out")
        << slot1(100, 60, "17:00:00", opening(10, 18), 0, 0) << QStringLiteral("可维持剩余 1 天");
}

void TestForecast::forecastsEachPrize()
{
    QFETCH(ForecastInput, input);
    QFETCH(QString, expected);
    const std::array<PrizeForecast, 4> forecasts = forecastPrizes(input);
    // The forecast text is GBK and has to be decoded before it is compared with a QString.
    QCOMPARE(gbk::decode(forecastText(forecasts[0], input.now)), expected);
    QCOMPARE(forecasts[1].kind, PrizeForecast::Kind::UsedUp);
}

QTEST_GUILESS_MAIN(TestForecast)
#include "tst_forecast.moc"
