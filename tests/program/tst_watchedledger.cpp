// The program's watch over its ledger: each call that turns the ledger's state for the
// operator (reachable or not, its red line) says so once, and no call that leaves it does.
#include "program/watchedledger.h"

#include "core/gbk.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace raffle;

namespace {

// A ledger whose state the test sets; every call leaves it as set.
class ScriptedLedger final : public Ledger {
public:
    // The starting values describe a healthy ledger, so the first call through the watcher has
    // nothing to announce.
    bool reachableNow = true;
    std::string problemNow;
    std::string noticeNow;

    // This and the other overrides give neutral answers, so a signal can be traced to the three
    // fields above and not to a call's result.
    std::optional<LedgerEvent> currentEvent() override { return std::nullopt; }
    void recordApply(const QDateTime &, const LedgerSettings &) override {}
    LandingOutcome recordLanding(const LandingRequest &) override { return {}; }
    void recordPhoto(const QDateTime &, const std::string &) override {}
    void startNewEvent(const QDateTime &, const LedgerSettings &) override {}
    void retry() override {}
    bool shared() const override { return true; }
    bool reachable() const override { return reachableNow; }
    CardClaim claimCard(const QDate &, const std::string &) override { return CardClaim::Unavailable; }
    std::vector<WinnerRow> winners(bool) override { return {}; }
    std::vector<WinnerRow> winnersInUtf8(bool) override { return {}; }
    std::vector<StockRow> stock() override { return {}; }
    std::vector<StockRow> stockCounting(const std::vector<WinnerRow> &) override { return {}; }
    std::string problem() const override { return problemNow; }
    std::size_t pendingCount() const override { return 0; }
    std::string notice() const override { return noticeNow; }
};

using LedgerCall = std::function<void(Ledger &)>;

} // namespace

// Each case wraps a ScriptedLedger in a WatchedLedger, changes the inner state directly, then
// calls through the wrapper and counts signals. The change itself is silent; the next call is what
// brings it to light.
class TestWatchedLedger : public QObject {
    Q_OBJECT
private slots:
    void everyCallAnnouncesATurn_data();
    void everyCallAnnouncesATurn();
    void redLineTurnsWithProblemAndNotice();
    void aHandlerCallingTheLedgerIsToldOnce();
};

// One row per ledger call that has to announce a turn. A call added to the ledger needs a row
// here, or nothing checks that the watcher covers it.
void TestWatchedLedger::everyCallAnnouncesATurn_data()
{
    QTest::addColumn<LedgerCall>("call");
    // The lambdas copy this value, because they run after this function has returned.
    const QDateTime time(QDate(2024, 5, 17), QTime(9, 30));
    QTest::newRow("currentEvent") << LedgerCall([](Ledger &l) { l.currentEvent(); });
    QTest::newRow("recordApply") << LedgerCall([time](Ledger &l) { l.recordApply(time, {}); });
    QTest::newRow("recordLanding") << LedgerCall([](Ledger &l) { l.recordLanding({}); });
    QTest::newRow("recordPhoto") << LedgerCall([time](Ledger &l) { l.recordPhoto(time, "a.jpg"); });
    QTest::newRow("startNewEvent") << LedgerCall([time](Ledger &l) { l.startNewEvent(time, {}); });
    QTest::newRow("retry") << LedgerCall([](Ledger &l) { l.retry(); });
    QTest::newRow("claimCard") << LedgerCall([time](Ledger &l) { l.claimCard(time.date(), "1001"); });
    QTest::newRow("winners") << LedgerCall([](Ledger &l) { l.winners(false); });
    QTest::newRow("winnersInUtf8") << LedgerCall([](Ledger &l) { l.winnersInUtf8(false); });
    QTest::newRow("stock") << LedgerCall([](Ledger &l) { l.stock(); });
    QTest::newRow("stockCounting") << LedgerCall([](Ledger &l) { l.stockCounting({}); });
    // ScriptedLedger does not define this call or the two below; it inherits them from Ledger. The
    // rows check that they announce a turn like the others.
    QTest::newRow("awardsNewestFirst") << LedgerCall([](Ledger &l) { l.awardsNewestFirst({}, 0, 10); });
    QTest::newRow("glance") << LedgerCall([time](Ledger &l) { l.glance({}, time.date()); });
    QTest::newRow("voidAward") << LedgerCall([time](Ledger &l) { l.voidAward(1, time, "误操作"); });
}

