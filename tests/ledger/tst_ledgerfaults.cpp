// The ledger when its file fails it: a folder that cannot be written, a full disk, a file
// held by another program, a file that is not a ledger or a damaged one, a file deleted
// while in use, a ledger of a newer version. No landing is committed while the file takes
// no record: nothing is awarded, the ledger is not reachable (no spin starts), an apply and
// a photo wait in memory, in order, and the operator is told why. Once the file takes
// records again, what waits is written first and the draw goes on.
#include "ledger/ledger.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "ledgerfixtures.h"
#include "mounts.h"
#include "support/files.h"
#include "support/virtualclock.h"
#ifndef _WIN32
#include "support/readonly.h"
#endif

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace raffle;
using namespace raffle::testing;

namespace {

// The start of an event: the apply and a first award.
void recordStart(Ledger &ledger)
{
    // The apply comes first because the award needs an event to belong to. In the expected values
    // slot 1 is prizes[0], so this one landing leaves its stock at 2 and the winner count at 1.
    ledger.recordApply(at(16, 0), sampleSettings());
    ledger.recordLanding(landing(at(16, 1), 1, "8001"));
}

// What follows: a no-prize landing, two awards and a photo of the last. Whether each
// landing was committed.
QList<bool> recordMore(Ledger &ledger)
{
    // Each landing is its own statement, so the list keeps the order of the calls. The photo adds
    // no entry: while the file fails it waits in memory, where a landing is refused.
    QList<bool> committed;
    committed << ledger.recordLanding(landing(at(16, 10), 0)).committed;
    committed << ledger.recordLanding(landing(at(16, 11), 2, "8002")).committed;
    committed << ledger.recordLanding(landing(at(16, 12), 1, "8003")).committed;
    ledger.recordPhoto(at(16, 13), "p3.jpg");
    return committed;
}

const QList<bool> allCommitted{true, true, true};
const QList<bool> noneCommitted{false, false, false};

// The landing of 16:10 won nothing and has no line here. The first line comes from recordStart()
// and the other two from recordMore(), so mid(0, 1) is the state before recordMore() and mid(1) is
// only what it added.
const QStringList winnersAfterMore{
    QStringLiteral("1 2026-12-16T16:01:00+01:00 机台一 slot 1 电饭煲 card 8001 photo "),
    QStringLiteral("1 2026-12-16T16:11:00+01:00 机台一 slot 2 保温杯 card 8002 photo "),
    QStringLiteral("1 2026-12-16T16:12:00+01:00 机台一 slot 1 电饭煲 card 8003 photo p3.jpg")};

// The event when only the apply was taken: stock as configured and no winners, because a refused
// landing takes nothing from the stock.
QStringList eventApplied()
{
    LedgerEvent event;
    event.id = 1;
    event.settings = sampleSettings();
    return describe(event);
}

// The stock is held both as a number and as text, and the two must be changed together for the
// comparison to match.
QStringList eventAfterStart()
{
    LedgerEvent event;
    event.id = 1;
    event.settings = sampleSettings();
    event.settings.prizes[0].stock = 2;
    event.settings.prizes[0].quantity = "2";
    event.winnerCount = 1;
    return describe(event);
}

// Awards of slot 1 at 16:01 and 16:12 and of slot 2 at 16:11 bring the stocks to 1 and 9. The
// winner count is 3, not 4, because the landing of 16:10 had no prize.
QStringList eventAfterMore()
{
    LedgerEvent event;
    event.id = 1;
    event.settings = sampleSettings();
    event.settings.prizes[0].stock = 1;
    event.settings.prizes[0].quantity = "1";
    event.settings.prizes[1].stock = 9;
    event.settings.prizes[1].quantity = "9";
    event.winnerCount = 3;
    return describe(event);
}

QString unsaved(const char *reason)
{
    return QStringLiteral("中奖记录未能保存: ") + QString::fromUtf8(reason);
}

// The sqlite3 shell holding the ledger's write lock until release().
class LockHolder {
public:
    // Returns once the shell has answered or 10 seconds pass without output. The SELECT runs after
    // BEGIN EXCLUSIVE, so its answer shows that the lock was tried first. Error output is merged
    // in, so that a failure can be read from output().
    explicit LockHolder(const QString &file)
    {
        m_shell.setProcessChannelMode(QProcess::MergedChannels);
        m_shell.start(sqliteShellProgram(), {QStringLiteral("-batch"), file});
        m_shell.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        while (!m_output.contains("locked") && m_shell.waitForReadyRead(10000))
            m_output += m_shell.readAll();
    }
    ~LockHolder() { release(); }

