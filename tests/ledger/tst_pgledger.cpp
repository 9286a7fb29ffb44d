// The shared ledger on a real PostgreSQL server of the test's own (support/pgserver.py): what a
// second ledger object resumes, awards the server takes down to an empty slot, two kiosks
// seeing each other's applies, awards and card claims, two kiosks making the tables at once,
// a server that cannot be reached and one stopped in the middle of an event, the winner count
// kept per kiosk from the landings not voided, migrations, and the export of
// the server's winners.
#include "ledger/ledger.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "emptiedslot.h"
#include "ledger/export.h"
#include "ledger/pg/db.h"
#include "ledger/sql/pgschema.h"
#include "ledgerfixtures.h"
#include "support/files.h"
#include "support/virtualclock.h"
#include "workbook.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <signal.h>

#include <functional>
#include <latch>
#include <thread>

using namespace raffle;
using namespace raffle::testing;

using Script = std::function<void(Ledger &)>;
Q_DECLARE_METATYPE(Script)

namespace {

const std::string kioskOne = "机台一"_gbk;
const std::string kioskTwo = "机台二"_gbk;

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

QString describe(CardClaim claim)
{
    switch (claim) {
    case CardClaim::Accepted:
        return QStringLiteral("accepted");
    case CardClaim::AlreadyPlayed:
        return QStringLiteral("already played");
    case CardClaim::Unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

// Runs a shell command of the harness (RAFFLE_TEST_PG_START and the like): its output
// when it fails, empty when it succeeds.
QString harness(const char *variable)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), environment(variable)});
    if (!shell.waitForFinished(90000))
        return QStringLiteral("<%1 did not finish>").arg(QLatin1String(variable));
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return QString::fromLocal8Bit(shell.readAll());
    return {};
}

} // namespace

class TestPgLedger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void awardsDownToAnEmptySlotThenNothing();
    void twoKiosksSeeEachOthersAppliesAndAwards();
    void claimsACardOncePerDayForEveryKiosk();
    void kiosksOpeningAFreshDatabaseAtOnceMakeOneSchema();
    void migratesAFirstVersionDatabaseWithItsData();
    void migratesASecondVersionDatabaseCountingItsAwards();
    void countsTheAwardsNotVoidedWhateverVoidsThem();
    void unreachableServerIsToldWithoutThePassword_data();
    void unreachableServerIsToldWithoutThePassword();
    void serverStoppedMidEventLosesNothingCommitted_data();
    void serverStoppedMidEventLosesNothingCommitted();
    void serverThatStopsAnsweringGivesTheTurnBack();
    void exportsTheServersWinners();
    void exportLeavesOutVoidedLandingsAndKeepsTheServersTexts();
    void aVoidAtOneKioskIsEveryKiosksAndHappensOnce();
    void migratesAThirdVersionDatabaseToVoids();

private:
    std::unique_ptr<Ledger> open(const std::string &kiosk = kioskOne, const QString &extra = {})
    {
        const QString connection = environment("RAFFLE_TEST_PG") + extra;
        return openPostgresLedger(connection.toStdString(), kiosk, m_clock);
    }
    static QString psql(const QString &sql, const QString &connection = environment("RAFFLE_TEST_PG"))
    {
        return psqlShell(sql, connection);
    }

    VirtualClock m_clock;
};

void TestPgLedger::initTestCase()
{
    if (environment("RAFFLE_TEST_PG").isEmpty())
        QSKIP("needs the server of tests/support/pgserver.py (RAFFLE_TEST_PG)");
}

