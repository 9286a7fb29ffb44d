// The ledger killed at any moment: a helper process awards again and again and is killed
// with SIGKILL at random moments, each time resuming where the file stood. Whatever moment
// the kill hits, the file stays sound, and every award has its row, its slot's count and
// its place in the winner count, or none of them.
#include "ledger/ledger.h"

#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledgerfixtures.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

using namespace raffle;
using namespace raffle::testing;

namespace {

const char awardHelperFlag[] = "--award-until-killed";
constexpr std::int32_t startStock = 1'000'000;
constexpr int kills = 20;

// Helper mode of this binary: resumes the ledger in `folder` (or applies a prize table of
// three slots with `startStock` each) and records landings until it is killed: awards in
// turn to slots 1 to 3, a no-prize landing and a photo now and then. It says "started" once
// it has resumed, and "+" after each landing written.
int runAwardHelper(const char *folder)
{
    SystemClock clock;
    std::unique_ptr<Ledger> ledger =
        openSqliteLedger(pathFromQt(QString::fromLocal8Bit(folder)) / "raffle.db", "机台一"_gbk, clock);
    if (!ledger->currentEvent()) {
        LedgerSettings settings;
        settings.prizes = {prize("电饭煲", startStock), prize("保温杯", startStock), prize("雨伞", startStock),
                           prize("谢谢参与", 0)};
        settings.prizes[3].quantity.clear();
        ledger->recordApply(QDateTime::currentDateTime(), settings);
    }
    std::puts("started");
    std::fflush(stdout);
    for (unsigned turn = 0;; ++turn) {
        const QDateTime now = QDateTime::currentDateTime();
        if (turn % 7 == 6)
            ledger->recordLanding(landing(now, 0));
        else
            ledger->recordLanding(landing(now, static_cast<int>(turn % 3) + 1, "8001"));
        if (turn % 11 == 10)
            ledger->recordPhoto(now, "photo.jpg");
        if (!ledger->problem().empty()) {
            std::fprintf(stderr, "%s\n", gbk::decode(ledger->problem()).toUtf8().constData());
            return 1;
        }
        std::puts("+");
        std::fflush(stdout);
    }
}

} // namespace

class TestLedgerKill : public QObject {
    Q_OBJECT
private slots:
    void killedAtAnyMomentKeepsAwardsAndStockTogether();
};

void TestLedgerKill::killedAtAnyMomentKeepsAwardsAndStockTogether()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("raffle.db"));
    // Every fifth kill hits the start (open, schema, first apply); the others come after a
    // random number of landings, at whatever point of the next one the helper has reached.
    QRandomGenerator random(20261216);
    int landingsSeen = 0;
    for (int round = 0; round < kills; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QCoreApplication::applicationFilePath(), {awardHelperFlag, dir.path()});
        QVERIFY(helper.waitForStarted());
        if (round % 5 != 0) {
            const int landings = random.bounded(40);
            QByteArray output;
            while (!(output.contains("started") && output.count('+') >= landings) && helper.waitForReadyRead(30000))
                output += helper.readAll();
            QVERIFY2(output.count('+') >= landings, output.constData());
            landingsSeen += output.count('+');
        }
        helper.kill();
        QVERIFY(helper.waitForFinished(10000));
        // Killed, not ended by a problem of its own.
        QVERIFY2(helper.exitStatus() == QProcess::CrashExit, helper.readAll().constData());
    }

    QCOMPARE(sqliteShell(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Per slot: the awards and the count left make the starting stock; the count left is the
    // one the slot's last award wrote.
    const QString perSlot = sqliteShell(
        file, QStringLiteral("SELECT prize.slot, count(landing.id) + prize.stock, "
                             "prize.stock = coalesce((SELECT stock_left FROM landings WHERE slot = prize.slot "
                             "ORDER BY id DESC LIMIT 1), %1) "
                             "FROM event_prizes AS prize LEFT JOIN landings AS landing ON landing.slot = prize.slot "
                             "WHERE prize.slot <= 3 GROUP BY prize.slot")
                  .arg(startStock));
    QCOMPARE(perSlot, QStringLiteral("1|%1|1\n2|%1|1\n3|%1|1").arg(startStock));
    QCOMPARE(sqliteShell(file, QStringLiteral("SELECT winner_count = (SELECT count(slot) FROM landings) FROM events")),
             QStringLiteral("1"));
    // Every landing the helper reported is in the file.
    QVERIFY(sqliteShell(file, QStringLiteral("SELECT count(*) FROM landings")).toInt() >= landingsSeen);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], awardHelperFlag) == 0)
        return runAwardHelper(argv[2]);
    QCoreApplication app(argc, argv);
    TestLedgerKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ledgerkill.moc"