    // The whole output must match, not just contain the word: an error such as "database is
    // locked" also contains it and ends the wait above, but the lock was not obtained.
    bool locked() const { return m_output.trimmed() == "locked"; }
    QByteArray output() const { return m_output; }

    void release()
    {
        // Makes a second call harmless: the destructor calls this again after a test has released
        // the lock itself, and a shell that never started ends here too.
        if (m_shell.state() == QProcess::NotRunning)
            return;
        // The transaction wrote nothing, so the commit only gives up the lock. Waiting for the
        // shell to exit ensures that the lock is gone before the test records again.
        m_shell.write("COMMIT;\n.quit\n");
        m_shell.closeWriteChannel();
        m_shell.waitForFinished(10000);
    }

private:
    QProcess m_shell;
    QByteArray m_output;
};

enum class Protection { ReadOnlyMount, Permissions };

// EmptyFile is the exception among these: it is not moved aside but used as a new ledger.
enum class Broken { TextFile, DamagedLedger, OtherDatabase, WithJournals, NameTaken, EmptyFile };

enum class Gone { Deleted, Renamed, FolderRenamed };

} // namespace

// The declarations stand outside the unnamed namespace because the macro specializes a Qt template
// at global scope. Without them the enums could not be columns of test data.
Q_DECLARE_METATYPE(Gone)
Q_DECLARE_METATYPE(Protection)
Q_DECLARE_METATYPE(Broken)

class TestLedgerFaults : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so every row
    // starts in an empty folder.
    void init();

    void folderThatCannotBeWritten_data();
    void folderThatCannotBeWritten();
    void fullDiskTakesNoLandingUntilThereIsRoom();
    void fileHeldByAnotherProgram();
    void brokenFileIsMovedAsideWhole_data();
    void brokenFileIsMovedAsideWhole();
    void fileGoneWhileInUse_data();
    void fileGoneWhileInUse();
    void ledgerOfANewerVersionIsLeftAlone();

private:
    // Without a folder the ledger lies in the test's own temporary folder. Nothing in these tests
    // moves the clock, so the time in the name of a file moved aside can be expected exactly.
    std::unique_ptr<Ledger> open(const QString &folder = {})
    {
        return openSqliteLedger(pathFromQt(dbPath(folder)), "机台一"_gbk, m_clock);
    }
    QString dbPath(const QString &folder = {}) const
    {
        return (folder.isEmpty() ? m_dir->path() : folder) + QStringLiteral("/raffle.db");
    }
    // Everything written, in order, and resumed by a restart.
    void verifyWritten(std::unique_ptr<Ledger> &ledger, const QString &folder = {});

    // Optional so that init() can replace it: emplace() destroys the folder of the previous row,
    // with its files, before making the next.
    std::optional<QTemporaryDir> m_dir;
    VirtualClock m_clock;
};

void TestLedgerFaults::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

// The ledger is taken by reference because it is replaced: the caller goes on with the reopened
// one.
void TestLedgerFaults::verifyWritten(std::unique_ptr<Ledger> &ledger, const QString &folder)
{
    QCOMPARE(ledger->pendingCount(), std::size_t{0});
    QCOMPARE(text(ledger->problem()), QString());
    // The old ledger is closed before the new one opens, so what is compared next can come only
    // from the file.
    ledger.reset();
    ledger = open(folder);
    QCOMPARE(describe(ledger->currentEvent()), eventAfterMore());
    QCOMPARE(describe(ledger->winners(false)), winnersAfterMore);
    // Characters 12 to 16 of "2026-12-16T16:01:00+01:00" are "16:01". The inner query sorts by id
    // so that the times are joined in the order of writing. Four times, though the tests call
    // recordMore() twice when the first round was refused, show that no refused landing reached
    // the file.
    QCOMPARE(sqliteShell(dbPath(folder), QStringLiteral("SELECT group_concat(substr(time, 12, 5), ' ') FROM "
                                                        "(SELECT time FROM landings ORDER BY id); "
                                                        "PRAGMA integrity_check;")),
             QStringLiteral("16:01 16:10 16:11 16:12\nok"));
}