void TestPgLedger::init()
{
    // A test that stopped the server and failed before starting it again leaves it stopped.
    if (psql(QStringLiteral("SELECT 1")) != QLatin1String("1"))
        QCOMPARE(harness("RAFFLE_TEST_PG_START"), QString());
    // Every test starts without tables, so the ledger has to make them when it is opened and the
    // first event has id 1. No ledger is open at this point; those of the earlier test ended with
    // it.
    QCOMPARE(psql(QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public;")), QString());
}

void TestPgLedger::awardsDownToAnEmptySlotThenNothing()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), emptiedSlotSettings());

    QStringList outcomes;
    outcomes << describe(ledger->recordLanding(landing(at(16, 1), 1)));
    outcomes << describe(ledger->recordLanding(landing(at(16, 2), 1, "8002")));
    outcomes << describe(ledger->recordLanding(landing(at(16, 3), 1)));
    outcomes << describe(ledger->recordLanding(landing(at(16, 4), 0)));
    QCOMPARE(outcomes, (QStringList{QStringLiteral("committed slot 1 电饭煲 left 1 quantity 1 winners 1"),
                                    QStringLiteral("committed slot 1 电饭煲 left 0 quantity 0 winners 2"),
                                    QStringLiteral("committed slot 0 谢谢参与 left 0 quantity  winners 2"),
                                    QStringLiteral("committed slot 0 谢谢参与 left 0 quantity  winners 2")}));

    checkEmptiedSlotResumes(ledger, [this] { return open(); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(psql(QStringLiteral("SELECT count(*), count(slot), count(stock_left), count(DISTINCT landing_key), "
                                 "min(length(landing_key)) FROM landings")),
             QStringLiteral("4|2|2|4|32"));
    QCOMPARE(psql(QStringLiteral("SELECT prize FROM landings WHERE slot IS NULL LIMIT 1")), QStringLiteral("谢谢参与"));
    QCOMPARE(psql(QStringLiteral("SELECT name, quantity, stock FROM event_prizes WHERE slot = 1")),
             QStringLiteral("电饭煲|0|0"));
}

void TestPgLedger::twoKiosksSeeEachOthersAppliesAndAwards()
{
    std::unique_ptr<Ledger> one = open(kioskOne);
    std::unique_ptr<Ledger> two = open(kioskTwo);
    one->recordApply(at(16, 0), sampleSettings());
    QCOMPARE(describe(two->currentEvent()), describe(one->currentEvent()));

    QCOMPARE(describe(two->recordLanding(landing(at(16, 1), 2))),
             QStringLiteral("committed slot 2 保温杯 left 9 quantity 9 winners 1"));
    QCOMPARE(describe(one->recordLanding(landing(at(16, 2), 2))),
             QStringLiteral("committed slot 2 保温杯 left 8 quantity 8 winners 2"));
    QCOMPARE(one->currentEvent()->settings.prizes[1].stock, 8);
    QCOMPARE(two->currentEvent()->winnerCount, 2);

    // Each kiosk's photo goes with its own winner, however recent the other kiosk's award.
    two->recordPhoto(at(16, 3), "two.jpg");
    one->recordPhoto(at(16, 4), "one.jpg");
    const QStringList winners{QStringLiteral("1 2026-12-16T16:01:00+01:00 机台二 slot 2 保温杯 card  photo two.jpg"),
                              QStringLiteral("1 2026-12-16T16:02:00+01:00 机台一 slot 2 保温杯 card  photo one.jpg")};
    QCOMPARE(describe(one->winners(false)), winners);
    QCOMPARE(describe(two->winners(true)), winners);

    two->recordApply(at(16, 5), otherSettings());
    LedgerEvent reapplied;
    reapplied.id = 1;
    reapplied.settings = otherSettings();
    reapplied.winnerCount = 2;
    QCOMPARE(describe(one->currentEvent()), describe(reapplied));

    one->startNewEvent(at(17, 0), sampleSettings());
    QCOMPARE(two->currentEvent()->id, std::int64_t{2});
    QCOMPARE(two->currentEvent()->winnerCount, 0);
    QCOMPARE(describe(two->recordLanding(landing(at(17, 1), 1))),
             QStringLiteral("committed slot 1 电饭煲 left 2 quantity 2 winners 1"));
    QCOMPARE(psql(QStringLiteral("SELECT id, closed_at IS NULL, (SELECT coalesce(sum(winners), 0) FROM kiosk_winners "
                                 "WHERE event_id = events.id) FROM events ORDER BY id")),
             QStringLiteral("1|f|2\n2|t|1"));
}

// A card is claimed per day and not per kiosk: 8001 is refused to both kiosks on the 16th once
// claimed, and accepted again on the 17th. A refused claim leaves no row, so the five claims make
// three rows, each with the kiosk that was first.
void TestPgLedger::claimsACardOncePerDayForEveryKiosk()
{
    std::unique_ptr<Ledger> one = open(kioskOne);
    std::unique_ptr<Ledger> two = open(kioskTwo);
    const QDate day(2026, 12, 16);
    QStringList claims;
    claims << describe(one->claimCard(day, "8001"));
    claims << describe(two->claimCard(day, "8001"));
    claims << describe(one->claimCard(day, "8001"));
    claims << describe(two->claimCard(day.addDays(1), "8001"));
    claims << describe(two->claimCard(day, "8002"));
    QCOMPARE(claims,
             (QStringList{QStringLiteral("accepted"), QStringLiteral("already played"),
                          QStringLiteral("already played"), QStringLiteral("accepted"), QStringLiteral("accepted")}));
    QCOMPARE(psql(QStringLiteral("SELECT day, card, kiosk FROM daily_cards ORDER BY day, card")),
             QStringLiteral("2026-12-16|8001|机台一\n2026-12-16|8002|机台二\n2026-12-17|8001|机台二"));
}

void TestPgLedger::kiosksOpeningAFreshDatabaseAtOnceMakeOneSchema()
{
    constexpr int kiosks = 4;
    for (int round = 0; round < 3; ++round) {
        const QString database = QStringLiteral("fresh_%1").arg(round);
        const QString admin = environment("RAFFLE_TEST_PG_ADMIN");
        QCOMPARE(psql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database), admin), QString());
        QCOMPARE(psql(QStringLiteral("CREATE DATABASE %1 OWNER raffle").arg(database), admin), QString());
        const QString extra = QStringLiteral(" dbname=") + database;

        std::vector<std::unique_ptr<Ledger>> ledgers(kiosks);
        std::latch ready(kiosks);
        std::vector<std::thread> threads;
        for (int kiosk = 0; kiosk < kiosks; ++kiosk) {
            threads.emplace_back([&, kiosk] {
                ready.arrive_and_wait();
                ledgers[kiosk] = open("机台"_gbk + std::to_string(kiosk), extra);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        for (const std::unique_ptr<Ledger> &ledger : ledgers) {
            QCOMPARE(text(ledger->problem()), QString());
            QVERIFY(ledger->reachable());
        }
        const QString connection = environment("RAFFLE_TEST_PG") + extra;
        QCOMPARE(psql(QStringLiteral("SELECT count(*), max(version) FROM schema_version"), connection),
                 QStringLiteral("1|5"));
        QCOMPARE(psql(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), connection),
                 QStringLiteral("10"));
        ledgers[0]->recordApply(at(16, 0), sampleSettings());
        QCOMPARE(ledgers[3]->currentEvent()->settings.prizes[1].stock, 10);
    }
}

void TestPgLedger::migratesAFirstVersionDatabaseWithItsData()
{
    // An event as the first version kept it: the tables of today less what the later steps
    // add, and with the winner count on the event, with an apply and two awards in them.
    {
        std::unique_ptr<Ledger> ledger = open();
        ledger->recordApply(at(16, 0), sampleSettings());
        ledger->recordLanding(landing(at(16, 1), 1, "8001"));
        ledger->recordLanding(landing(at(16, 2), 2));
    }
    QCOMPARE(psql(QStringLiteral(
                 "DROP FUNCTION count_kiosk_winners() CASCADE; DROP TABLE kiosk_winners; "
                 "ALTER TABLE events ADD COLUMN winner_count integer NOT NULL DEFAULT 0; "
                 "UPDATE events SET winner_count = 2; "
                 "ALTER TABLE apply_prizes DROP COLUMN added; "
                 "ALTER TABLE landings DROP COLUMN void_reason, DROP COLUMN voided_at, DROP COLUMN voided_by; "
                 "ALTER TABLE applies DROP COLUMN time_zone, DROP COLUMN last_day; "
                 "ALTER TABLE apply_prizes DROP COLUMN daily_limit, DROP COLUMN open_from, DROP COLUMN open_to; "
                 "ALTER TABLE events DROP COLUMN time_zone, DROP COLUMN last_day; "
                 "ALTER TABLE event_prizes DROP COLUMN daily_limit, DROP COLUMN open_from, DROP COLUMN open_to; "
                 "ALTER TABLE landings DROP COLUMN plan_day; DROP INDEX landings_time; "
                 "UPDATE schema_version SET version = 1;")),
             QString());

    std::unique_ptr<Ledger> ledger = open();
    QCOMPARE(text(ledger->problem()), QString());
    QCOMPARE(psql(QStringLiteral("SELECT max(version) FROM schema_version")), QStringLiteral("5"));
    QCOMPARE(ledger->currentEvent()->winnerCount, 2);
    // Its applies did not keep what they put in: their prizes are reported as awarded and left.
    QCOMPARE(describe(ledger->stock()).mid(0, 2),
             (QStringList{QStringLiteral("slot 1 电饭煲: applied 3, awarded 1, left 2"),
                          QStringLiteral("slot 2 保温杯: applied 10, awarded 1, left 9")}));
    // The migrated database goes on as any other.
    QCOMPARE(describe(ledger->recordLanding(landing(at(16, 3), 1))),
             QStringLiteral("committed slot 1 电饭煲 left 1 quantity 1 winners 3"));
    QCOMPARE(describe(ledger->winners(false)).size(), 3);
}

void TestPgLedger::migratesASecondVersionDatabaseCountingItsAwards()
{
    // The tables as the second version's statements made them, and two events as it kept
    // them: a count on each event, and a landing voided (its winner uncounted) in the open one.
    {
        std::unique_ptr<pg::Connection> db =
            pg::Connection::open({{"dbname", environment("RAFFLE_TEST_PG").toStdString()}});
        QCOMPARE(pgschema::migrate(*db, pg::in(std::chrono::seconds(10)), 2), 2);
    }
    QCOMPARE(
        psql(QStringLiteral(
            "INSERT INTO events (opened_at, closed_at, winner_count) VALUES "
            "('2026-12-15T16:00:00+01:00', '2026-12-16T16:00:00+01:00', 1), ('2026-12-16T16:00:00+01:00', NULL, 3); "
            "INSERT INTO event_prizes (event_id, slot, name, quantity, stock) VALUES (2, 1, '电饭煲', '5', 5); "
            "INSERT INTO landings (landing_key, event_id, time, utc_ms, kiosk, slot, prize, card, stock_left, "
            "void_reason) VALUES "
            "('a', 1, '', 0, '机台一', 1, '电饭煲', '', 4, NULL), ('b', 2, '', 0, '机台一', 1, '电饭煲', '', 9, NULL), "
            "('c', 2, '', 0, '机台二', 1, '电饭煲', '', 8, NULL), ('d', 2, '', 0, '机台二', 1, '电饭煲', '', 7, "
            "'未公布'), "
            "('e', 2, '', 0, '机台一', NULL, '谢谢参与', '', NULL, NULL), "
            "('f', 2, '', 0, '机台二', 1, '电饭煲', '', 6, NULL)")),
        QString());

    std::unique_ptr<Ledger> one = open(kioskOne);
    QCOMPARE(text(one->problem()), QString());
    QCOMPARE(psql(QStringLiteral("SELECT max(version) FROM schema_version")), QStringLiteral("5"));
    QCOMPARE(psql(QStringLiteral("SELECT event_id, kiosk, winners FROM kiosk_winners ORDER BY event_id, kiosk")),
             QStringLiteral("1|机台一|1\n2|机台一|1\n2|机台二|2"));
    QCOMPARE(psql(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE column_name = 'winner_count'")),
             QStringLiteral("0"));
    QCOMPARE(one->currentEvent()->winnerCount, 3);
    // The migrated database goes on counting, from both kiosks.
    std::unique_ptr<Ledger> two = open(kioskTwo);
    QCOMPARE(describe(one->recordLanding(landing(at(16, 1), 1))),
             QStringLiteral("committed slot 1 电饭煲 left 4 quantity 4 winners 4"));
    QCOMPARE(describe(two->recordLanding(landing(at(16, 2), 1))),
             QStringLiteral("committed slot 1 电饭煲 left 3 quantity 3 winners 5"));
}

void TestPgLedger::countsTheAwardsNotVoidedWhateverVoidsThem()
{
    std::unique_ptr<Ledger> one = open(kioskOne);
    std::unique_ptr<Ledger> two = open(kioskTwo);
    one->recordApply(at(16, 0), sampleSettings());
    QStringList counts;
    const auto land = [&](Ledger &ledger, int minute, int slot, const std::string &card) {
        counts << QString::number(ledger.recordLanding(landing(at(16, minute), slot, card)).winnerCount);
    };
    land(*one, 1, 1, "8001");
    land(*two, 2, 2, "8002");
    land(*two, 3, 0, "8003");
    land(*one, 4, 0, "8004");
    land(*two, 5, 3, "8005");
    QCOMPARE(counts.join(' '), QStringLiteral("1 2 2 2 3"));

    // A void, by the lost answer's settling or by an operator's statement, uncounts its
    // award on the spot; taking the void back counts it again; the kiosks' rows follow.
    const auto count = [&] { return QString::number(two->currentEvent()->winnerCount); };
    QCOMPARE(psql(QStringLiteral("UPDATE landings SET void_reason = '未公布' WHERE card = '8002'")), QString());
    QCOMPARE(count(), QStringLiteral("2"));
    QCOMPARE(psql(QStringLiteral("UPDATE landings SET void_reason = 'x', voided_at = 'y' WHERE card = '8002'")),
             QString());
    QCOMPARE(count(), QStringLiteral("2"));
    land(*one, 6, 4, "8006");
    QCOMPARE(counts.last(), QStringLiteral("3"));
    QCOMPARE(psql(QStringLiteral("UPDATE landings SET void_reason = 'x' WHERE card = '8003'")), QString());
    QCOMPARE(count(), QStringLiteral("3"));
    QCOMPARE(psql(QStringLiteral("UPDATE landings SET void_reason = NULL WHERE card = '8002'")), QString());
    QCOMPARE(count(), QStringLiteral("4"));
    QCOMPARE(psql(QStringLiteral("SELECT kiosk, winners FROM kiosk_winners ORDER BY kiosk")),
             QStringLiteral("机台一|2\n机台二|2"));
    // A new event starts from none.
    one->startNewEvent(at(17, 0), sampleSettings());
    QCOMPARE(count(), QStringLiteral("0"));
}

void TestPgLedger::unreachableServerIsToldWithoutThePassword_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("hidden");  // what no text may show
    QTest::addColumn<QString>("problem"); // the reason first, then the server
    const QString password = environment("RAFFLE_TEST_PG_PASSWORD");
    const QString folder = environment("RAFFLE_TEST_PG").section(QStringLiteral("host="), 1).section(u' ', 0, 0);
    const QString refused = QStringLiteral(", 设置未能保存到中奖记录服务器");
    const QString server = refused + u' ' + folder + QStringLiteral(":5432/raffle");
    // The socket folder is left without its socket.
    QTest::newRow("server stopped") << true << password << password << QStringLiteral("服务器未运行") + server;
    QTest::newRow("wrong password") << false << QStringLiteral("Wrong-Pass-4711") << QStringLiteral("Wrong-Pass-4711")
                                    << QStringLiteral("密码错误") + server;
    // libpq would quote the word after the space, a piece of the password.
    QTest::newRow("unreadable setting") << false << QStringLiteral("Wrong word-4711") << QStringLiteral("word-4711")
                                        << QStringLiteral("连接设置无法识别") + refused;
}

void TestPgLedger::unreachableServerIsToldWithoutThePassword()
{
    QFETCH(bool, stopped);
    QFETCH(QString, password);
    QFETCH(QString, hidden);
    QFETCH(QString, problem);

    {
        std::unique_ptr<Ledger> first = open();
        first->recordApply(at(16, 0), sampleSettings());
        first->recordLanding(landing(at(16, 1), 1));
    }
    if (stopped)
        QCOMPARE(harness("RAFFLE_TEST_PG_STOP"), QString());
    std::unique_ptr<Ledger> ledger = open(kioskOne, QStringLiteral(" password=") + password);
    QVERIFY(ledger->shared());
    QVERIFY(!ledger->reachable());
    QVERIFY(!ledger->currentEvent());
    QCOMPARE(describe(ledger->recordLanding(landing(at(16, 2), 1))),
             QStringLiteral("not committed slot 0 谢谢参与 left 0 quantity  winners 0"));
    QCOMPARE(ledger->claimCard(QDate(2026, 12, 16), "8001"), CardClaim::Unavailable);
    ledger->recordPhoto(at(16, 3), "photo.jpg");
    QCOMPARE(ledger->pendingCount(), std::size_t{1});
    ledger->recordApply(at(16, 4), otherSettings());
    ledger->retry();

    const QString told = text(ledger->problem());
    QCOMPARE(told, problem);
    for (const QString &shown :
         {told, text(ledger->notice()), text(ledger->redLine()), describe(ledger->winners(true)).join(u'\n')})
        QVERIFY2(!shown.contains(hidden), qPrintable(shown));

    if (!stopped)
        return;
    QCOMPARE(harness("RAFFLE_TEST_PG_START"), QString());
    QTRY_VERIFY_WITH_TIMEOUT((ledger->retry(), ledger->reachable()), 15000);
    QCOMPARE(ledger->pendingCount(), std::size_t{0});
    // The apply refused while the server was away is not written later: the operator
    // applies again.
    QCOMPARE(text(ledger->problem()), QStringLiteral("设置未能保存到中奖记录服务器, 请重新确定设置"));
    QCOMPARE(ledger->currentEvent()->settings.slogan, sampleSettings().slogan);
    QCOMPARE(describe(ledger->winners(false)),
             QStringList{QStringLiteral("1 2026-12-16T16:01:00+01:00 机台一 slot 1 电饭煲 card  photo photo.jpg")});
    ledger->recordApply(at(16, 5), otherSettings());
    QCOMPARE(text(ledger->problem()), QString());
    QCOMPARE(ledger->currentEvent()->settings.slogan, otherSettings().slogan);
}

void TestPgLedger::serverStoppedMidEventLosesNothingCommitted_data()
{
    QTest::addColumn<QByteArray>("stop");
    QTest::newRow("fast shutdown") << QByteArray("RAFFLE_TEST_PG_STOP");
    QTest::newRow("crash") << QByteArray("RAFFLE_TEST_PG_CRASH");
}

void TestPgLedger::serverStoppedMidEventLosesNothingCommitted()
{
    QFETCH(QByteArray, stop);

    std::unique_ptr<Ledger> ledger = open();
    std::unique_ptr<Ledger> other = open(kioskTwo);
    ledger->recordApply(at(16, 0), sampleSettings());
    // i % 4 + 1 gives slots 1, 2, 3, 4 and 1 again, each with stock left, so there are five
    // winners and slot 2 has 9 left.
    for (int i = 0; i < 5; ++i)
        QVERIFY(ledger->recordLanding(landing(at(16, 1, i), i % 4 + 1)).committed);
    const QStringList before = describe(ledger->currentEvent());
    const QStringList winnersBefore = describe(ledger->winners(false));

    QCOMPARE(harness(stop.constData()), QString());
    const LandingOutcome refused = ledger->recordLanding(landing(at(16, 2), 1));
    QVERIFY(!refused.committed);
    QCOMPARE(refused.slot, 0);
    QVERIFY(!ledger->reachable());
    // What was read last is still shown while the server is away.
    QCOMPARE(describe(ledger->currentEvent()), before);

    QCOMPARE(harness("RAFFLE_TEST_PG_START"), QString());
    QTRY_VERIFY_WITH_TIMEOUT((ledger->retry(), ledger->reachable()), 15000);
    QCOMPARE(describe(ledger->currentEvent()), before);
    // Still five winners: the refused landing was not kept and written after the restart.
    QCOMPARE(describe(ledger->winners(false)), winnersBefore);
    QCOMPARE(text(ledger->problem()), QString());
    // The other kiosk had no landing in flight: its next one finds the connection gone and
    // runs on a new one at once.
    QCOMPARE(describe(other->recordLanding(landing(at(16, 3), 2))),
             QStringLiteral("committed slot 2 保温杯 left 8 quantity 8 winners 6"));
    QVERIFY(other->reachable());
    // Five before the stop and one after it; the refused landing left no row, not even one without
    // a prize.
    QCOMPARE(psql(QStringLiteral("SELECT count(*), count(slot) FROM landings")), QStringLiteral("6|6"));
}

void TestPgLedger::serverThatStopsAnsweringGivesTheTurnBack()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), sampleSettings());
    const pid_t session =
        psql(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'raffle'")).toInt();
    QVERIFY(session > 0);

    // The kiosk's session on the server stops answering, as a server under a stalled disk or
    // behind a cut cable does: the landing gives up after its deadline instead of waiting
    // for ever, and the participant gets the turn back.
    // Meanwhile the interface thread goes on with its events, as the banner's ticks do, and
    // what they ask of the ledger is answered without disturbing the landing's wait.
    int ticks = 0;
    int claimsAnswered = 0;
    QTimer banner;
    QObject::connect(&banner, &QTimer::timeout, [&] {
        ++ticks;
        ledger->retry();
        ledger->currentEvent();
        claimsAnswered += ledger->claimCard(QDate(2026, 12, 16), "8001") == CardClaim::Unavailable;
    });
    banner.start(10);
    QCOMPARE(::kill(session, SIGSTOP), 0);
    const LandingOutcome outcome = ledger->recordLanding(landing(at(16, 1), 1));
    QCOMPARE(::kill(session, SIGCONT), 0);
    banner.stop();
    QCOMPARE(describe(outcome), QStringLiteral("not committed slot 0 谢谢参与 left 0 quantity  winners 0"));
    // 3.5 s of 10 ms ticks; a loaded machine may miss many, a blocked thread all of them.
    QVERIFY2(ticks > 50, qPrintable(QString::number(ticks)));
    QCOMPARE(claimsAnswered, ticks);

    QTRY_VERIFY_WITH_TIMEOUT((ledger->retry(), ledger->reachable()), 15000);
    QCOMPARE(describe(ledger->recordLanding(landing(at(16, 2), 1))),
             QStringLiteral("committed slot 1 电饭煲 left 2 quantity 2 winners 1"));
    QCOMPARE(psql(QStringLiteral("SELECT count(*) FROM landings")), QStringLiteral("1"));
}

