// What every ledger promises, whether it is the kiosk's own SQLite file or the server that
// several kiosks share: what a restart resumes, the award rule applied to the stock the
// ledger holds (down to an empty slot, negative, empty and wrapping quantities, a needle on
// a border), new events, a photo's link to its award and the exported rows. One source,
// built once per back end: tst_ledgercontract_file and tst_ledgercontract_server.
#include "ledger/ledger.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/export.h"
#include "ledgerfixtures.h"
#include "support/files.h"
#include "support/virtualclock.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <climits>
#include <functional>

using namespace raffle;
using namespace raffle::testing;

using Script = std::function<void(Ledger &)>;
// Lets a table cell hold a script, so that a row is a sequence of ledger calls together with the
// values expected after it.
Q_DECLARE_METATYPE(Script)

namespace {

// The name given to open() and also used as a filter when awards are listed by kiosk. It is kept
// in GBK like the other texts passed to the ledger.
const std::string kiosk = "机台一"_gbk;

// Four prizes with the given quantity texts and stocks.
LedgerSettings withQuantities(const QList<QPair<QByteArray, int>> &quantities)
{
    // Names, pictures and the plan stay those of the sample. Text and number are set separately,
    // so a row can pair an empty text with the stock 0 it reads as. The list must have four
    // entries, one for each slot.
    LedgerSettings settings = sampleSettings();
    for (std::size_t i = 0; i < 4; ++i) {
        settings.prizes[i].quantity = quantities[static_cast<qsizetype>(i)].first.toStdString();
        settings.prizes[i].stock = quantities[static_cast<qsizetype>(i)].second;
    }
    return settings;
}

} // namespace

using Quantities = QList<QPair<QByteArray, int>>;
// The plan is a type of this program and has to be declared for use in a column. Quantities and
// Landings are Qt containers of types Qt already knows.
Q_DECLARE_METATYPE(PrizePlan)
using Landings = QList<QList<int>>;

// The macro chooses how a ledger is opened, whose clock counts, how the store is emptied and what
// glance() says about kiosks. The other expectations are shared: a change that suits one back end
// and not the other fails in one of the two programs.
class TestLedgerContract : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void resumesTheRecordedValues_data();
    void resumesTheRecordedValues();
    void decidesEachAwardFromItsStock_data();
    void decidesEachAwardFromItsStock();
    void reportsWhatEachPrizeOfASlotWasGiven_data();
    void reportsWhatEachPrizeOfASlotWasGiven();
    // Runs over the same scripts as the stock report test. Its function fetches only the script
    // column, as it compares two reports with each other instead of with a fixed text.
    void countsTheStockInTheExportsList_data() { reportsWhatEachPrizeOfASlotWasGiven_data(); }
    void countsTheStockInTheExportsList();
    void holdsBackWhatThePlanSays_data();
    void holdsBackWhatThePlanSays();
    void aVoidedAwardNoLongerCountsAgainstTheLimit();
    void newEventStartsItsOwnCount();
    void photoLinksToTheLatestAwardWithinTenMinutes();
    void exportsTheRowsItAwarded();
    void photoSkipsAVoidedAward();
    void voidsAnAwardOnceInItsEvent_data();
    void voidsAnAwardOnceInItsEvent();
    void listsTheEventNewestFirstAndAtAGlance();
    void exportsTheVoidsAfterTheColumns();

private:
    std::unique_ptr<Ledger> open()
    {
#ifdef RAFFLE_CONTRACT_ON_SERVER
        // The connection string comes from the environment; initTestCase() has made sure that it
        // is set.
        return openPostgresLedger(qEnvironmentVariable("RAFFLE_TEST_PG").toStdString(), kiosk, m_clock);
#else
        // The path stays the same within a test, so opening again resumes the file.
        return openSqliteLedger(pathFromQt(m_dir->filePath(QStringLiteral("raffle.db"))), kiosk, m_clock);
#endif
    }

    // The time a ledger decides a plan by: a server's clock is the real one, a kiosk's file
    // takes the kiosk's.
    QDateTime ledgerNow() const
    {
#ifdef RAFFLE_CONTRACT_ON_SERVER
        return QDateTime::currentDateTime();
#else
        return m_clock.localDateTime();
#endif
    }

    // The server build uses the directory too, for the exported CSV files.
    std::optional<QTemporaryDir> m_dir;
    VirtualClock m_clock;
};

void TestLedgerContract::initTestCase()
{
#ifdef RAFFLE_CONTRACT_ON_SERVER
    // Skipping in initTestCase() skips all the test functions, so a machine without the test
    // server reports a skip and not a row of failures.
    if (qEnvironmentVariable("RAFFLE_TEST_PG").isEmpty())
        QSKIP("needs the server of tests/support/pgserver.py (RAFFLE_TEST_PG)");
#endif
}

void TestLedgerContract::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
#ifdef RAFFLE_CONTRACT_ON_SERVER
    // The server's database outlives a test, unlike the temporary directory. Dropping the schema
    // with everything in it also starts the ids at 1 again, which the tests count on when they
    // expect event 1 or void landing 1.
    QCOMPARE(psqlShell(QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public;"),
                       qEnvironmentVariable("RAFFLE_TEST_PG")),
             QString());
#endif
}

