// The ledger over real SQLite files: what a restart resumes, awards down to an empty slot,
// new events, the stock list, a photo's link to its award, what other programs read, and a
// file of the first version brought up to date with its data.
#include "ledger/ledger.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "emptiedslot.h"
#include "ledgerfixtures.h"
#include "support/virtualclock.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace raffle;
using namespace raffle::testing;

using Script = std::function<void(Ledger &)>;
// A test table keeps its cells as meta-type values, so the std::function type is declared to Qt
// here. A data row can then carry code to run on a ledger, and QFETCH hands it back together with
// whatever the lambda captured.
Q_DECLARE_METATYPE(Script)

class TestLedger : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each row of a data table, so
    // no two rows share a ledger file.
    void init();

    void storesUtf8TextsAndTimesForOtherPrograms();
    void keepsEachPictureOnce();
    void awardsDownToAnEmptySlotThenNothing();
    void newEventClosesTheCurrentOne();
    void dailyLimitStartsAgainAtTheEventsMidnight_data();
    void dailyLimitStartsAgainAtTheEventsMidnight();
    void photoLinksToTheLatestAwardWithinTenMinutes_data();
    void photoLinksToTheLatestAwardWithinTenMinutes();
    void migratesAFirstVersionFileWithItsData();
    void migratesAThirdVersionFileToVoids();

private:
    // The path is the same throughout a test: the first call starts a new file, a later one
    // resumes it. Resetting the ledger and calling open() again is how these tests play a restart.
    std::unique_ptr<Ledger> open() { return openSqliteLedger(pathFromQt(dbPath()), "机台一"_gbk, m_clock); }
    QString dbPath() const { return m_dir->filePath(QStringLiteral("raffle.db")); }
    // Reads the file past the ledger, as another program would. In the expected texts a bar
    // separates columns, a line break separates rows, and a NULL is an empty field: "3|" is a 3
    // followed by a NULL.
    QString shell(const QString &sql) const { return sqliteShell(dbPath(), sql); }

    // Held in an optional so that init() can replace the directory by building a new one in place.
    std::optional<QTemporaryDir> m_dir;
    VirtualClock m_clock;
};