void TestPgLedger::exportsTheServersWinners()
{
    std::unique_ptr<Ledger> one = open(kioskOne);
    std::unique_ptr<Ledger> two = open(kioskTwo);
    one->recordApply(at(16, 0), sampleSettings());
    one->recordLanding(landing(at(16, 1), 1, "0012345"));
    two->recordLanding(landing(at(16, 2), 3));
    two->recordPhoto(at(16, 3), "照片 1.jpg"_gbk);
    one->recordLanding(landing(at(16, 4), 0));
    two->recordLanding(landing(at(16, 5), 2, "8801"));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString csv = folder.filePath(QStringLiteral("winners.csv"));
    // The kiosk's own file, unused while the server keeps the event.
    const std::filesystem::path kioskFile = pathFromQt(folder.filePath(QStringLiteral("raffle.db")));
    QVERIFY(exportWinners(*one, pathFromQt(csv), false, kioskFile).ok);
    QCOMPARE(fileBytes(csv),
             QByteArray("\xEF\xBB\xBF"
                        "时间,机台,奖项,奖品,卡号,照片\r\n"
                        "2026-12-16T16:01:00+01:00,机台一,1,电饭煲,0012345,\r\n"
                        "2026-12-16T16:02:00+01:00,机台二,3,\"纪念品 \"\"大号\"\", 红色\",,照片 1.jpg\r\n"
                        "2026-12-16T16:05:00+01:00,机台二,2,保温杯,8801,\r\n"));

    const QString workbook = folder.filePath(QStringLiteral("中奖名单.xlsx"));
    const ExportResult result = exportWinners(*two, pathFromQt(workbook), false, kioskFile);
    QCOMPARE(text(result.message), QStringLiteral("已导出 3 条中奖记录到 中奖名单.xlsx"));
    const QJsonObject book = readWorkbook(workbook);
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    QCOMPARE(
        book.value(QStringLiteral("中奖名单")).toObject().value(QStringLiteral("rows")).toArray().at(2).toArray(),
        (QJsonArray{"2026-12-16T16:02:00+01:00", "机台二", 3, "纪念品 \"大号\", 红色", QJsonValue(), "照片 1.jpg"}));
    QCOMPARE(book.value(QStringLiteral("奖品库存")).toObject().value(QStringLiteral("rows")).toArray(),
             (QJsonArray{QJsonArray{"奖项", "奖品", "投放", "已中奖", "剩余"}, QJsonArray{1, "电饭煲", 3, 1, 2},
                         QJsonArray{2, "保温杯", 10, 1, 9}, QJsonArray{3, "纪念品 \"大号\", 红色", 100, 1, 99},
                         QJsonArray{4, "钥匙扣", 50, 0, 50}}));

    // With the server away there is no list to export: the earlier file stays, and the
    // operator is told why.
    const QByteArray earlier = fileBytes(csv);
    QCOMPARE(harness("RAFFLE_TEST_PG_STOP"), QString());
    const ExportResult away = exportWinners(*one, pathFromQt(csv), false, kioskFile);
    QCOMPARE(harness("RAFFLE_TEST_PG_START"), QString());
    QVERIFY(!away.ok);
    QVERIFY2(text(away.message).startsWith(QStringLiteral("导出失败: 服务器已关闭, 无法连接中奖记录服务器 ")) ||
                 text(away.message).startsWith(QStringLiteral("导出失败: 服务器未运行, 无法连接中奖记录服务器 ")),
             qPrintable(text(away.message)));
    QCOMPARE(fileBytes(csv), earlier);
}