void TestLedgerContract::resumesTheRecordedValues_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("expected");

    // The winner count keeps its default, as nothing has been awarded. The rows below start from
    // this value or from a fresh one and set what their script changes.
    LedgerEvent applied;
    applied.id = 1;
    applied.settings = sampleSettings();
    QTest::newRow("the first apply") << Script([](Ledger &ledger) { ledger.recordApply(at(16, 0), sampleSettings()); })
                                     << describe(applied);

    // One unit each from slots 2 and 3: 10 becomes 9 and 100 becomes 99. The quantity text must
    // follow the number, because an operator sees the text.
    LedgerEvent awarded = applied;
    awarded.settings.prizes[1].stock = 9;
    awarded.settings.prizes[1].quantity = "9";
    awarded.settings.prizes[2].stock = 99;
    awarded.settings.prizes[2].quantity = "99";
    awarded.winnerCount = 2;
    QTest::newRow("awards in two slots") << Script([](Ledger &ledger) {
        ledger.recordApply(at(16, 0), sampleSettings());
        ledger.recordLanding(landing(at(16, 1), 2, "88001"));
        ledger.recordLanding(landing(at(16, 2), 3));
    }) << describe(awarded);

    // An apply replaces the settings but not the event: the id stays 1 and the winner from before
    // the apply still counts.
    LedgerEvent reapplied;
    reapplied.id = 1;
    reapplied.settings = otherSettings();
    reapplied.winnerCount = 1;
    QTest::newRow("the last apply's settings, the event's winners") << Script([](Ledger &ledger) {
        ledger.recordApply(at(16, 0), sampleSettings());
        ledger.recordLanding(landing(at(16, 1), 2));
        ledger.recordApply(at(16, 5), otherSettings());
    }) << describe(reapplied);

    // Starting a new event differs from applying again in two values: the id becomes 2 and the
    // winner count begins at zero.
    LedgerEvent renewed;
    renewed.id = 2;
    renewed.settings = otherSettings();
    QTest::newRow("a new event") << Script([](Ledger &ledger) {
        ledger.recordApply(at(16, 0), sampleSettings());
        ledger.recordLanding(landing(at(16, 1), 2));
        ledger.startNewEvent(at(17, 0), otherSettings());
    }) << describe(renewed);

    // Compared with the same expectation as the first apply: neither the landing nor the photo may
    // touch stock, quantity text or winner count.
    QTest::newRow("a no-prize landing and a photo change nothing") << Script([](Ledger &ledger) {
        ledger.recordApply(at(16, 0), sampleSettings());
        ledger.recordLanding(landing(at(16, 1), 0));
        ledger.recordPhoto(at(16, 2), "photo.jpg");
    }) << describe(applied);

    // Opening a store must not create an event by itself; the first one comes with the first
    // apply.
    QTest::newRow("nothing recorded yet") << Script([](Ledger &) {}) << QStringList{QStringLiteral("no event")};
}

void TestLedgerContract::resumesTheRecordedValues()
{
    QFETCH(Script, script);
    QFETCH(QStringList, expected);

    std::unique_ptr<Ledger> ledger = open();
    script(*ledger);
    QCOMPARE(describe(ledger->currentEvent()), expected);
    // Nothing may still be waiting to be recorded at this point, otherwise the reopened ledger
    // below could lack the last steps.
    QCOMPARE(ledger->pendingCount(), std::size_t{0});
    QCOMPARE(text(ledger->problem()), QString());

    // Closing first makes sure that the second comparison sees stored values and nothing the first
    // ledger held in memory.
    ledger.reset();
    ledger = open();
    QCOMPARE(describe(ledger->currentEvent()), expected);
    QCOMPARE(text(ledger->problem()), QString());
}

void TestLedgerContract::decidesEachAwardFromItsStock_data()
{
    QTest::addColumn<Quantities>("quantities"); // per slot: the text and the stock it reads as
    QTest::addColumn<Landings>("landings");     // per landing: the slots its needle touched
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("shown"); // per slot after a restart: name | quantity | stock

    const Quantities one{{"1", 1}, {"1", 1}, {"1", 1}, {"1", 1}};
    // The first place takes the quantity text, the second the stock number. They are filled
    // separately because the two can differ, as in the row with the empty text.
    const QString cooker = QStringLiteral("电饭煲 | %1 | %2");
    const QStringList untouched{QStringLiteral("保温杯 | 1 | 1"), QStringLiteral("纪念品 \"大号\", 红色 | 1 | 1"),
                                QStringLiteral("钥匙扣 | 1 | 1")};

    // The stock goes 2, 1, 0 and the third landing wins nothing, with the winner count staying at
    // 2. Once emptied by awards, the slot is shown under the no-prize name.
    QTest::newRow("down to an empty slot, then no prize")
        << Quantities{{"2", 2}, {"1", 1}, {"1", 1}, {"1", 1}} << Landings{{1}, {1}, {1}}
        << QStringList{QStringLiteral("committed slot 1 电饭煲 left 1 quantity 1 winners 1"),
                       QStringLiteral("committed slot 1 电饭煲 left 0 quantity 0 winners 2"),
                       QStringLiteral("committed slot 0 谢谢参与 left 0 quantity  winners 2")}
        << (QStringList{QStringLiteral("谢谢参与 | 0 | 0")} + untouched);
    // It is a stock of exactly zero that stops the awards. From -3 the count moves away from zero,
    // to -4 and -5, so this slot goes on awarding.
    QTest::newRow("a negative quantity awards at every landing")
        << Quantities{{"-3", -3}, {"1", 1}, {"1", 1}, {"1", 1}} << Landings{{1}, {1}}
        << QStringList{QStringLiteral("committed slot 1 电饭煲 left -4 quantity -4 winners 1"),
                       QStringLiteral("committed slot 1 电饭煲 left -5 quantity -5 winners 2")}
        << (QStringList{cooker.arg(-5).arg(-5)} + untouched);
    // One less than the lowest 32-bit value becomes the highest, 2147483647, and the landing still
    // counts as an award. Signed overflow is undefined in C++, so the wrap has to be made on
    // purpose and cannot be left to a plain subtraction.
    QTest::newRow("the lowest count wraps to the highest")
        << Quantities{{"-2147483648", INT_MIN}, {"1", 1}, {"1", 1}, {"1", 1}} << Landings{{1}}
        << QStringList{QStringLiteral("committed slot 1 电饭煲 left 2147483647 quantity 2147483647 winners 1")}
        << (QStringList{cooker.arg(INT_MAX).arg(INT_MAX)} + untouched);
    // An empty text counts as stock 0 and awards nothing, but the slot keeps the prize's name.
    // With the text "0", in the border row below, the no-prize name is shown instead.
    QTest::newRow("an empty quantity awards nothing")
        << Quantities{{"", 0}, {"1", 1}, {"1", 1}, {"1", 1}} << Landings{{1}}
        << QStringList{QStringLiteral("committed slot 0 谢谢参与 left 0 quantity  winners 0")}
        << (QStringList{cooker.arg(QString()).arg(0)} + untouched);
    // The needle touched slot 2 and then slot 1. The last one in the list is tried first and wins,
    // and slot 2 keeps its unit: one landing never takes from both.
    QTest::newRow("a border awards the later area's slot only")
        << one << Landings{{2, 1}} << QStringList{QStringLiteral("committed slot 1 电饭煲 left 0 quantity 0 winners 1")}
        << (QStringList{QStringLiteral("谢谢参与 | 0 | 0")} + untouched);
    // Slot 1 comes later in the list but is empty, so the award falls back to slot 2 and takes its
    // last unit. Both then show the no-prize name.
    QTest::newRow("a border whose later slot is empty awards the other")
        << Quantities{{"0", 0}, {"1", 1}, {"1", 1}, {"1", 1}} << Landings{{2, 1}}
        << QStringList{QStringLiteral("committed slot 2 保温杯 left 0 quantity 0 winners 1")}
        << QStringList{QStringLiteral("谢谢参与 | 0 | 0"), QStringLiteral("谢谢参与 | 0 | 0"), untouched[1],
                       untouched[2]};
    // This is one landing with an empty list of slots, not an empty list of landings: it is
    // recorded and gets an answer of its own.
    QTest::newRow("no area touched") << one << Landings{{}}
                                     << QStringList{QStringLiteral(
                                            "committed slot 0 谢谢参与 left 0 quantity  winners 0")}
                                     << (QStringList{cooker.arg(1).arg(1)} + untouched);
}