void TestLedger::init()
{
    // Destroying the previous directory removes the files in it, so the test starts without a
    // database. The ledgers are locals of the test functions and are closed by then.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestLedger::storesUtf8TextsAndTimesForOtherPrograms()
{
    // A second offset and a fraction of a second: the moment is 14:05:07.250 UTC. The time column
    // is to show 09:05:07-05:00 without the fraction, while utc_ms keeps the 250 milliseconds.
    const QDateTime west(QDate(2026, 12, 16), QTime(9, 5, 7, 250), QTimeZone(-5 * 3600));
    {
        // The inner block closes the ledger before the shell looks, so the queries see what
        // remains in the file after an orderly end.
        std::unique_ptr<Ledger> ledger = open();
        ledger->recordApply(at(16, 0), sampleSettings());
        ledger->recordLanding(landing(at(16, 34, 28), 1, "88001234"));
        ledger->recordLanding(landing(west, 2));
        ledger->recordPhoto(west.addSecs(60), "照片 001.jpg"_gbk);
    }
    // WAL mode is stored in the database file itself, so another connection reports it too. The 5
    // is the schema number that both migration tests below must also arrive at.
    QCOMPARE(shell(QStringLiteral("PRAGMA journal_mode; PRAGMA user_version;")), QStringLiteral("wal\n5"));
    QCOMPARE(shell(QStringLiteral("SELECT time, kiosk, slogan, members_mode, music FROM applies")),
             QStringLiteral("2026-12-16T16:00:00+01:00|机台一|新年快乐 欢迎光临|1|0"));
    // The sample's 3 and 10 units less one award each give 2 and 9; slots 3 and 4 had no landing.
    // The quantity text moves together with the stock number.
    QCOMPARE(shell(QStringLiteral("SELECT slot, name, quantity, stock FROM event_prizes ORDER BY slot")),
             QStringLiteral("1|电饭煲|2|2\n2|保温杯|9|9\n3|纪念品 \"大号\", 红色|100|100\n4|钥匙扣|50|50"));
    // The rows come in the order they were recorded although the second landing is the earlier
    // moment, 14:05 UTC against 15:34 UTC. The empty field before its 9 is the card that was not
    // given.
    QCOMPARE(shell(QStringLiteral("SELECT time, utc_ms, kiosk, slot, prize, card, stock_left FROM landings")),
             QStringLiteral("2026-12-16T16:34:28+01:00|%1|机台一|1|电饭煲|88001234|2\n"
                            "2026-12-16T09:05:07-05:00|%2|机台一|2|保温杯||9")
                 .arg(at(16, 34, 28).toMSecsSinceEpoch())
                 .arg(west.toMSecsSinceEpoch()));
    // Nine bytes, three for each of the three characters, show that the name handed over as GBK is
    // stored as UTF-8. Reading it back as text would not show this as plainly.
    QCOMPARE(shell(QStringLiteral("SELECT hex(prize) FROM landings LIMIT 1")), QStringLiteral("E794B5E9A5ADE785B2"));
    // The photo is 60 seconds after landing 2. Landing 1 lies about an hour and a half in the
    // photo's future once offsets are taken into account, so it must not be the one linked.
    QCOMPARE(shell(QStringLiteral("SELECT time, file_name, landing_id FROM photos")),
             QStringLiteral("2026-12-16T09:06:07-05:00|照片 001.jpg|2"));
}

void TestLedger::keepsEachPictureOnce()
{
    LedgerSettings settings = sampleSettings();
    settings.prizes[1].picture = pictureBytes('a'); // the same bytes as slot 1, a copy of its own
    {
        std::unique_ptr<Ledger> ledger = open();
        ledger->recordApply(at(16, 0), settings);
    }
    // Two restarts with two applies each, switching between the two settings, so pictures return
    // that an earlier run of the ledger has already stored. The last apply is the one with the
    // repeated picture.
    for (int restart = 0; restart < 2; ++restart) {
        std::unique_ptr<Ledger> ledger = open();
        ledger->recordApply(at(17, restart), sampleSettings());
        ledger->recordApply(at(17, restart, 30), settings);
    }
    // One apply before the loop and four in it make 5. The pictures stay at the three different
    // ones the two settings have between them, however often they are applied.
    QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM applies; SELECT count(*) FROM pictures;")),
             QStringLiteral("5\n3"));
    // Apply 5 is the last of the loop. Slots 1 and 2 refer to the same stored picture there, which
    // leaves two different references; DISTINCT counts no NULL.
    QCOMPARE(shell(QStringLiteral("SELECT count(DISTINCT picture) FROM apply_prizes WHERE apply_id = 5")),
             QStringLiteral("2"));
    // Another apply does not open another event, so after five of them the id is still 1. The
    // comparison also covers the picture bytes of the settings that were applied last.
    LedgerEvent expected;
    expected.id = 1;
    expected.settings = settings;
    QCOMPARE(describe(open()->currentEvent()), describe(expected));
}

void TestLedger::awardsDownToAnEmptySlotThenNothing()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), emptiedSlotSettings());
    ledger->recordLanding(landing(at(16, 1), 1));
    ledger->recordLanding(landing(at(16, 2), 1, "8002"));
    ledger->recordLanding(landing(at(16, 3), 0));
    // The helper gets the ledger and a way to open the file again, so it can go through restarts
    // itself. The queries below rely on it recording no landing: they still count three.
    checkEmptiedSlotResumes(ledger, [this] { return open(); });
    // A failed check inside a helper returns from the helper only. Without this test the function
    // would carry on and report follow-up failures.
    if (QTest::currentTestFailed())
        return;
    // A landing without a prize is a row too, but its slot and stock_left are NULL, and
    // count(column) passes over NULLs: 3 rows, 2 with a slot, 2 with a stock.
    QCOMPARE(shell(QStringLiteral("SELECT count(*), count(slot), count(stock_left) FROM landings")),
             QStringLiteral("3|2|2"));
    // The file keeps the prize's own name at stock 0. The no-prize name that an emptied slot shows
    // is not written over it.
    QCOMPARE(shell(QStringLiteral("SELECT name, quantity, stock FROM event_prizes WHERE slot = 1")),
             QStringLiteral("电饭煲|0|0"));
}