// The export reads the server's UTF-8 as it is: a voided landing is no winner in either file
// nor in the stock's awards, and a text another client wrote that GBK cannot spell is kept.
void TestPgLedger::exportLeavesOutVoidedLandingsAndKeepsTheServersTexts()
{
    std::unique_ptr<Ledger> one = open(kioskOne);
    one->recordApply(at(16, 0), sampleSettings());
    one->recordLanding(landing(at(16, 1), 1, "0012345"));
    one->recordLanding(landing(at(16, 2), 2, "8801"));
    QCOMPARE(psql(QStringLiteral("UPDATE landings SET void_reason = 'in doubt' WHERE card = '0012345'; "
                                 "UPDATE landings SET card = '8801😀' WHERE card = '8801'")),
             QString());

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::filesystem::path kioskFile = pathFromQt(folder.filePath(QStringLiteral("raffle.db")));
    const QString csv = folder.filePath(QStringLiteral("winners.csv"));
    const ExportResult result = exportWinners(*one, pathFromQt(csv), false, kioskFile);
    QCOMPARE(text(result.message), QStringLiteral("已导出 1 条中奖记录到 winners.csv"));
    QCOMPARE(fileBytes(csv), QByteArray("\xEF\xBB\xBF"
                                        "时间,机台,奖项,奖品,卡号,照片\r\n"
                                        "2026-12-16T16:02:00+01:00,机台一,2,保温杯,8801😀,\r\n"));

    const QString workbook = folder.filePath(QStringLiteral("w.xlsx"));
    QVERIFY(exportWinners(*one, pathFromQt(workbook), false, kioskFile).ok);
    const QJsonObject book = readWorkbook(workbook);
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    QCOMPARE(book.value(QStringLiteral("中奖名单")).toObject().value(QStringLiteral("rows")).toArray(),
             (QJsonArray{QJsonArray{"时间", "机台", "奖项", "奖品", "卡号", "照片"},
                         QJsonArray{"2026-12-16T16:02:00+01:00", "机台一", 2, "保温杯", "8801😀", QJsonValue()}}));
    const QJsonArray stock = book.value(QStringLiteral("奖品库存")).toObject().value(QStringLiteral("rows")).toArray();
    QCOMPARE(stock.at(1).toArray().at(3).toInt(), 0); // the voided award of slot 1
    QCOMPARE(stock.at(2).toArray().at(3).toInt(), 1);
}