void TestLedgerContract::decidesEachAwardFromItsStock()
{
    QFETCH(Quantities, quantities);
    QFETCH(Landings, landings);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, shown);

    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), withQuantities(quantities));
    QStringList told;
    // Each landing gets a minute of its own, 16:01, 16:02 and so on, so the times rise in the
    // order of recording.
    int minute = 1;
    for (const QList<int> &touched : landings)
        told << describe(
            ledger->recordLanding(landing(at(16, minute++), std::vector<int>(touched.begin(), touched.end()))));
    QCOMPARE(told, outcomes);

    // The number of awards is taken from the expected outcomes: those that do not name slot 0. For
    // the row that empties a slot this gives 2 of 3.
    const int awards = static_cast<int>(std::count_if(outcomes.begin(), outcomes.end(), [](const QString &outcome) {
        return !outcome.contains(QStringLiteral("slot 0"));
    }));
    for (int restart = 0; restart < 2; ++restart) {
        const std::optional<LedgerEvent> event = ledger->currentEvent();
        // The event is dereferenced below, so a ledger without one has to end the test here.
        QVERIFY(event);
        QStringList table;
        for (const Prize &prize : event->settings.prizes)
            table << QStringLiteral("%1 | %2 | %3").arg(text(prize.name), text(prize.quantity)).arg(prize.stock);
        QCOMPARE(table, shown);
        QCOMPARE(event->winnerCount, awards);
        // The count kept with the event and the number of listed winners must agree, before the
        // restart and after it.
        QCOMPARE(static_cast<int>(ledger->winners(false).size()), awards);
        ledger.reset();
        ledger = open();
    }
}

void TestLedgerContract::reportsWhatEachPrizeOfASlotWasGiven_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("slotOne"); // the stock report's rows of slot 1

    // Slot 1 holds `name` with `stock`, the other slots as in the sample.
    const auto apply = [](Ledger &ledger, const QDateTime &time, const char *name, std::int32_t stock) {
        // Only slot 1 changes. The other three slots are applied again with the sample's full
        // counts each time, which the report must not take for new units.
        LedgerSettings settings = sampleSettings();
        settings.prizes[0] = prize(name, stock);
        ledger.recordApply(time, settings);
    };
    // Makes landings, not necessarily awards: three calls on a stock of 2 give two awards and one
    // landing without a prize.
    const auto awards = [](Ledger &ledger, int count) {
        for (int i = 0; i < count; ++i)
            ledger.recordLanding(landing(at(16, 10 + i), 1));
    };
    QTest::newRow("the applied count, its awards and what is left") << Script([=](Ledger &ledger) {
        apply(ledger, at(16, 0), "电饭煲", 5);
        awards(ledger, 2);
    }) << QStringList{QStringLiteral("slot 1 电饭煲: applied 5, awarded 2, left 3")};
    // After two awards 3 units are left, and applying 3 brings the slot to what it already holds.
    // Adding the applied counts up would report 8 in place of 5.
    QTest::newRow("a re-apply of the count left adds nothing") << Script([=](Ledger &ledger) {
        apply(ledger, at(16, 0), "电饭煲", 5);
        awards(ledger, 2);
        apply(ledger, at(16, 30), "电饭煲", 3);
    }) << QStringList{QStringLiteral("slot 1 电饭煲: applied 5, awarded 2, left 3")};
    // Applying 4 with 3 left adds one unit, so the applied count goes from 5 to 6. A further award
    // makes 3 awarded and 3 left, which together are the 6 again.
    QTest::newRow("a top-up counts what it added") << Script([=](Ledger &ledger) {
        apply(ledger, at(16, 0), "电饭煲", 5);
        awards(ledger, 2);
        apply(ledger, at(16, 30), "电饭煲", 4);
        awards(ledger, 1);
    }) << QStringList{QStringLiteral("slot 1 电饭煲: applied 6, awarded 3, left 3")};
    // The report has a row for each prize name the slot has held. The first row is frozen at its 3
    // left, and the award at 16:40 counts for the new name only.
    QTest::newRow("a replaced prize keeps its row and what it had left")
        << Script([=](Ledger &ledger) {
               apply(ledger, at(16, 0), "电饭煲", 5);
               awards(ledger, 2);
               apply(ledger, at(16, 30), "电风扇", 3);
               ledger.recordLanding(landing(at(16, 40), 1));
           })
        << QStringList{QStringLiteral("slot 1 电饭煲: applied 5, awarded 2, left 3"),
                       QStringLiteral("slot 1 电风扇: applied 3, awarded 1, left 2")};
    // Applying the no-prize name with stock 0 over the emptied slot gives no row of its own, and
    // the sold-out prize stays in the report.
    QTest::newRow("a sold-out prize renamed to no prize and applied again") << Script([=](Ledger &ledger) {
        apply(ledger, at(16, 0), "电饭煲", 2);
        awards(ledger, 3);
        apply(ledger, at(16, 30), "谢谢参与", 0);
    }) << QStringList{QStringLiteral("slot 1 电饭煲: applied 2, awarded 2, left 0")};
}

