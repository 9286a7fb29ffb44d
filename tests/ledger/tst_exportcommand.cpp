// raffle --export-winners, as a script or an operator at a terminal runs it: the real
// executable copied into a folder beside a ledger, no window and no display.
#include "ledgerfixtures.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "entries.h"
#include "ledger/ledger.h"
#include "support/files.h"
#include "support/virtualclock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include <optional>

using namespace raffle;
using namespace raffle::testing;
using namespace Qt::StringLiterals;

namespace {

// What the program says: UTF-8 here; on Windows, written to a pipe or a file, GBK with CR LF,
// the texts' own bytes (a console gets them as wide characters).
QString said(const QByteArray &bytes)
{
#ifdef _WIN32
    return gbk::decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#else
    return QString::fromUtf8(bytes);
#endif
}

} // namespace

class TestExportCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void answers_data();
    void answers();
    void tellsOfAMissingLibrary_data();
    void tellsOfAMissingLibrary();
    void refusesALedgerItCannotRead_data();
    void refusesALedgerItCannotRead();

private:
    QProcessEnvironment windowless() const;
    QString program() const;

    std::optional<QTemporaryDir> m_folder;
};

void TestExportCommand::init()
{
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    QVERIFY(QFile::copy(QStringLiteral(RAFFLE_EXECUTABLE), program()));
#ifdef _WIN32
    // The DLLs it imports and loads late, beside it: the only place the late ones are
    // looked for, and where a program's own are found first.
    const QDir deployed = QFileInfo(QStringLiteral(RAFFLE_EXECUTABLE)).dir();
    for (const QString &library : deployed.entryList({QStringLiteral("*.dll")}, QDir::Files)) {
        std::error_code error;
        const std::filesystem::path beside = pathFromQt(m_folder->filePath(library));
        std::filesystem::create_hard_link(pathFromQt(deployed.filePath(library)), beside, error);
        if (error)
            QVERIFY(QFile::copy(deployed.filePath(library), m_folder->filePath(library)));
    }
#endif
    // Two events: an award and a no-prize landing, then a new event with one award.
    VirtualClock clock;
    const auto ledger =
        openSqliteLedger(pathFromQt(m_folder->filePath(QStringLiteral("raffle.db"))), "机台一"_gbk, clock);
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

// The program's copy in the folder of the test, which is its data folder as a portable copy's.
QString TestExportCommand::program() const
{
#ifdef _WIN32
    return m_folder->filePath(QStringLiteral("raffle.exe"));
#else
    return m_folder->filePath(QStringLiteral("raffle"));
#endif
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

    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("sub")));
    const QString ledger = m_folder->filePath(QStringLiteral("raffle.db"));
    const QByteArray ledgerBytes = fileBytes(ledger);
    QProcess raffle;
    raffle.setWorkingDirectory(m_folder->path());
    raffle.setProcessEnvironment(windowless());
    raffle.start(program(), arguments);
    QVERIFY(raffle.waitForFinished(30000));
    const QByteArray out = raffle.readAllStandardOutput();
    const QByteArray err = raffle.readAllStandardError();
    QCOMPARE(raffle.exitStatus(), QProcess::NormalExit);
    QVERIFY2(raffle.exitCode() == status, (out + err).constData());
    // Success says so on standard output; a failure says why on standard error.
    QVERIFY(status == 0 ? !out.isEmpty() && err.isEmpty() : out.isEmpty() && !err.isEmpty());
    if (!says.isEmpty())
        QVERIFY2(said(out + err).contains(says), (out + err).constData());
    // An export only reads the ledger: its file and the folder stay as they were.
    QCOMPARE(fileBytes(ledger), ledgerBytes);
    QVERIFY(!QFileInfo::exists(ledger + u"-wal"_s));
    if (!file.isEmpty()) {
        QFile written(m_folder->filePath(QString::fromUtf8(file)));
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

#ifdef _WIN32
    const QString client = u"libpq.dll"_s, workbooks = u"libxlsxwriter.dll"_s;
#else
    const QString client = u"libpq.so.5"_s, workbooks = u"libxlsxwriter.so.4"_s;
#endif
    QTest::newRow("the client library, for a shared ledger")
        << client << "host=/nowhere dbname=raffle"
        << "winners.csv"
        << QStringList{u"无法连接中奖记录服务器"_s, u"PostgreSQL client library not available"_s, client};
    QTest::newRow("the workbook library, for a workbook")
        << workbooks << QString() << "winners.xlsx"
        << QStringList{u"导出失败"_s, u"workbook library not available"_s, workbooks};
}

void TestExportCommand::tellsOfAMissingLibrary()
{
    QFETCH(QString, library);
    QFETCH(QString, ledger);
    QFETCH(QString, file);
    QFETCH(QStringList, reasons);

#ifdef _WIN32
    // A late library is looked for beside the program only.
    const QString libraries = m_folder->path();
    QVERIFY(QFile::remove(libraries + u'/' + library));
#else
    const QString libraries = m_folder->filePath(QStringLiteral("lib"));
    QVERIFY(QDir().mkpath(libraries));
#endif
    QFile fake(libraries + u'/' + library);
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("no library");
    fake.close();
    QFile earlier(m_folder->filePath(file));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    QProcessEnvironment environment = windowless();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    if (!ledger.isEmpty())
        environment.insert(QStringLiteral("RAFFLE_LEDGER"), ledger);
    QProcess raffle;
    raffle.setWorkingDirectory(m_folder->path());
    raffle.setProcessEnvironment(environment);
    raffle.start(program(), {QStringLiteral("--export-winners"), file});
    QVERIFY(raffle.waitForFinished(30000));
    const QString err = said(raffle.readAllStandardError());
    QCOMPARE(raffle.exitStatus(), QProcess::NormalExit);
    QVERIFY2(raffle.exitCode() == 1, qPrintable(err));
    for (const QString &reason : reasons)
        QVERIFY2(err.contains(reason), qPrintable(err));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
}