// A void is the server's: the kiosk that voids is recorded, every kiosk reads the stock back
// and one winner less, the other kiosk's void of it is refused, a landing voided as never
// announced is no award to void, and the console's filter narrows the list to one kiosk.
void TestPgLedger::aVoidAtOneKioskIsEveryKiosksAndHappensOnce()
{
    std::unique_ptr<Ledger> one = open(kioskOne);
    std::unique_ptr<Ledger> two = open(kioskTwo);
    one->recordApply(at(16, 0), sampleSettings());
    one->recordLanding(landing(at(16, 1), 1, "8001"));
    two->recordLanding(landing(at(16, 2), 1, "8002"));
    two->recordLanding(landing(at(16, 3), 2, "8003"));
    QCOMPARE(psql(QStringLiteral("UPDATE landings SET void_reason = '未公布', voided_at = '2026-12-16T16:04:00+01:00' "
                                 "WHERE card = '8003'")),
             QString());

    QCOMPARE(two->voidAward(1, at(16, 10), "未到场领取"_gbk), VoidResult::Voided);
    QCOMPARE(one->voidAward(1, at(16, 11), "误操作"_gbk), VoidResult::AlreadyVoided);
    QCOMPARE(one->voidAward(3, at(16, 12), "误操作"_gbk), VoidResult::NoSuchAward);
    QCOMPARE(psql(QStringLiteral("SELECT id, kiosk, void_reason, voided_by FROM landings ORDER BY id")),
             QStringLiteral("1|机台一|未到场领取|机台二\n2|机台二||\n3|机台二|未公布|"));
    for (Ledger *kiosk : {one.get(), two.get()}) {
        const std::optional<LedgerEvent> event = kiosk->currentEvent();
        QVERIFY(event);
        QCOMPARE(event->settings.prizes[0].stock, 2);
        QCOMPARE(event->winnerCount, 1); // three awards, one never announced, one voided
    }
    QCOMPARE(describe(one->awardsNewestFirst(kioskOne, 0, 10)),
             QStringList{QStringLiteral("1 2026-12-16T16:01:00+01:00 机台一 slot 1 电饭煲 card 8001 photo  voided "
                                        "未到场领取 at 2026-12-16T16:10:00+01:00 by 机台二")});
    QCOMPARE(describe(one->awardsNewestFirst(kioskTwo, 0, 10)),
             QStringList{QStringLiteral("1 2026-12-16T16:02:00+01:00 机台二 slot 1 电饭煲 card 8002 photo ")});
    const EventGlance glance = one->glance({}, QDate(2026, 12, 16));
    QCOMPARE(glance.listed, std::int64_t{2});
    QCOMPARE(glance.kiosks, (std::vector<std::string>{kioskOne, kioskTwo}));
}