void TestLedgerContract::reportsWhatEachPrizeOfASlotWasGiven()
{
    QFETCH(Script, script);
    QFETCH(QStringList, slotOne);

    std::unique_ptr<Ledger> ledger = open();
    script(*ledger);
    for (int restart = 0; restart < 2; ++restart) {
        const QStringList report = describe(ledger->stock());
        // The expression is anchored at the start of the row, so the rows are chosen by their slot
        // and not by a text in a prize name.
        QCOMPARE(report.filter(QRegularExpression(QStringLiteral("^slot 1 "))), slotOne);
        // Whatever number of rows slot 1 has, the others must follow directly, in slot order.
        // Their counts also show that applying the same 10, 100 and 50 again adds nothing.
        QCOMPARE(report.mid(slotOne.size()),
                 (QStringList{QStringLiteral("slot 2 保温杯: applied 10, awarded 0, left 10"),
                              QStringLiteral("slot 3 纪念品 \"大号\", 红色: applied 100, awarded 0, left 100"),
                              QStringLiteral("slot 4 钥匙扣: applied 50, awarded 0, left 50")}));
        ledger.reset();
        ledger = open();
    }
}

// The export counts the stock's awards in the winners list it has read: the report is the
// one the ledger reads, for the event's list and for every event's, before and after a new
// event whose awards are not the earlier one's.
void TestLedgerContract::countsTheStockInTheExportsList()
{
    QFETCH(Script, script);

    std::unique_ptr<Ledger> ledger = open();
    script(*ledger);
    // The first pass looks at the script's event. The second looks at the new one, which has a
    // single award in slot 2, while the list of every event still holds the earlier awards.
    for (int event = 0; event < 2; ++event) {
        const QStringList report = describe(ledger->stock());
        QCOMPARE(describe(ledger->stockCounting(ledger->winnersInUtf8(false))), report);
        // This list can contain awards of other events. They must not be counted, or the second
        // pass would add the script's winners to the new event's stock.
        QCOMPARE(describe(ledger->stockCounting(ledger->winnersInUtf8(true))), report);
        ledger->startNewEvent(at(17, 0), sampleSettings());
        ledger->recordLanding(landing(at(17, 1), 2));
    }
}

// The plan decides at the ledger's own time: a kiosk's file at the landing's, a server at its
// own clock. The landings here are made at the ledger's present moment, and the hours are
// set around it.
void TestLedgerContract::holdsBackWhatThePlanSays_data()
{
    QTest::addColumn<PrizePlan>("plan");
    QTest::addColumn<Landings>("landings");
    QTest::addColumn<QList<int>>("awarded");
    QTest::addColumn<QList<int>>("awardedToday");

    // Whole minutes since local midnight, seconds cut off: 14:30:59 gives 870.
    const int now = ledgerNow().time().msecsSinceStartOfDay() / 60000;
    // Adding 1440 before the remainder keeps a start before midnight from going negative. At
    // 00:30, now is 30 and around(-60, 60) gives 1410 and 90, that is 23:30 to 01:30, so near
    // midnight the hours run across the end of the day.
    const auto around = [now](int fromOffset, int toOffset) {
        return OpeningHours{(now + fromOffset + 1440) % 1440, (now + toOffset + 1440) % 1440};
    };
    PrizePlan none;
    QTest::newRow("no plan") << none << Landings{{2}, {2}, {2}} << QList<int>{2, 2, 2} << QList<int>{0, 3, 0, 0};
    // The fourth landing finds slot 2 at its limit and gets nothing. The fifth touched 3 and then
    // 2: slot 2 is held back, so slot 3 wins. The sixth prefers slot 3 anyway. That makes 1, 2 and
    // 2 awards for the day.
    PrizePlan limited;
    limited.perSlot[1].dailyLimit = 2;
    limited.lastDay = QDate(2030, 6, 30);
    QTest::newRow("a daily limit") << limited << Landings{{2}, {1}, {2}, {2}, {3, 2}, {2, 3}}
                                   << QList<int>{2, 1, 2, 0, 3, 3} << QList<int>{1, 2, 2, 0};
    // Slot 3 opens two hours from now and closes an hour later. A landing on it alone wins
    // nothing; on a border it gives way to slot 2, just as an empty slot does.
    PrizePlan closed;
    closed.perSlot[2].hours = around(120, 180);
    QTest::newRow("closed hours") << closed << Landings{{3}, {2, 3}, {2}} << QList<int>{0, 2, 2}
                                  << QList<int>{0, 2, 0, 0};
    // An hour to either side leaves room for the test to run within the open time. The first award
    // uses up the limit of 1, so the second landing gets nothing and the border falls back to slot
    // 2.
    PrizePlan open;
    open.perSlot[2].hours = around(-60, 60);
    open.perSlot[2].dailyLimit = 1;
    QTest::newRow("open hours and a limit")
        << open << Landings{{3}, {3}, {2, 3}} << QList<int>{3, 0, 2} << QList<int>{0, 1, 1, 0};
    // The limit of 5 is higher than the sample's stock of 3, so the stock is what ends the awards.
    // The limit must not allow more than the slot holds.
    PrizePlan usedUp;
    usedUp.perSlot[0].dailyLimit = 5;
    QTest::newRow("a limit on a used-up prize")
        << usedUp << Landings{{1}, {1}, {1}, {1}, {1}} << QList<int>{1, 1, 1, 0, 0} << QList<int>{3, 0, 0, 0};
}

