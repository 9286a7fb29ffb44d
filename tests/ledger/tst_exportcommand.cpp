// raffle --export-winners, as a script or an operator at a terminal runs it: the real
// executable copied into a folder beside a ledger, no window and no display.
#include "ledgerfixtures.h"

#include "core/filepath.h"
#include "core/virtualclock.h"
#include "ledger/ledger.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace raffle;
using namespace raffle::testing;
using namespace Qt::StringLiterals;

class TestExportCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void answers_data();
    void answers();
    void tellsOfAMissingLibrary_data();
    void tellsOfAMissingLibrary();

private:
    QProcessEnvironment windowless() const;

    QTemporaryDir m_folder;
};

void TestExportCommand::init()
{
    QVERIFY(m_folder.isValid());
    const QString program = m_folder.filePath(QStringLiteral("raffle"));
    QFile::remove(program);
    QVERIFY(QFile::copy(QStringLiteral(RAFFLE_EXECUTABLE), program));
    // Two events: an award and a no-prize landing, then a new event with one award.
    VirtualClock clock;
    const auto ledger =
        openSqliteLedger(pathFromQt(m_folder.filePath(QStringLiteral("raffle.db"))), "机台一"_gbk, clock);
    ledger->recordApply(at(16, 0), sampleSettings());
    ledger->recordLanding(landing(at(16, 1), 1, "0012345"));
    ledger->recordLanding(landing(at(16, 2), 0));
    ledger->startNewEvent(at(17, 0), sampleSettings());
    ledger->recordLanding(landing(at(17, 1), 2));
    QCOMPARE(ledger->pendingCount(), std::size_t(0));
}

QProcessEnvironment TestExportCommand::windowless() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("RAFFLE_LEDGER"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

void TestExportCommand::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("file");     // written under this name, or empty: none
    QTest::addColumn<QByteArray>("contents"); // the file's bytes, or empty: not compared
    QTest::addColumn<QString>("says");        // what the output holds, or empty: not compared

    // clang-format off
    QTest::newRow("the current event as CSV")
        << QStringList{"--export-winners", "winners.csv"} << 0 << QByteArray("winners.csv")
        << QByteArray("\xEF\xBB\xBF" "时间,机台,奖项,奖品,卡号,照片\r\n"
                      "2026-12-16T17:01:00+01:00,机台一,2,保温杯,,\r\n")
        << u"已导出 1 条中奖记录到 winners.csv"_s;
    QTest::newRow("every event as a workbook")
        << QStringList{"--export-winners", "all.xlsx", "--all-events"} << 0 << QByteArray("all.xlsx") << QByteArray()
        << QString();
    QTest::newRow("no file named") << QStringList{"--export-winners"} << 2 << QByteArray() << QByteArray() << QString();
    QTest::newRow("an unknown option") << QStringList{"--export-winners", "w.csv", "--everything"} << 2 << QByteArray()
                                       << QByteArray() << QString();
    QTest::newRow("a folder that does not exist")
        << QStringList{"--export-winners", "no-such-folder/w.csv"} << 1 << QByteArray() << QByteArray() << QString();
    // The ledger's own files, in the data folder the command reads, are never a target.
    QTest::newRow("the ledger")
        << QStringList{"--export-winners", "raffle.db"} << 1 << QByteArray() << QByteArray()
        << u"不能导出到中奖记录文件本身: raffle.db"_s;
    QTest::newRow("the ledger in the folder named dot")
        << QStringList{"--export-winners", "./raffle.db", "--all-events"} << 1 << QByteArray() << QByteArray()
        << u"不能导出到中奖记录文件本身: raffle.db"_s;
    QTest::newRow("the write-ahead log, not there while no kiosk runs")
        << QStringList{"--export-winners", "raffle.db-wal"} << 1 << QByteArray() << QByteArray()
        << u"不能导出到中奖记录文件本身: raffle.db-wal"_s;
    QTest::newRow("the ledger named from another folder")
        << QStringList{"--data-dir", ".", "--export-winners", "sub/../raffle.db"} << 1 << QByteArray() << QByteArray()
        << u"不能导出到中奖记录文件本身: raffle.db"_s;
    // clang-format on
}

