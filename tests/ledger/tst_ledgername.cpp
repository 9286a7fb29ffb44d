// What the kiosk's ledger finds at its name when it is no file: a FIFO, a socket, a folder, a
// link to nothing, links in a circle. The kiosk never waits on it: the entry is moved aside
// as a damaged ledger is, and a new ledger starts; when it cannot be moved the records wait
// in memory and the operator is told why. The ledger runs in a helper process (this binary)
// that the test waits for with a deadline, so that a ledger that waits for good fails the
// test instead of holding it.
#include "ledger/ledger.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "entries.h"
#include "ledgerfixtures.h"
#include "mounts.h"
#include "support/files.h"
#include "support/virtualclock.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

using namespace raffle;
using namespace raffle::testing;

namespace {

const char kioskHelperFlag[] = "--start-kiosk";

// Helper mode of this binary: a kiosk's start on the ledger in `folder`, an apply and an
// award, and a retry; it prints what the operator would read and how many records wait.
int runKioskHelper(const char *folder)
{
    VirtualClock clock;
    std::unique_ptr<Ledger> ledger =
        openSqliteLedger(pathFromQt(QString::fromLocal8Bit(folder)) / "raffle.db", "机台一"_gbk, clock);
    std::printf("notice: %s\n", gbk::decode(ledger->notice()).toUtf8().constData());
    ledger->recordApply(at(16, 0), sampleSettings());
    std::printf("landing: %s\n",
                ledger->recordLanding(landing(at(16, 1), 1, "8001")).committed ? "committed" : "refused");
    ledger->retry();
    std::printf("problem: %s\n", gbk::decode(ledger->problem()).toUtf8().constData());
    std::printf("waiting: %zu\n", ledger->pendingCount());
    return 0;
}

} // namespace

class TestLedgerName : public QObject {
    Q_OBJECT
private slots:
    void init();
    void whatIsNoFileIsMovedAside_data();
    void whatIsNoFileIsMovedAside();
    void whatCannotBeMovedIsNeverWaitedOn();

private:
    // The helper's output once it has ended, or the test fails when it has not ended in time.
    QString startKiosk();
    QString dbPath() const { return m_dir->filePath(QStringLiteral("raffle.db")); }

    std::optional<QTemporaryDir> m_dir;
};

void TestLedgerName::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

QString TestLedgerName::startKiosk()
{
    QProcess helper;
    // As text: the helper's lines end in CR LF on Windows.
    helper.start(QCoreApplication::applicationFilePath(), {kioskHelperFlag, m_dir->path()},
                 QIODevice::ReadWrite | QIODevice::Text);
    if (!helper.waitForFinished(20000)) {
        helper.kill();
        helper.waitForFinished();
        return QStringLiteral("<the ledger waited on what is at its name>");
    }
    return QString::fromUtf8(helper.readAllStandardOutput() + helper.readAllStandardError()).trimmed();
}

void TestLedgerName::whatIsNoFileIsMovedAside_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a FIFO, which a read would wait on for good") << Entry::Fifo << QStringLiteral("不是记录文件");
    QTest::newRow("a socket") << Entry::Socket << QStringLiteral("不是记录文件");
    QTest::newRow("a folder, moved with what it holds") << Entry::Folder << QStringLiteral("不是记录文件");
    QTest::newRow("a link to nothing") << Entry::LinkToNothing << QStringLiteral("找不到记录文件");
    QTest::newRow("links in a circle") << Entry::LinkLoop << QStringLiteral("链接循环");
}

void TestLedgerName::whatIsNoFileIsMovedAside()
{
    QFETCH(Entry, entry);
    QFETCH(QString, reason);
    if (const QString error = make(entry, dbPath()); !error.isEmpty())
        QSKIP(qPrintable(error));
    const mode_t kind = kindAt(dbPath());

    const QString aside = QStringLiteral("raffle.db.broken-20240517-093000");
    QCOMPARE(startKiosk(),
             QStringLiteral("notice: 中奖记录文件不可用 (%1), 已另存为 %2\nlanding: committed\nproblem: \nwaiting: 0")
                 .arg(reason, aside));
    // The entry under its new name, as it was; a new ledger at the name with the records.
    QCOMPARE(kindAt(m_dir->filePath(aside)), kind);
    if (entry == Entry::Folder)
        QCOMPARE(fileBytes(m_dir->filePath(aside) + QStringLiteral("/inside.txt")), QByteArray("kept"));
    QCOMPARE(kindAt(dbPath()), mode_t{S_IFREG});
    QCOMPARE(sqliteShell(dbPath(), QStringLiteral("SELECT count(*) FROM landings")), QStringLiteral("1"));
}

// In a folder that cannot be written the FIFO stays: every attempt looks at it again and
// gives up at once, and the records wait in memory.
void TestLedgerName::whatCannotBeMovedIsNeverWaitedOn()
{
    if (const QString reason = enterOwnMountNamespace(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    QVERIFY(make(Entry::Fifo, dbPath()).isEmpty());
    Mount mount = Mount::readOnly(m_dir->path());
    if (!mount.error().isEmpty())
        QSKIP(qPrintable(mount.error()));

    // The apply waits in memory; the landing is refused, never kept to be lost.
    QCOMPARE(
        startKiosk(),
        QStringLiteral("notice: \nlanding: refused\nproblem: 中奖记录未能保存: 不是记录文件, 无法移走\nwaiting: 1"));
    QCOMPARE(kindAt(dbPath()), mode_t{S_IFIFO});
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kioskHelperFlag) == 0)
        return runKioskHelper(argv[2]);
    QCoreApplication app(argc, argv);
    TestLedgerName test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ledgername.moc"