namespace {

// What can be at the ledger's name instead of the ledger that init() wrote; an Entry for
// NoFile.
enum class AtName { Nothing, Unreadable, NewerVersion, NoFile };

} // namespace

Q_DECLARE_METATYPE(AtName)
Q_DECLARE_METATYPE(std::optional<Entry>)

// A ledger the export cannot read gives it no list: it says why, ends with status 1 and
// leaves the earlier file and whatever is at the ledger's name as they were; the kiosk moves
// what is no ledger aside at its next start. With no ledger at all there is nothing to read:
// the list is empty. The command runs with a deadline, since a FIFO read waits for good.
void TestExportCommand::refusesALedgerItCannotRead_data()
{
    QTest::addColumn<AtName>("atName");
    QTest::addColumn<std::optional<Entry>>("entry");
    QTest::addColumn<QString>("reason"); // empty: the export succeeds

    const std::optional<Entry> none;
    QTest::newRow("a ledger the user may not read") << AtName::Unreadable << none << u"没有读取权限"_s;
    QTest::newRow("a ledger of a newer version") << AtName::NewerVersion << none << u"记录文件来自较新的版本"_s;
    QTest::newRow("a FIFO") << AtName::NoFile << std::optional(Entry::Fifo) << u"不是记录文件"_s;
    QTest::newRow("a folder") << AtName::NoFile << std::optional(Entry::Folder) << u"不是记录文件"_s;
    QTest::newRow("a link to nothing") << AtName::NoFile << std::optional(Entry::LinkToNothing) << u"找不到记录文件"_s;
    QTest::newRow("links in a circle") << AtName::NoFile << std::optional(Entry::LinkLoop) << u"链接循环"_s;
    QTest::newRow("no ledger at all lists no winner") << AtName::Nothing << none << QString();
}

void TestExportCommand::refusesALedgerItCannotRead()
{
    QFETCH(AtName, atName);
    QFETCH(std::optional<Entry>, entry);
    QFETCH(QString, reason);

    const QString ledger = m_folder->filePath(QStringLiteral("raffle.db"));
    QProcess raffle;
    switch (atName) {
    case AtName::Unreadable:
#ifdef _WIN32
        QSKIP("a file its user may not read needs an access list, which Wine does not keep");
#else
        QVERIFY(QFile::setPermissions(ledger, {}));
        // Permissions do not stop root: the command then runs as the user nobody, who may
        // write the folder.
        if (::geteuid() == 0) {
            QVERIFY(QFile::setPermissions(m_folder->path(), QFileDevice::Permissions(0x7777)));
            raffle.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(125);
            });
        }
#endif
        break;
    case AtName::NewerVersion:
        QCOMPARE(sqliteShell(ledger, QStringLiteral("PRAGMA user_version = 99")), QString());
        break;
    case AtName::NoFile:
        QVERIFY(QFile::remove(ledger));
        if (const QString error = make(*entry, ledger); !error.isEmpty())
            QSKIP(qPrintable(error));
        break;
    case AtName::Nothing:
        QVERIFY(QFile::remove(ledger));
        break;
    }
    const QString file = m_folder->filePath(QStringLiteral("winners.csv"));
    QVERIFY(writeFile(file, "the earlier export"));
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6666)));
    const QMap<QString, qulonglong> before = folderEntries(m_folder->path());

    raffle.setWorkingDirectory(m_folder->path());
    raffle.setProcessEnvironment(windowless());
    raffle.start(program(), {QStringLiteral("--export-winners"), file});
    if (!raffle.waitForFinished(20000)) {
        raffle.kill();
        raffle.waitForFinished();
        QFAIL("the export waited on what is at the ledger's name");
    }
    const QString err = said(raffle.readAllStandardError());
    const QString out = said(raffle.readAllStandardOutput());
    QCOMPARE(raffle.exitStatus(), QProcess::NormalExit);
    if (reason.isEmpty()) {
        QVERIFY2(raffle.exitCode() == 0, qPrintable(err));
        QCOMPARE(out.trimmed(), u"已导出 0 条中奖记录到 winners.csv"_s);
        QCOMPARE(fileBytes(file), QByteArray("\xEF\xBB\xBF"
                                             "时间,机台,奖项,奖品,卡号,照片\r\n"));
        QVERIFY(!QFileInfo::exists(ledger)); // nor made by the export
        return;
    }
    QVERIFY2(raffle.exitCode() == 1, qPrintable(out + err));
    QCOMPARE(err.trimmed(), u"导出失败: "_s + reason);
    QCOMPARE(fileBytes(file), QByteArray("the earlier export"));
    QCOMPARE(folderEntries(m_folder->path()), before);
}

QTEST_GUILESS_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