void TestLedgerFaults::folderThatCannotBeWritten_data()
{
    QTest::addColumn<Protection>("protection");
    QTest::addColumn<bool>("existing"); // the ledger was written before

    QTest::newRow("a read-only file system, an existing ledger") << Protection::ReadOnlyMount << true;
    QTest::newRow("a read-only file system, no ledger yet") << Protection::ReadOnlyMount << false;
    QTest::newRow("a folder without write permission, an existing ledger") << Protection::Permissions << true;
    QTest::newRow("a folder without write permission, no ledger yet") << Protection::Permissions << false;
}

void TestLedgerFaults::folderThatCannotBeWritten()
{
    QFETCH(Protection, protection);
    QFETCH(bool, existing);

    if (existing)
        recordStart(*open());

    // Declared outside the block so that the ledger outlives the protection: the mount or the
    // permissions are undone at the closing brace, and the same open ledger must then recover.
    std::unique_ptr<Ledger> ledger;
    {
        std::optional<Mount> mount;
#ifndef _WIN32
        std::optional<WriteProtection> permissions;
#endif
        if (protection == Protection::ReadOnlyMount) {
            if (const QString reason = enterOwnMountNamespace(); !reason.isEmpty())
                QSKIP(qPrintable(reason));
            // Mounted only after recordStart() has written the existing ledger, which would
            // otherwise be refused as well.
            mount.emplace(Mount::readOnly(m_dir->path()));
            if (!mount->error().isEmpty())
                QSKIP(qPrintable(mount->error()));
        } else {
#ifdef _WIN32
            QSKIP("a folder that refuses its user needs an access list, which Wine does not keep, and the "
                  "tests' write protection (support/readonly.h) is POSIX's modes and user ids");
#else
            // The file is protected along with its folder, since a folder's mode governs creating
            // and removing names in it, not writing into a file already there. With no ledger yet
            // there is no file to list.
            QStringList readOnly{m_dir->path()};
            if (existing)
                readOnly << dbPath();
            permissions.emplace(readOnly, QStringList{});
            if (!permissions->active())
                QSKIP("the test cannot act as a user without write permission");
#endif
        }

        ledger = open();
        // Resumed from the file it cannot write.
        QCOMPARE(describe(ledger->currentEvent()), existing ? eventAfterStart() : QStringList{"no event"});
        // Here the apply is kept in memory and the landing of card 8001 is refused, which is why
        // two records wait below and the event still shows its full stock.
        if (!existing)
            recordStart(*ledger);
        QCOMPARE(recordMore(*ledger), noneCommitted);
        QCOMPARE(text(ledger->problem()), unsaved("没有写入权限"));
        QVERIFY(!ledger->reachable());
        // The photo waits, and the apply when the file never had it; no landing does.
        QCOMPARE(ledger->pendingCount(), std::size_t{existing ? 1u : 2u});
        QCOMPARE(describe(ledger->currentEvent()), existing ? eventAfterStart() : eventApplied());
        QCOMPARE(describe(ledger->winners(false)), existing ? winnersAfterMore.mid(0, 1) : QStringList{});
    }
    ledger->retry();
    QVERIFY(ledger->reachable());
    // The refused landing was not kept, so it has to be recorded again. Without this the file
    // would lack 16:01 and the first winner.
    if (!existing)
        QVERIFY(ledger->recordLanding(landing(at(16, 1), 1, "8001")).committed);
    QCOMPARE(recordMore(*ledger), allCommitted);
    verifyWritten(ledger);
}