// A limit of one a day on slot 1, the landings counted by the event's day: the kiosk's own
// zone, or a zone named (the landings at UTC+1; Shanghai's day turns at 17:00 UTC+1).
void TestLedger::dailyLimitStartsAgainAtTheEventsMidnight_data()
{
    QTest::addColumn<QString>("timeZone");
    QTest::addColumn<QList<QDateTime>>("times");
    QTest::addColumn<QList<int>>("awarded");
    // Local time without a named zone, to go with the empty timeZone of the first row. 59 seconds
    // later it is 23:59:59, still the same day; 60 seconds later the next day begins and the slot
    // may award again.
    const QDateTime lateEvening(QDate(2026, 12, 16), QTime(23, 59, 0)); // the kiosk's own time
    QTest::newRow("the kiosk's zone") << QString()
                                      << QList<QDateTime>{lateEvening, lateEvening.addSecs(59), lateEvening.addSecs(60)}
                                      << QList<int>{1, 0, 1};
    // The last time is built by adding a second to 23:59:59, since 24:00 is not a valid clock
    // time.
    QTest::newRow("the zone's offset") << QStringLiteral("UTC+01:00")
                                       << QList<QDateTime>{at(16, 0), at(23, 59, 59), at(23, 59, 59).addSecs(1)}
                                       << QList<int>{1, 0, 1};
    // Shanghai is at UTC+8, seven hours ahead of these times: 16:00 and 16:59:59 are 23:00 and
    // 23:59:59 there, 17:00 is midnight. 23:00 is 06:00 of that same new day, so the fourth
    // landing gets nothing.
    QTest::newRow("another zone's midnight")
        << QStringLiteral("Asia/Shanghai") << QList<QDateTime>{at(16, 0), at(16, 59, 59), at(17, 0), at(23, 0)}
        << QList<int>{1, 0, 1, 0};
}

void TestLedger::dailyLimitStartsAgainAtTheEventsMidnight()
{
    QFETCH(QString, timeZone);
    QFETCH(QList<QDateTime>, times);
    QFETCH(QList<int>, awarded);
    LedgerSettings settings = sampleSettings();
    // The sample holds 3 units in slot 1 and no row awards more than two, so a 0 among the results
    // comes from the limit and not from an empty slot.
    settings.plan.perSlot[0].dailyLimit = 1;
    settings.plan.timeZone = timeZone.toStdString();
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(15, 0), settings);
    QList<int> won;
    for (const QDateTime &time : times)
        won << ledger->recordLanding(landing(time, 1)).slot;
    QCOMPARE(won, awarded);
}