void TestLedgerContract::holdsBackWhatThePlanSays()
{
    QFETCH(PrizePlan, plan);
    QFETCH(Landings, landings);
    QFETCH(QList<int>, awarded);
    QFETCH(QList<int>, awardedToday);

    // The hours were worked out in this machine's local time, so its zone is named in the plan. A
    // server in another zone would otherwise read the same minutes as other hours.
    plan.timeZone = QTimeZone::systemTimeZoneId().toStdString();
    LedgerSettings settings = sampleSettings();
    settings.plan = plan;
    {
        std::unique_ptr<Ledger> ledger = open();
        ledger->recordApply(ledgerNow(), settings);
        QList<int> won;
        for (const QList<int> &touched : landings) {
            const LandingOutcome outcome =
                ledger->recordLanding(landing(ledgerNow(), std::vector<int>(touched.begin(), touched.end())));
            // A slot 0 in the results must mean that the ledger decided against an award, not that
            // the landing was never committed.
            QVERIFY(outcome.committed);
            won << outcome.slot;
        }
        QCOMPARE(won, awarded);
    }
    // A restart resumes the plan with the event and counts the day's awards again.
    std::unique_ptr<Ledger> ledger = open();
    const std::optional<LedgerEvent> resumed = ledger->currentEvent();
    QVERIFY(resumed);
    // Compares the plan as a whole, so the last day and the zone have to survive the restart along
    // with limits and hours.
    QCOMPARE(resumed->settings.plan, settings.plan);
    const std::optional<PlanToday> today = ledger->planToday();
    QVERIFY(today);
    QCOMPARE(QList<int>(today->awarded.begin(), today->awarded.end()), awardedToday);
    // Landings without a prize count here as well: the used-up row expects 5 although 3 were
    // awarded.
    QCOMPARE(today->landingsLastHour, static_cast<int>(landings.size()));
}

void TestLedgerContract::aVoidedAwardNoLongerCountsAgainstTheLimit()
{
    LedgerSettings settings = sampleSettings();
    // Slot 2 has 10 units in the sample, so in this test it is the limit that refuses a landing
    // and not the stock.
    settings.plan.perSlot[1].dailyLimit = 1;
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(ledgerNow(), settings);
    QCOMPARE(ledger->recordLanding(landing(ledgerNow(), 2)).slot, 2);
    // Landing 2 is recorded without a prize. The void below names landing 1, the one that won.
    QCOMPARE(ledger->recordLanding(landing(ledgerNow(), 2)).slot, 0);
    QCOMPARE(ledger->voidAward(1, ledgerNow(), "误操作"_gbk), VoidResult::Voided);
    // The day's count falls back to 0, which opens the limit for exactly one more award: the next
    // landing wins, the one after it does not.
    QCOMPARE(ledger->planToday()->awarded[1], 0);
    QCOMPARE(ledger->recordLanding(landing(ledgerNow(), 2)).slot, 2);
    QCOMPARE(ledger->recordLanding(landing(ledgerNow(), 2)).slot, 0);
}

void TestLedgerContract::newEventStartsItsOwnCount()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), sampleSettings());
    ledger->recordLanding(landing(at(16, 10), 2));
    ledger->startNewEvent(at(18, 0), otherSettings());
    // The other settings give slot 2 a stock of 5, so 4 are left, and the answer names this
    // event's first winner although event 1 had one too.
    QCOMPARE(describe(ledger->recordLanding(landing(at(18, 5), 2))),
             QStringLiteral("committed slot 2 保温杯 left 4 quantity 4 winners 1"));
    for (int restart = 0; restart < 2; ++restart) {
        QCOMPARE(ledger->currentEvent()->id, std::int64_t{2});
        QCOMPARE(ledger->currentEvent()->winnerCount, 1);
        QCOMPARE(describe(ledger->winners(false)),
                 QStringList{QStringLiteral("2 2026-12-16T18:05:00+01:00 机台一 slot 2 保温杯 card  photo ")});
        // Both events together come oldest first, each row led by its event's id.
        QCOMPARE(describe(ledger->winners(true)),
                 (QStringList{QStringLiteral("1 2026-12-16T16:10:00+01:00 机台一 slot 2 保温杯 card  photo "),
                              QStringLiteral("2 2026-12-16T18:05:00+01:00 机台一 slot 2 保温杯 card  photo ")}));
        ledger.reset();
        ledger = open();
    }
}