void TestWatchedLedger::everyCallAnnouncesATurn()
{
    QFETCH(LedgerCall, call);
    auto owned = std::make_unique<ScriptedLedger>();
    // Taken before the move. Moving the unique_ptr hands over the same object, so the reference
    // stays good for as long as the watcher owns it.
    ScriptedLedger &inner = *owned;
    WatchedLedger ledger(std::move(owned));
    QSignalSpy reachable(&ledger, &WatchedLedger::reachableChanged);
    QSignalSpy redLine(&ledger, &WatchedLedger::redLineChanged);

    // All well, as a window without a ledger shows it: nothing to announce.
    call(ledger);
    QCOMPARE(reachable.count(), 0);
    QCOMPARE(redLine.count(), 0);

    // Both parts of the state turn before a single call, which must give one signal of each kind,
    // not one signal for the pair.
    inner.reachableNow = false;
    inner.problemNow = "中奖记录未能保存: 服务器无法连接"_gbk;
    call(ledger);
    QCOMPARE(reachable.count(), 1);
    // The first index picks the emission, the second its argument, here the new reachable value.
    QCOMPARE(reachable.at(0).at(0).toBool(), false);
    QCOMPARE(redLine.count(), 1);
    QCOMPARE(ledger.redLine(), inner.problemNow);

    // Unchanged: told once only.
    call(ledger);
    QCOMPARE(reachable.count(), 1);
    QCOMPARE(redLine.count(), 1);

    // Recovery is a turn as well. The spies keep running totals, so 2 below means one more signal
    // each, and a red line that becomes empty counts as changed.
    inner.reachableNow = true;
    inner.problemNow.clear();
    call(ledger);
    QCOMPARE(reachable.count(), 2);
    QCOMPARE(reachable.at(1).at(0).toBool(), true);
    QCOMPARE(redLine.count(), 2);
}

void TestWatchedLedger::redLineTurnsWithProblemAndNotice()
{
    auto owned = std::make_unique<ScriptedLedger>();
    ScriptedLedger &inner = *owned;
    WatchedLedger ledger(std::move(owned));
    QSignalSpy redLine(&ledger, &WatchedLedger::redLineChanged);
    QSignalSpy reachable(&ledger, &WatchedLedger::reachableChanged);

    // The problem hides the notice; once the records are written the notice shows.
    inner.problemNow = "中奖记录未能保存: 磁盘已满"_gbk;
    inner.noticeNow = "中奖记录文件已损坏, 已另存为 raffle.db.broken-20240517-093000"_gbk;
    ledger.retry();
    QCOMPARE(redLine.count(), 1);
    inner.noticeNow = "中奖记录文件已被删除, 已重新建立"_gbk;
    ledger.retry(); // the line still shows the problem
    QCOMPARE(redLine.count(), 1);
    // With the problem gone, the line moves straight from the problem to the notice as last set,
    // so the replacement made while it was hidden shows up now, with one signal.
    inner.problemNow.clear();
    ledger.retry();
    QCOMPARE(redLine.count(), 2);
    QCOMPARE(ledger.redLine(), inner.noticeNow);
    // Reachability stayed true throughout, so changes of text alone must not touch it.
    QCOMPARE(reachable.count(), 0);
}

void TestWatchedLedger::aHandlerCallingTheLedgerIsToldOnce()
{
    auto owned = std::make_unique<ScriptedLedger>();
    ScriptedLedger &inner = *owned;
    WatchedLedger ledger(std::move(owned));
    // The start button's handler grants a turn and so asks the ledger again; the red line's
    // handler reads the event. Neither may hear of the same turn twice.
    int reachableTold = 0;
    int redLineTold = 0;
    // The handler runs inside the emission and calls back into the ledger. A watcher that stored
    // the new state only after emitting would find the same turn again in this retry() and recurse
    // without end.
    QObject::connect(&ledger, &WatchedLedger::reachableChanged, [&](bool) {
        ++reachableTold;
        ledger.retry();
    });
    // The nested calls may reach the red line before the outer recordLanding does. Whichever comes
    // first, the total must be one.
    QObject::connect(&ledger, &WatchedLedger::redLineChanged, [&] {
        ++redLineTold;
        ledger.currentEvent();
    });
    inner.reachableNow = false;
    inner.problemNow = "中奖记录未能保存: 服务器无法连接"_gbk;
    ledger.recordLanding({});
    QCOMPARE(reachableTold, 1);
    QCOMPARE(redLineTold, 1);
}

// Only signals are involved and no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestWatchedLedger)
#include "tst_watchedledger.moc"