void TestLedger::newEventClosesTheCurrentOne()
{
    std::unique_ptr<Ledger> ledger = open();
    ledger->recordApply(at(16, 0), sampleSettings());
    ledger->recordLanding(landing(at(16, 10), 2));
    // Slot 2 now holds the other settings' 5 units, and the award made at 16:10 stays with event
    // 1.
    ledger->startNewEvent(at(18, 0), otherSettings());
    ledger->recordLanding(landing(at(18, 5), 2));
    // The first pass checks the ledger that did the recording, the second one opened anew on the
    // same file; both must give the same answers.
    for (int restart = 0; restart < 2; ++restart) {
        QCOMPARE(ledger->currentEvent()->id, std::int64_t{2});
        QCOMPARE(ledger->currentEvent()->winnerCount, 1);
        QCOMPARE(describe(ledger->winners(false)),
                 QStringList{QStringLiteral("2 2026-12-16T18:05:00+01:00 机台一 slot 2 保温杯 card  photo ")});
        QCOMPARE(describe(ledger->winners(true)),
                 (QStringList{QStringLiteral("1 2026-12-16T16:10:00+01:00 机台一 slot 2 保温杯 card  photo "),
                              QStringLiteral("2 2026-12-16T18:05:00+01:00 机台一 slot 2 保温杯 card  photo ")}));
        QCOMPARE(describe(ledger->stock()).at(1), QStringLiteral("slot 2 保温杯: applied 5, awarded 1, left 4"));
        // The old ledger is closed before the next is opened. Assigning open() directly would have
        // two ledgers on the file for a moment, which is not what a restart does.
        ledger.reset();
        ledger = open();
    }
    // Starting event 2 closes event 1 at that same moment, 18:00. The current event is the one
    // whose closed_at is NULL, and each keeps a winner count of its own.
    QCOMPARE(shell(QStringLiteral("SELECT id, opened_at, closed_at, winner_count FROM events")),
             QStringLiteral("1|2026-12-16T16:00:00+01:00|2026-12-16T18:00:00+01:00|1\n"
                            "2|2026-12-16T18:00:00+01:00||1"));
}

void TestLedger::photoLinksToTheLatestAwardWithinTenMinutes_data()
{
    QTest::addColumn<Script>("before");
    QTest::addColumn<QDateTime>("photoTime");
    QTest::addColumn<QStringList>("photos"); // the photo column of every award, oldest first

    // The one award most rows are measured against, at 16:00 UTC+1. Rows that need more copy this
    // script into their own, because it runs after this function has returned.
    const Script oneAward = [](Ledger &ledger) {
        ledger.recordApply(at(15, 50), sampleSettings());
        ledger.recordLanding(landing(at(16, 0), 1));
    };
    const QStringList linked{QStringLiteral("photo.jpg")};
    // One award whose photo cell is empty. This differs from the empty list further down, which
    // says that there is no award at all.
    const QStringList unlinked{QString()};
    QTest::newRow("taken at the award") << oneAward << at(16, 0) << linked;
    QTest::newRow("taken within ten minutes") << oneAward << at(16, 9, 59) << linked;
    // The limit is inclusive: 600 seconds after the award still links, 601 seconds in the next row
    // does not.
    QTest::newRow("taken ten minutes after") << oneAward << at(16, 10) << linked;
    QTest::newRow("taken a second too late") << oneAward << at(16, 10, 1) << unlinked;
    QTest::newRow("taken before the award") << oneAward << at(15, 59, 59) << unlinked;
    // 15:05 at offset 0 is 16:05 at UTC+1, five minutes after the award, although its clock
    // reading is earlier. In the next row 16:05 at offset 0 is 17:05, 65 minutes after. Comparing
    // the time texts would get both wrong.
    QTest::newRow("the same moment in another offset") << oneAward << at(15, 5, 0, 0) << linked;
    QTest::newRow("an hour later in another offset") << oneAward << at(16, 5, 0, 0) << unlinked;
    QTest::newRow("a no-prize landing in between") << Script([oneAward](Ledger &ledger) {
        oneAward(ledger);
        ledger.recordLanding(landing(at(16, 5), 0));
    }) << at(16, 8) << linked;
    // At 16:04 both awards are within ten minutes. The later one, at 16:03, gets the photo and the
    // first stays without.
    QTest::newRow("the latest of two awards") << Script([oneAward](Ledger &ledger) {
        oneAward(ledger);
        ledger.recordLanding(landing(at(16, 3), 2));
    }) << at(16, 4) << QStringList{QString(), QStringLiteral("photo.jpg")};
    QTest::newRow("no award in the event") << Script([](Ledger &ledger) {
        ledger.recordApply(at(15, 50), sampleSettings());
        ledger.recordLanding(landing(at(16, 0), 0));
    }) << at(16, 1) << QStringList{};
    // The photo comes two minutes after the award, well within the limit, but a new event has
    // begun in between and links do not cross events.
    QTest::newRow("the award is in the previous event") << Script([oneAward](Ledger &ledger) {
        oneAward(ledger);
        ledger.startNewEvent(at(16, 1), sampleSettings());
    }) << at(16, 2) << unlinked;
}