void TestLedgerContract::photoLinksToTheLatestAwardWithinTenMinutes()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(15, 50), sampleSettings());
    ledger->recordLanding(landing(at(16, 0), 1));
    // 9 minutes and 59 seconds after the award, just inside the limit.
    ledger->recordPhoto(at(16, 9, 59), "first.jpg");
    ledger->recordLanding(landing(at(16, 20), 0));
    ledger->recordLanding(landing(at(16, 21), 2));
    // 10 minutes and 1 second after the award at 16:21. The photo must not go back to the award at
    // 16:00 either, which is older still and has one already.
    ledger->recordPhoto(at(16, 31, 1), "late.jpg");
    const QStringList photos{QStringLiteral("first.jpg"), QString()};
    QCOMPARE(photosOf(ledger->winners(false)), photos);
    ledger.reset();
    QCOMPARE(photosOf(open()->winners(false)), photos);
}

// A photo taken after the latest award was voided shows no winner of the event: it links to
// the latest award that stands, when that came at most ten minutes before it.
void TestLedgerContract::photoSkipsAVoidedAward()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(15, 50), sampleSettings());
    ledger->recordLanding(landing(at(16, 0), 1));
    ledger->recordLanding(landing(at(16, 5), 2));
    QCOMPARE(ledger->voidAward(2, at(16, 6), "误操作"_gbk), VoidResult::Voided);
    // The award at 16:05 is voided, so the search goes on to the one at 16:00, eight minutes
    // before, which still stands.
    ledger->recordPhoto(at(16, 8), "first.jpg");
    ledger->recordLanding(landing(at(16, 20), 3));
    QCOMPARE(ledger->voidAward(3, at(16, 21), "误操作"_gbk), VoidResult::Voided);
    // The latest award is voided again, but this time the one that stands is 22 minutes old. The
    // photo stays without a link and does not replace first.jpg.
    ledger->recordPhoto(at(16, 22), "late.jpg");
    // One entry for three awards: the list of winners leaves out the two that were voided.
    const QStringList photos{QStringLiteral("first.jpg")};
    QCOMPARE(photosOf(ledger->winners(false)), photos);
    ledger.reset();
    QCOMPARE(photosOf(open()->winners(false)), photos);
}

void TestLedgerContract::exportsTheRowsItAwarded()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), sampleSettings());
    // A card number with leading zeros, which must reach the CSV file as text and unchanged.
    ledger->recordLanding(landing(at(16, 1), 1, "0012345"));
    ledger->recordLanding(landing(at(16, 2), 3));
    // The photo follows the award at 16:02 by a minute, so its name has to appear in the second
    // row of the export and not in the first.
    ledger->recordPhoto(at(16, 3), "照片 1.jpg"_gbk);
    ledger->recordLanding(landing(at(16, 4), 0));
    ledger->recordLanding(landing(at(16, 5), 2, "8801"));

    const QString csv = m_dir->filePath(QStringLiteral("winners.csv"));
    const ExportResult result =
        exportWinners(*ledger, pathFromQt(csv), false, pathFromQt(m_dir->filePath(QStringLiteral("raffle.db"))));
    QCOMPARE(text(result.message), QStringLiteral("已导出 3 条中奖记录到 winners.csv"));
    // The bytes in front are the UTF-8 byte order mark, by which spreadsheet programs recognise
    // the encoding. Lines end in CR LF. The prize with quotes and a comma in its name is put in
    // quotes and its own quotes are doubled. The landing at 16:04 won nothing and has no row.
    QCOMPARE(fileBytes(csv),
             QByteArray("\xEF\xBB\xBF"
                        "时间,机台,奖项,奖品,卡号,照片\r\n"
                        "2026-12-16T16:01:00+01:00,机台一,1,电饭煲,0012345,\r\n"
                        "2026-12-16T16:02:00+01:00,机台一,3,\"纪念品 \"\"大号\"\", 红色\",,照片 1.jpg\r\n"
                        "2026-12-16T16:05:00+01:00,机台一,2,保温杯,8801,\r\n"));
}

using Voids = QList<std::int64_t>; // landing ids, 1 for the first landing recorded