// A database of the version before the operator's voids, with awards in it: they stand
// after the migration, a landing voided as never announced stays out of the lists, and the
// database takes a void as any other.
void TestPgLedger::migratesAThirdVersionDatabaseToVoids()
{
    {
        std::unique_ptr<pg::Connection> db =
            pg::Connection::open({{"dbname", environment("RAFFLE_TEST_PG").toStdString()}});
        QCOMPARE(pgschema::migrate(*db, pg::in(std::chrono::seconds(10)), 3), 3);
    }
    QCOMPARE(psql(QStringLiteral(
                 "INSERT INTO events (opened_at) VALUES ('2026-12-16T16:00:00+01:00'); "
                 "INSERT INTO event_prizes (event_id, slot, name, quantity, stock) VALUES (1, 1, '电饭煲', '5', 5); "
                 "INSERT INTO landings (landing_key, event_id, time, utc_ms, kiosk, slot, prize, card, stock_left, "
                 "void_reason, voided_at) VALUES "
                 "('a', 1, '2026-12-16T16:01:00+01:00', 0, '机台一', 1, '电饭煲', '', 6, NULL, NULL), "
                 "('b', 1, '2026-12-16T16:02:00+01:00', 0, '机台二', 1, '电饭煲', '', 5, '未公布', "
                 "'2026-12-16T16:03:00+01:00')")),
             QString());

    std::unique_ptr<Ledger> one = open(kioskOne);
    QCOMPARE(text(one->problem()), QString());
    QCOMPARE(psql(QStringLiteral("SELECT max(version) FROM schema_version")), QStringLiteral("5"));
    QCOMPARE(one->currentEvent()->winnerCount, 1);
    QCOMPARE(one->awardsNewestFirst({}, 0, 10).size(), std::size_t{1});
    QCOMPARE(one->voidAward(2, at(16, 10), "误操作"_gbk), VoidResult::NoSuchAward);
    QCOMPARE(one->voidAward(1, at(16, 10), "误操作"_gbk), VoidResult::Voided);
    QCOMPARE(one->currentEvent()->winnerCount, 0);
    QCOMPARE(one->currentEvent()->settings.prizes[0].stock, 6);
}

QTEST_GUILESS_MAIN(TestPgLedger)
#include "tst_pgledger.moc"