void TestLedger::photoLinksToTheLatestAwardWithinTenMinutes()
{
    QFETCH(Script, before);
    QFETCH(QDateTime, photoTime);
    QFETCH(QStringList, photos);

    std::unique_ptr<Ledger> ledger = open();
    before(*ledger);
    ledger->recordPhoto(photoTime, "photo.jpg");
    // Asked for every event's winners, since in the last row the award belongs to the event before
    // the current one.
    QCOMPARE(photosOf(ledger->winners(true)), photos);
    ledger.reset();
    QCOMPARE(photosOf(open()->winners(true)), photos);
    const bool linkedInFile = photos.contains(QStringLiteral("photo.jpg"));
    // The photo is recorded in either case; without an award to link to, its landing_id is NULL
    // and count(landing_id) gives 0.
    QCOMPARE(shell(QStringLiteral("SELECT count(landing_id) FROM photos")), QString::number(linkedInFile ? 1 : 0));
}

void TestLedger::migratesAFirstVersionFileWithItsData()
{
    // A ledger as the first version wrote it: two events, the second one current, awards
    // and photos without links or UTC times.
    const QString firstVersion = QStringLiteral(R"sql(
PRAGMA journal_mode = WAL;
CREATE TABLE events (id INTEGER PRIMARY KEY, opened_at TEXT NOT NULL, closed_at TEXT,
    winner_count INTEGER NOT NULL DEFAULT 0);
CREATE TABLE pictures (hash TEXT PRIMARY KEY, bytes BLOB NOT NULL);
CREATE TABLE applies (id INTEGER PRIMARY KEY, event_id INTEGER NOT NULL REFERENCES events (id),
    time TEXT NOT NULL, kiosk TEXT NOT NULL, slogan TEXT NOT NULL, members_mode INTEGER NOT NULL,
    music INTEGER NOT NULL);
CREATE TABLE apply_prizes (apply_id INTEGER NOT NULL REFERENCES applies (id),
    slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 4), name TEXT NOT NULL, quantity TEXT NOT NULL,
    stock INTEGER NOT NULL, picture TEXT REFERENCES pictures (hash), PRIMARY KEY (apply_id, slot));
CREATE TABLE event_prizes (event_id INTEGER NOT NULL REFERENCES events (id),
    slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 4), name TEXT NOT NULL, quantity TEXT NOT NULL,
    stock INTEGER NOT NULL, picture TEXT REFERENCES pictures (hash), PRIMARY KEY (event_id, slot));
CREATE TABLE landings (id INTEGER PRIMARY KEY, event_id INTEGER NOT NULL REFERENCES events (id),
    time TEXT NOT NULL, kiosk TEXT NOT NULL, slot INTEGER CHECK (slot BETWEEN 1 AND 4),
    prize TEXT NOT NULL, card TEXT NOT NULL, stock_left INTEGER);
CREATE TABLE photos (id INTEGER PRIMARY KEY, event_id INTEGER NOT NULL REFERENCES events (id),
    time TEXT NOT NULL, file_name TEXT NOT NULL);

INSERT INTO events VALUES (1, '2026-12-15T10:00:00+01:00', '2026-12-16T15:00:00+01:00', 1),
                          (2, '2026-12-16T15:00:00+01:00', NULL, 2);
INSERT INTO pictures VALUES ('first', X'00FF10');
INSERT INTO applies VALUES (1, 1, '2026-12-15T10:00:00+01:00', '机台一', '旧口号', 0, 0),
                           (2, 2, '2026-12-16T15:00:00+01:00', '机台一', '新口号', 1, 1);
INSERT INTO apply_prizes VALUES (2, 1, '电饭煲', '3', 3, 'first'), (2, 2, '保温杯', '10', 10, NULL),
                                (2, 3, '钥匙扣', '5', 5, NULL), (2, 4, '雨伞', '', 0, NULL);