void TestLedgerContract::voidsAnAwardOnceInItsEvent_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<Voids>("voids");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("shown");   // per slot after the voids: name | quantity | stock
    QTest::addColumn<int>("winners");         // the event's winner count after them
    QTest::addColumn<QStringList>("slotOne"); // the stock report's rows of slot 1

    // Two awards empty slot 1, so a void has to bring the stock up from 0 and restore the prize's
    // name, too.
    const Script twoCookers = [](Ledger &ledger) {
        ledger.recordApply(at(16, 0), withQuantities({{"2", 2}, {"1", 1}, {"1", 1}, {"1", 1}}));
        ledger.recordLanding(landing(at(16, 1), 1));
        ledger.recordLanding(landing(at(16, 2), 1));
    };
    const QStringList untouched{QStringLiteral("保温杯 | 1 | 1"), QStringLiteral("纪念品 \"大号\", 红色 | 1 | 1"),
                                QStringLiteral("钥匙扣 | 1 | 1")};
    const QStringList oneBack = QStringList{QStringLiteral("电饭煲 | 1 | 1")} + untouched;

    QTest::newRow("a void gives the unit back, one winner less")
        << twoCookers << Voids{2} << QStringList{QStringLiteral("voided")} << oneBack << 1
        << QStringList{QStringLiteral("slot 1 电饭煲: applied 2, awarded 1, left 1, voided 1")};
    // The second void of the same landing is refused and changes nothing: one unit is back, not
    // two, and one winner is left.
    QTest::newRow("a void is final") << twoCookers << Voids{1, 1}
                                     << QStringList{QStringLiteral("voided"), QStringLiteral("already voided")}
                                     << oneBack << 1
                                     << QStringList{
                                            QStringLiteral("slot 1 电饭煲: applied 2, awarded 1, left 1, voided 1")};
    // Landing 1 exists but won nothing, landing 42 does not exist. Both get the same answer, and
    // stock and winner count stay as they were.
    QTest::newRow("a landing without a prize, an unknown one")
        << Script([](Ledger &ledger) {
               ledger.recordApply(at(16, 0), withQuantities({{"1", 1}, {"1", 1}, {"1", 1}, {"1", 1}}));
               ledger.recordLanding(landing(at(16, 1), 0));
           })
        << Voids{1, 42} << QStringList{QStringLiteral("no such award"), QStringLiteral("no such award")}
        << (QStringList{QStringLiteral("电饭煲 | 1 | 1")} + untouched) << 0
        << QStringList{QStringLiteral("slot 1 电饭煲: applied 1, awarded 0, left 1")};
    // The prize has the same name in both events, yet the unit must not flow into the new event:
    // its slot 1 stays at 5.
    QTest::newRow("an award of an earlier event stays")
        << Script([](Ledger &ledger) {
               ledger.recordApply(at(16, 0), withQuantities({{"1", 1}, {"1", 1}, {"1", 1}, {"1", 1}}));
               ledger.recordLanding(landing(at(16, 1), 1));
               ledger.startNewEvent(at(17, 0), withQuantities({{"5", 5}, {"1", 1}, {"1", 1}, {"1", 1}}));
           })
        << Voids{1} << QStringList{QStringLiteral("earlier event")}
        << (QStringList{QStringLiteral("电饭煲 | 5 | 5")} + untouched) << 0
        << QStringList{QStringLiteral("slot 1 电饭煲: applied 5, awarded 0, left 5")};
    // Each slot gives its single unit, so the whole table stands at 0. Voiding landing 3 brings
    // back slot 3 alone, under its own name, and leaves three winners.
    QTest::newRow("the last prize back reopens the raffle")
        << Script([](Ledger &ledger) {
               ledger.recordApply(at(16, 0), withQuantities({{"1", 1}, {"1", 1}, {"1", 1}, {"1", 1}}));
               for (int slot = 1; slot <= 4; ++slot)
                   ledger.recordLanding(landing(at(16, slot), slot));
           })
        << Voids{3} << QStringList{QStringLiteral("voided")}
        << QStringList{QStringLiteral("谢谢参与 | 0 | 0"), QStringLiteral("谢谢参与 | 0 | 0"),
                       QStringLiteral("纪念品 \"大号\", 红色 | 1 | 1"), QStringLiteral("谢谢参与 | 0 | 0")}
        << 3 << QStringList{QStringLiteral("slot 1 电饭煲: applied 1, awarded 1, left 0")};
    // Slot 1 now holds another prize, so the returned unit is not added to its 4. It appears in
    // the report as 1 left in the old prize's row, while the winner count still drops to 0.
    QTest::newRow("a prize replaced since keeps its own count")
        << Script([](Ledger &ledger) {
               ledger.recordApply(at(16, 0), withQuantities({{"1", 1}, {"1", 1}, {"1", 1}, {"1", 1}}));
               ledger.recordLanding(landing(at(16, 1), 1));
               LedgerSettings replaced = withQuantities({{"4", 4}, {"1", 1}, {"1", 1}, {"1", 1}});
               replaced.prizes[0].name = "电风扇"_gbk;
               ledger.recordApply(at(16, 30), replaced);
           })
        << Voids{1} << QStringList{QStringLiteral("voided")}
        << (QStringList{QStringLiteral("电风扇 | 4 | 4")} + untouched) << 0
        << QStringList{QStringLiteral("slot 1 电饭煲: applied 1, awarded 0, left 1, voided 1"),
                       QStringLiteral("slot 1 电风扇: applied 4, awarded 0, left 4")};
}

// The operator voids awards of a winner who never came: the void is kept with the landing,
// its unit goes back to the slot that still holds its prize, the winner is no longer counted,
// and all of it survives a restart.
void TestLedgerContract::voidsAnAwardOnceInItsEvent()
{
    QFETCH(Script, script);
    QFETCH(Voids, voids);
    QFETCH(QStringList, results);
    QFETCH(QStringList, shown);
    QFETCH(int, winners);
    QFETCH(QStringList, slotOne);

    std::unique_ptr<Ledger> ledger = open();
    script(*ledger);
    QStringList told;
    // The ids refer to landings by the order the script recorded them, which works because init()
    // leaves an empty store and numbering starts at 1.
    for (const std::int64_t id : voids)
        told << describe(ledger->voidAward(id, at(18, 0), "未到场领取"_gbk));
    QCOMPARE(told, results);
    for (int restart = 0; restart < 2; ++restart) {
        const std::optional<LedgerEvent> event = ledger->currentEvent();
        QVERIFY(event);
        QStringList table;
        for (const Prize &prize : event->settings.prizes)
            table << QStringLiteral("%1 | %2 | %3").arg(text(prize.name), text(prize.quantity)).arg(prize.stock);
        QCOMPARE(table, shown);
        QCOMPARE(event->winnerCount, winners);
        // Voided awards must be gone from the list as well as from the count.
        QCOMPARE(static_cast<int>(ledger->winners(false).size()), winners);
        QCOMPARE(describe(ledger->stock()).filter(QRegularExpression(QStringLiteral("^slot 1 "))), slotOne);
        QCOMPARE(text(ledger->problem()), QString());
        ledger.reset();
        ledger = open();
    }
}