void TestExportCommand::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, says);

    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("sub")));
    const QString ledger = m_folder.filePath(QStringLiteral("raffle.db"));
    const QByteArray ledgerBytes = fileBytes(ledger);
    QProcess raffle;
    raffle.setWorkingDirectory(m_folder.path());
    raffle.setProcessEnvironment(windowless());
    raffle.start(m_folder.filePath(QStringLiteral("raffle")), arguments);
    QVERIFY(raffle.waitForFinished(30000));
    const QByteArray out = raffle.readAllStandardOutput();
    const QByteArray err = raffle.readAllStandardError();
    QCOMPARE(raffle.exitStatus(), QProcess::NormalExit);
    QVERIFY2(raffle.exitCode() == status, (out + err).constData());
    // Success says so on standard output; a failure says why on standard error.
    QVERIFY(status == 0 ? !out.isEmpty() && err.isEmpty() : out.isEmpty() && !err.isEmpty());
    if (!says.isEmpty())
        QVERIFY2(QString::fromUtf8(out + err).contains(says), (out + err).constData());
    // An export only reads the ledger: its file and the folder stay as they were.
    QCOMPARE(fileBytes(ledger), ledgerBytes);
    QVERIFY(!QFileInfo::exists(ledger + u"-wal"_s));
    if (!file.isEmpty()) {
        QFile written(m_folder.filePath(QString::fromUtf8(file)));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        if (!contents.isEmpty())
            QCOMPARE(bytes, contents);
        else
            QVERIFY(bytes.startsWith("PK")); // a workbook is a zip archive
    }
}

// The PostgreSQL client library and the workbook library are loaded only when used. A PC
// without one (here: a file of that name that is no library, found first) exports nothing,
// says why, and leaves the earlier file as it was.
void TestExportCommand::tellsOfAMissingLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("ledger"); // RAFFLE_LEDGER, or empty: the kiosk's own file
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("reasons");

    QTest::newRow("the client library, for a shared ledger")
        << "libpq.so.5"
        << "host=/nowhere dbname=raffle"
        << "winners.csv"
        << QStringList{u"无法连接中奖记录服务器"_s, u"PostgreSQL client library not available"_s, u"libpq.so.5"_s};
    QTest::newRow("the workbook library, for a workbook")
        << "libxlsxwriter.so.4" << QString() << "winners.xlsx"
        << QStringList{u"导出失败"_s, u"workbook library not available"_s, u"libxlsxwriter.so.4"_s};
}

void TestExportCommand::tellsOfAMissingLibrary()
{
    QFETCH(QString, library);
    QFETCH(QString, ledger);
    QFETCH(QString, file);
    QFETCH(QStringList, reasons);

    const QString libraries = m_folder.filePath(QStringLiteral("lib"));
    QVERIFY(QDir().mkpath(libraries));
    QFile fake(libraries + u'/' + library);
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("no library");
    fake.close();
    QFile earlier(m_folder.filePath(file));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    QProcessEnvironment environment = windowless();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    if (!ledger.isEmpty())
        environment.insert(QStringLiteral("RAFFLE_LEDGER"), ledger);
    QProcess raffle;
    raffle.setWorkingDirectory(m_folder.path());
    raffle.setProcessEnvironment(environment);
    raffle.start(m_folder.filePath(QStringLiteral("raffle")), {QStringLiteral("--export-winners"), file});
    QVERIFY(raffle.waitForFinished(30000));
    const QString err = QString::fromUtf8(raffle.readAllStandardError());
    QCOMPARE(raffle.exitStatus(), QProcess::NormalExit);
    QVERIFY2(raffle.exitCode() == 1, qPrintable(err));
    for (const QString &reason : reasons)
        QVERIFY2(err.contains(reason), qPrintable(err));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
}

QTEST_GUILESS_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