INSERT INTO event_prizes VALUES (2, 1, '电饭煲', '2', 2, 'first'), (2, 2, '保温杯', '9', 9, NULL),
                                (2, 3, '钥匙扣', '5', 5, NULL), (2, 4, '雨伞', '', 0, NULL);
INSERT INTO landings VALUES (1, 1, '2026-12-15T11:00:00+01:00', '机台一', 2, '保温杯', '', 9),
                            (2, 2, '2026-12-16T16:00:00+01:00', '机台一', 1, '电饭煲', '8001', 2),
                            (3, 2, '2026-12-16T16:20:00+01:00', '机台一', NULL, '谢谢参与', '8002', NULL),
                            (4, 2, '2026-12-16T16:30:00+05:00', '机台二', 2, '保温杯', '8003', 9);
INSERT INTO photos VALUES (1, 1, '2026-12-15T11:05:00+01:00', 'a.jpg'),
                          (2, 2, '2026-12-16T16:05:00+01:00', 'b.jpg'),
                          (3, 2, '2026-12-16T16:25:00+01:00', 'c.jpg'),
                          (4, 2, '2026-12-16T12:39:00+01:00', 'd.jpg');
PRAGMA user_version = 1;
)sql");
    QCOMPARE(shell(firstVersion), QStringLiteral("wal"));

    // Opening the file is what migrates it; no separate call is made.
    std::unique_ptr<Ledger> ledger = open();
    QCOMPARE(text(ledger->problem()), QString());
    LedgerEvent expected;
    expected.id = 2;
    expected.winnerCount = 2;
    expected.settings.slogan = "新口号"_gbk;
    expected.settings.membersMode = true;
    expected.settings.music = true;
    // The stocks come from event_prizes, which holds what is left (2 and 9), and not from
    // apply_prizes with the 3 and 10 that were applied.
    expected.settings.prizes = {prize("电饭煲", 2, QByteArray::fromHex("00FF10")), prize("保温杯", 9),
                                prize("钥匙扣", 5), prize("雨伞", 0)};
    // The file has an empty quantity text beside the stock 0 for slot 4. The migration must keep
    // it empty and not turn it into a "0".
    expected.settings.prizes[3].quantity.clear();
    QCOMPARE(describe(ledger->currentEvent()), describe(expected));
    // UTC times from the texts; a photo links to its event's latest award up to ten minutes
    // before it (12:39+01:00 is nine minutes after 16:30+05:00; 16:25 comes 25 after 16:00).
    QCOMPARE(describe(ledger->winners(true)),
             (QStringList{QStringLiteral("1 2026-12-15T11:00:00+01:00 机台一 slot 2 保温杯 card  photo a.jpg"),
                          QStringLiteral("2 2026-12-16T16:00:00+01:00 机台一 slot 1 电饭煲 card 8001 photo b.jpg"),
                          QStringLiteral("2 2026-12-16T16:30:00+05:00 机台二 slot 2 保温杯 card 8003 photo d.jpg")}));
    QCOMPARE(shell(QStringLiteral("PRAGMA user_version; PRAGMA integrity_check;")), QStringLiteral("5\nok"));
    QCOMPARE(shell(QStringLiteral("SELECT utc_ms FROM landings WHERE id IN (2, 4) ORDER BY id")),
             QStringLiteral("%1\n%2").arg(at(16, 0).toMSecsSinceEpoch()).arg(at(16, 30, 0, 5).toMSecsSinceEpoch()));
    // Photo 3 keeps its row with a NULL link. The landing five minutes before it, at 16:20, had no
    // prize and so does not count as an award.
    QCOMPARE(shell(QStringLiteral("SELECT id, landing_id FROM photos")), QStringLiteral("1|1\n2|2\n3|\n4|4"));
    // Applies of earlier versions did not keep what they put in: their prizes are reported as
    // what was awarded and what is left, as those versions did.
    QCOMPARE(describe(ledger->stock()), (QStringList{QStringLiteral("slot 1 电饭煲: applied 3, awarded 1, left 2"),
                                                     QStringLiteral("slot 2 保温杯: applied 10, awarded 1, left 9"),
                                                     QStringLiteral("slot 3 钥匙扣: applied 5, awarded 0, left 5"),
                                                     QStringLiteral("slot 4 雨伞: applied 0, awarded 0, left 0")}));
    QCOMPARE(shell(QStringLiteral("SELECT count(*), count(added) FROM apply_prizes")), QStringLiteral("4|0"));

    // The migrated file goes on as any other.
    ledger->recordLanding(landing(at(16, 45), 1, "8004"));
    // A minute after the new landing, so the photo has to find an award recorded after the
    // migration.
    ledger->recordPhoto(at(16, 46), "e.jpg");
    ledger.reset();
    ledger = open();
    QCOMPARE(ledger->currentEvent()->winnerCount, 3);
    // The migrated 2 units less the award just made; the winner count likewise goes on from 2 to
    // 3.
    QCOMPARE(ledger->currentEvent()->settings.prizes[0].stock, 1);
    QCOMPARE(describe(ledger->winners(false)).last(),
             QStringLiteral("2 2026-12-16T16:45:00+01:00 机台一 slot 1 电饭煲 card 8004 photo e.jpg"));
}