void TestLedgerFaults::fullDiskTakesNoLandingUntilThereIsRoom()
{
    if (const QString reason = enterOwnMountNamespace(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    // 1 MiB is at most 256 blocks of 4096 bytes, so filling it is quick. The mount is declared
    // before the ledger and is therefore destroyed after it, once the ledger's file is closed.
    Mount mount = Mount::tmpfs(disk, 1024 * 1024);
    if (!mount.error().isEmpty())
        QSKIP(qPrintable(mount.error()));

    std::unique_ptr<Ledger> ledger = open(disk);
    recordStart(*ledger);
    QCOMPARE(ledger->pendingCount(), std::size_t{0});

    // Fill what is left of the disk.
    QFile filler(disk + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // QFile buffers what it is given, so write() alone can succeed on a full disk; flush() brings
    // out the error that ends the loop.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    QCOMPARE(recordMore(*ledger), noneCommitted);
    QCOMPARE(text(ledger->problem()), unsaved("磁盘已满"));
    QVERIFY(!ledger->reachable());
    QCOMPARE(ledger->pendingCount(), std::size_t{1}); // the photo
    QCOMPARE(describe(ledger->currentEvent()), eventAfterStart());
    QCOMPARE(describe(ledger->winners(false)), winnersAfterMore.mid(0, 1));

    ledger->retry(); // still full: nothing changes, nothing is lost
    QVERIFY(!ledger->reachable());
    QCOMPARE(ledger->pendingCount(), std::size_t{1});

    // Gives the space back. The retry can then write the waiting photo, after which the ledger is
    // reachable again.
    QVERIFY(filler.remove());
    ledger->retry();
    QVERIFY(ledger->reachable());
    QCOMPARE(recordMore(*ledger), allCommitted);
    verifyWritten(ledger, disk);
}

void TestLedgerFaults::fileHeldByAnotherProgram()
{
    std::unique_ptr<Ledger> ledger = open();
    recordStart(*ledger);

    LockHolder lock(dbPath());
    // Without the lock the refusals expected below would not come, so the shell's output is shown
    // as the reason.
    QVERIFY2(lock.locked(), lock.output().constData());
    QCOMPARE(recordMore(*ledger), noneCommitted);
    QCOMPARE(text(ledger->problem()), unsaved("文件被占用"));
    QVERIFY(!ledger->reachable());
    QCOMPARE(ledger->pendingCount(), std::size_t{1}); // the photo
    QCOMPARE(describe(ledger->winners(false)), winnersAfterMore.mid(0, 1));
    QCOMPARE(describe(ledger->currentEvent()), eventAfterStart());

    // No retry() follows, unlike in the tests above: recording alone must be enough to recover.
    lock.release();
    // The next landing writes what waits first, then itself.
    QCOMPARE(recordMore(*ledger), allCommitted);
    QCOMPARE(ledger->pendingCount(), std::size_t{0});
    QCOMPARE(text(ledger->problem()), QString());
    // One photo waited from the refused round and one came with the second round.
    QCOMPARE(sqliteShell(dbPath(), QStringLiteral("SELECT count(*) FROM photos")), QStringLiteral("2"));
    verifyWritten(ledger);
}

void TestLedgerFaults::brokenFileIsMovedAsideWhole_data()
{
    QTest::addColumn<Broken>("broken");
    QTest::addColumn<QString>("movedTo"); // empty: the file is used as it is

    const QString moved = QStringLiteral("raffle.db.broken-20240517-093000");
    QTest::newRow("a text file") << Broken::TextFile << moved;
    QTest::newRow("a damaged ledger") << Broken::DamagedLedger << moved;
    QTest::newRow("a database of another program") << Broken::OtherDatabase << moved;
    QTest::newRow("a text file with journals beside it") << Broken::WithJournals << moved;
    // The name carries the time only to the second, so a second broken file within it gets a
    // number instead of replacing the first.
    QTest::newRow("an earlier broken file of the same second") << Broken::NameTaken << moved + QStringLiteral("-2");
    QTest::newRow("an empty file is a new ledger") << Broken::EmptyFile << QString();
}

void TestLedgerFaults::brokenFileIsMovedAsideWhole()
{
    QFETCH(Broken, broken);
    QFETCH(QString, movedTo);

    // Longer than the 100-byte header of an SQLite file, so it is judged by its content and not
    // taken for an empty database.
    const QByteArray notALedger = QByteArray("中奖名单\r\n张三,电饭煲\r\n").repeated(100);
    QByteArray journal; // the -wal beside it, and the -shm
    const QString earlier = m_dir->filePath(QStringLiteral("raffle.db.broken-20240517-093000"));
    switch (broken) {
    case Broken::TextFile:
        QVERIFY(writeFile(dbPath(), notALedger));
        break;
    case Broken::DamagedLedger: {
        // The temporary ledger is destroyed at the end of this statement, so the file is closed
        // before its bytes are read.
        recordStart(*open());
        QByteArray bytes = readFile(dbPath());
        QVERIFY(bytes.size() >= 4 * 4096);
        // Overwrites bytes 8192 to 12287. The header at the start stays intact, so the file still
        // looks like a database and the damage lies deeper. The size check above keeps the file's
        // length unchanged.
        bytes.replace(2 * 4096, 4096, QByteArray(4096, '\xA5')); // a page overwritten
        QVERIFY(writeFile(dbPath(), bytes));
        break;
    }
    case Broken::OtherDatabase:
        QCOMPARE(sqliteShell(dbPath(), QStringLiteral("CREATE TABLE customers (name TEXT); "
                                                      "INSERT INTO customers VALUES ('张三');")),
                 QString());
        break;
    case Broken::WithJournals:
        QVERIFY(writeFile(dbPath(), notALedger));
        journal = QByteArray("not really a journal").repeated(50);
        QVERIFY(writeFile(dbPath() + QStringLiteral("-wal"), journal));
        // The content differs from the -wal so that the two being swapped would be noticed.
        QVERIFY(writeFile(dbPath() + QStringLiteral("-shm"), journal + "shm"));
        break;
    case Broken::NameTaken:
        QVERIFY(writeFile(earlier, "an earlier one"));
        QVERIFY(writeFile(dbPath(), notALedger));
        break;
    case Broken::EmptyFile:
        QVERIFY(writeFile(dbPath(), {}));
        break;
    }
    // Taken before the ledger opens the file, to show that the copy put aside is the same byte for
    // byte.
    const QByteArray before = fileBytes(dbPath());

    std::unique_ptr<Ledger> ledger = open();
    const QString notice = movedTo.isEmpty() ? QString() : QStringLiteral("中奖记录文件已损坏, 已另存为 ") + movedTo;
    QCOMPARE(text(ledger->problem()), notice);
    QCOMPARE(text(ledger->notice()), notice);
    QCOMPARE(describe(ledger->currentEvent()), QStringList{"no event"});
    if (!movedTo.isEmpty()) {
        const QString aside = m_dir->filePath(movedTo);
        QCOMPARE(fileBytes(aside), before);
        if (broken == Broken::WithJournals) {
            QCOMPARE(fileBytes(aside + QStringLiteral("-wal")), journal);
            QCOMPARE(fileBytes(aside + QStringLiteral("-shm")), journal + "shm");
        }
        if (broken == Broken::NameTaken)
            QCOMPARE(fileBytes(earlier), QByteArray("an earlier one"));
    }

    // A new ledger in its place, working as any other.
    recordStart(*ledger);
    QCOMPARE(recordMore(*ledger), allCommitted);
    // Records that succeed clear the problem, while the notice stays as long as this ledger is
    // open. verifyWritten() reopens it, and the new one has nothing to report.
    QCOMPARE(text(ledger->problem()), QString());
    QCOMPARE(text(ledger->notice()), notice);
    verifyWritten(ledger);
    QCOMPARE(text(ledger->notice()), QString());
}

void TestLedgerFaults::fileGoneWhileInUse_data()
{
    QTest::addColumn<Gone>("gone");
    QTest::newRow("the file and its companions deleted") << Gone::Deleted;
    QTest::newRow("the file and its companions renamed") << Gone::Renamed;
    QTest::newRow("its folder renamed, a new one made at its name") << Gone::FolderRenamed;
}

// A file deleted or renamed under the open ledger would take the records that follow with
// it: the ledger starts a new file at its name, with the kiosk's event.
void TestLedgerFaults::fileGoneWhileInUse()
{
    QFETCH(Gone, gone);
    std::unique_ptr<Ledger> ledger = open();
    recordStart(*ledger);
    // This lies beside the temporary folder, not in it, so QTemporaryDir does not remove it; the
    // guard below does, also when a check returns early.
    const QString movedFolder = m_dir->path() + QStringLiteral("-moved");
    bool done = true;
    if (gone == Gone::FolderRenamed) {
        done = QDir().rename(m_dir->path(), movedFolder) && QDir().mkpath(m_dir->path());
    } else {
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString file = dbPath() + QLatin1String(suffix);
            // The result so far comes last, so a failure does not keep the remaining files from
            // being tried. All three must exist for this to succeed, which counts on the ledger
            // keeping its -wal and -shm while open.
            done = (gone == Gone::Deleted ? QFile::remove(file) : QFile::rename(file, file + QStringLiteral(".old"))) &&
                   done;
        }
    }
    const auto cleanUp = qScopeGuard([&] { QDir(movedFolder).removeRecursively(); });
#ifdef _WIN32
    if (gone != Gone::FolderRenamed) {
        // The ledger's open handle shares no delete: Windows refuses to delete or rename the
        // file, and the records go on into it.
        QVERIFY(!done);
        QCOMPARE(recordMore(*ledger), allCommitted);
        QCOMPARE(text(ledger->notice()), QString());
        ledger.reset();
        ledger = open();
        QCOMPARE(describe(ledger->winners(false)), winnersAfterMore);
        return;
    }
    if (!done)
        QSKIP("this system refuses to rename a folder that holds an open file");
#endif
    QVERIFY(done);

    // Already the first landing after the loss is committed, without a retry: nothing is refused
    // and nothing is left waiting.
    QCOMPARE(recordMore(*ledger), allCommitted);
    QCOMPARE(text(ledger->problem()), QString());
    QCOMPARE(text(ledger->notice()), QStringLiteral("中奖记录文件已被移走或删除, 已新建记录文件"));
    QCOMPARE(ledger->pendingCount(), std::size_t{0});
    QVERIFY(QFile::exists(dbPath()));
    // The new file holds what came after, and the event as the kiosk shows it.
    ledger.reset();
    ledger = open();
    // The event keeps its totals, 3 winners and stocks of 1 and 9, although the new file lists
    // only cards 8002 and 8003. The award of 8001 went away with the old file.
    QCOMPARE(describe(ledger->currentEvent()), eventAfterMore());
    QCOMPARE(describe(ledger->winners(false)), winnersAfterMore.mid(1));
}

void TestLedgerFaults::ledgerOfANewerVersionIsLeftAlone()
{
    // user_version is a number SQLite stores in the file for the application's own use. A value
    // above the ledger's own marks the file as newer.
    QCOMPARE(sqliteShell(dbPath(), QStringLiteral("CREATE TABLE events (id INTEGER PRIMARY KEY); "
                                                  "PRAGMA user_version = 99;")),
             QString());
    const QByteArray before = fileBytes(dbPath());
    {
        std::unique_ptr<Ledger> ledger = open();
        recordStart(*ledger);
        QCOMPARE(text(ledger->problem()), unsaved("记录文件来自较新的版本"));
        QVERIFY(!ledger->reachable());
        QCOMPARE(ledger->pendingCount(), std::size_t{1}); // the apply; the landing was refused
        QCOMPARE(describe(ledger->currentEvent()), eventApplied());
    }
    // Compared after the block has destroyed the ledger, so that closing it is covered too. The
    // folder listing then shows that the file was not moved aside and that no journal was left
    // beside it.
    QCOMPARE(fileBytes(dbPath()), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"raffle.db"});
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLedgerFaults)
#include "tst_ledgerfaults.moc"