// The console's reads: the event's awards newest first in pages, voided ones with their
// state; the stock with its voids, the awards that stand per hour of the day, the kiosks.
void TestLedgerContract::listsTheEventNewestFirstAndAtAGlance()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(15, 0), sampleSettings());
    // Landing 1 belongs to the event before and must not show up in the lists or the counts below.
    ledger->recordLanding(landing(at(15, 58), 2));
    ledger->startNewEvent(at(16, 0), sampleSettings());
    ledger->recordLanding(landing(at(16, 1), 1, "8001")); // landing 2
    ledger->recordLanding(landing(at(16, 20), 0));        // 3: no prize
    ledger->recordLanding(landing(at(16, 40), 2, "8002"));
    ledger->recordLanding(landing(at(17, 5), 1, "8003"));
    // An award of the next day, still in the same event: it belongs in the event's list and stock
    // but not in the hours of the 16th.
    ledger->recordLanding(landing(QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone(3600)), 2));
    QCOMPARE(ledger->voidAward(4, at(17, 30), "其他: 重复领取"_gbk), VoidResult::Voided);

    const QStringList newestFirst{
        QStringLiteral("2 2026-12-17T09:00:00+01:00 机台一 slot 2 保温杯 card  photo "),
        QStringLiteral("2 2026-12-16T17:05:00+01:00 机台一 slot 1 电饭煲 card 8003 photo "),
        QStringLiteral("2 2026-12-16T16:40:00+01:00 机台一 slot 2 保温杯 card 8002 photo  voided 其他: 重复领取 at "
                       "2026-12-16T17:30:00+01:00 by 机台一"),
        QStringLiteral("2 2026-12-16T16:01:00+01:00 机台一 slot 1 电饭煲 card 8001 photo ")};
    for (int restart = 0; restart < 2; ++restart) {
        // A start of 0 asks for the newest awards. The page holds landings 6, 5 and 4, the voided
        // one included.
        const std::vector<WinnerRow> first = ledger->awardsNewestFirst({}, 0, 3);
        QCOMPARE(describe(first), newestFirst.mid(0, 3));
        // The next page continues below the last landing id of the previous one, here 4, and so
        // finds landing 2. Paging by id keeps pages in place when new awards arrive on top.
        QCOMPARE(describe(ledger->awardsNewestFirst({}, first.back().landingId, 3)), newestFirst.mid(3));
        QCOMPARE(describe(ledger->awardsNewestFirst(kiosk, 0, 10)), newestFirst);
        QVERIFY(ledger->awardsNewestFirst("机台二"_gbk, 0, 10).empty());

        const EventGlance glance = ledger->glance({}, QDate(2026, 12, 16));
        // Four awards are listed: the voided one and that of the 17th count, the landing without a
        // prize does not.
        QCOMPARE(glance.listed, std::int64_t{4});
        // The hours count awards of the given day that stand: 16:01 and 17:05. The one at 16:40 is
        // voided and the one at 09:00 is on another day.
        std::array<std::int64_t, 24> hours{};
        hours[16] = 1;
        hours[17] = 1;
        QCOMPARE(glance.perHour, hours);
#ifdef RAFFLE_CONTRACT_ON_SERVER
        QCOMPARE(glance.kiosks, std::vector<std::string>{kiosk});
#else
        QVERIFY(glance.kiosks.empty()); // a kiosk's own file has no others
#endif
        // The stock covers the whole event and not just the day asked for: slot 2's one standing
        // award is that of the 17th.
        QCOMPARE(describe(glance.stock).mid(0, 2),
                 (QStringList{QStringLiteral("slot 1 电饭煲: applied 3, awarded 2, left 1"),
                              QStringLiteral("slot 2 保温杯: applied 10, awarded 1, left 9, voided 1")}));
        // For a kiosk without awards the awarded number is 0, but what is left stays 1, because
        // the stock belongs to the event. Applied is therefore not awarded plus left in this view.
        const EventGlance other = ledger->glance("机台二"_gbk, QDate(2026, 12, 16));
        QCOMPARE(other.listed, std::int64_t{0});
        QCOMPARE(describe(other.stock).mid(0, 1),
                 QStringList{QStringLiteral("slot 1 电饭煲: applied 3, awarded 0, left 1")});
        ledger.reset();
        ledger = open();
    }
}

// A void is listed in the export with its state, reason and time after the usual columns,
// and the awards that stand as before; the stock sheet counts it in a column of its own.
void TestLedgerContract::exportsTheVoidsAfterTheColumns()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), sampleSettings());
    ledger->recordLanding(landing(at(16, 1), 1, "0012345"));
    ledger->recordLanding(landing(at(16, 5), 2, "8801"));
    QCOMPARE(ledger->voidAward(1, at(16, 30), "未到场领取"_gbk), VoidResult::Voided);

    const QString csv = m_dir->filePath(QStringLiteral("winners.csv"));
    const std::filesystem::path file = pathFromQt(m_dir->filePath(QStringLiteral("raffle.db")));
    // The message counts the rows written, the voided one included.
    QCOMPARE(text(exportWinners(*ledger, pathFromQt(csv), false, file).message),
             QStringLiteral("已导出 2 条中奖记录到 winners.csv"));
    // The three last columns are there because the event has a void; the export without one,
    // tested above, ends at the photo. The award that stands leaves the reason and the time empty.
    QCOMPARE(fileBytes(csv), QByteArray("\xEF\xBB\xBF"
                                        "时间,机台,奖项,奖品,卡号,照片,状态,撤销原因,撤销时间\r\n"
                                        "2026-12-16T16:01:00+01:00,机台一,1,电饭煲,0012345,,已撤销,未到场领取,"
                                        "2026-12-16T16:30:00+01:00\r\n"
                                        "2026-12-16T16:05:00+01:00,机台一,2,保温杯,8801,,已领取,,\r\n"));
    // Counting from the export's list has to come to the same stock as the ledger's own report
    // when there is a void, too.
    QCOMPARE(describe(ledger->stockCounting(ledger->winnersInUtf8(false))), describe(ledger->stock()));
    // The voided unit is back in the stock: 3 applied, none awarded, 3 left, and the void is shown
    // beside them.
    QCOMPARE(describe(ledger->stock()).mid(0, 1),
             QStringList{QStringLiteral("slot 1 电饭煲: applied 3, awarded 0, left 3, voided 1")});
}

// The same source makes both test programs, and neither needs a display.
QTEST_GUILESS_MAIN(TestLedgerContract)
#include "tst_ledgercontract.moc"