// A file of the version before voids, with awards in it: they stand after the migration, and
// the file takes a void as any other.
void TestLedger::migratesAThirdVersionFileToVoids()
{
    {
        // The awards are recorded by the ledger itself; the statements below then take the file
        // back to schema 3.
        std::unique_ptr<Ledger> ledger = open();
        ledger->recordApply(at(16, 0), sampleSettings());
        ledger->recordLanding(landing(at(16, 1), 1, "8001"));
        ledger->recordLanding(landing(at(16, 2), 2));
    }
    // The indexes go before the columns, because SQLite refuses to drop a column that an index
    // still uses. Setting user_version last marks the file as 3, which is what makes the next open
    // migrate it.
    QCOMPARE(
        shell(QStringLiteral("DROP INDEX landings_slot_day; DROP INDEX landings_time; "
                             "ALTER TABLE applies DROP COLUMN time_zone; ALTER TABLE applies DROP COLUMN last_day; "
                             "ALTER TABLE apply_prizes DROP COLUMN daily_limit; "
                             "ALTER TABLE apply_prizes DROP COLUMN open_from; "
                             "ALTER TABLE apply_prizes DROP COLUMN open_to; "
                             "ALTER TABLE landings DROP COLUMN void_reason; "
                             "ALTER TABLE landings DROP COLUMN voided_at; "
                             "ALTER TABLE landings DROP COLUMN voided_by; PRAGMA user_version = 3;")),
        QString());

    std::unique_ptr<Ledger> ledger = open();
    QCOMPARE(text(ledger->problem()), QString());
    QCOMPARE(shell(QStringLiteral("PRAGMA user_version;")), QStringLiteral("5"));
    QCOMPARE(ledger->winners(false).size(), std::size_t{2});
    QCOMPARE(ledger->voidAward(1, at(16, 30), "误操作"_gbk), VoidResult::Voided);
    // Landing 2 has a NULL in each of the three columns the migration added: an award that stands.
    // The void carries the name of the kiosk that made it.
    QCOMPARE(shell(QStringLiteral("SELECT id, void_reason, voided_at, voided_by FROM landings ORDER BY id")),
             QStringLiteral("1|误操作|2026-12-16T16:30:00+01:00|机台一\n2|||"));
    QCOMPARE(ledger->currentEvent()->winnerCount, 1);
    // Applied 3, awarded 1, and that one given back by the void: 3 again, with one winner of the
    // two left.
    QCOMPARE(ledger->currentEvent()->settings.prizes[0].stock, 3);
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is there because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLedger)
#include "tst_ledger.moc"
