// The winners' export from a real ledger: the workbook read back with openpyxl (both
// sheets, the Chinese texts, the frozen header, columns wide enough for CJK text), the CSV
// byte for byte and as a CSV reader sees it, no cell a spreadsheet would run as a formula,
// an export that fails leaving the earlier file as it was, and the ledger's own files
// refused by any name.
#include "ledger/export.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "entries.h"
#include "ledger/ledger.h"
#include "ledgerfixtures.h"
#include "mounts.h"
#include "support/files.h"
#include "support/virtualclock.h"
#include "workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <filesystem>

using namespace raffle;
using namespace raffle::testing;

namespace {

// Three awards, one of them photographed, and a no-prize landing that is no winner.
// Gives the file or folder at `path` the modification time of an hour ago.
bool touchedAnHourAgo(const QString &path)
{
#ifdef _WIN32
    // A folder's times are set through a handle of its own, which only backup semantics
    // open (the C library's utime opens files only).
    const HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                        FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 3600ULL * 10'000'000ULL; // in 100 ns
    const FILETIME anHourAgo{time.LowPart, time.HighPart};
    const bool set = ::SetFileTime(handle, nullptr, &anHourAgo, &anHourAgo);
    ::CloseHandle(handle);
    return set;
#else
    const timespec anHourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
#endif
}

void recordEvent(Ledger &ledger)
{
    ledger.recordApply(at(16, 0), sampleSettings());
    ledger.recordLanding(landing(at(16, 1), 1, "0012345"));
    ledger.recordLanding(landing(at(16, 2), 3));
    ledger.recordPhoto(at(16, 3), "照片 1.jpg"_gbk);
    ledger.recordLanding(landing(at(16, 4), 0));
    ledger.recordLanding(landing(at(16, 5), 2, "8801"));
}

// The exact bytes for recordEvent: the UTF-8 mark, CRLF after every line, and quotes doubled
// inside a quoted field. The no-prize landing at 16:04 has no line. A change to recordEvent needs
// the same change here and in the workbook's expected rows.
const QByteArray eventCsv = "\xEF\xBB\xBF"
                            "时间,机台,奖项,奖品,卡号,照片\r\n"
                            "2026-12-16T16:01:00+01:00,机台一,1,电饭煲,0012345,\r\n"
                            "2026-12-16T16:02:00+01:00,机台一,3,\"纪念品 \"\"大号\"\", 红色\",,照片 1.jpg\r\n"
                            "2026-12-16T16:05:00+01:00,机台一,2,保温杯,8801,\r\n";

// Lets one expected sheet row mix types: a number stays a number, a card stays text, and a default
// QJsonValue is null, which stands for an empty cell.
QJsonArray row(std::initializer_list<QJsonValue> cells)
{
    return QJsonArray(cells);
}

// Counts a UTF-16 unit from U+2E80 up as two and a lower one as one, so 机台一 is 6 and a time such
// as 2026-12-16T16:01:00+01:00 is 25. A character stored as a surrogate pair would count as four.
int displayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

enum class Failure { ReadOnlyFolder, FullDisk };

// How a target names the ledger's files: by a path, or as a link made for the test.
enum class Link { None, Symbolic, Hard };

// The winners' columns that hold texts from outside the kiosk's own code.
enum Column { KioskColumn = 1, PrizeColumn = 3, CardColumn = 4, PhotoColumn = 5 };

} // namespace

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Link)

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void init();

    void workbookHoldsTheWinnersAndTheStock();
    void csvIsUtf8WithAMarkCrLfAndQuotes_data();
    void csvIsUtf8WithAMarkCrLfAndQuotes();
    void everyEventAddsTheEventColumn();
    void failedExportLeavesTheEarlierFile_data();
    void failedExportLeavesTheEarlierFile();
    void formulasStayText_data();
    void formulasStayText();
    void foreignTextsReachTheFile_data();
    void foreignTextsReachTheFile();
    void neverWritesOverTheLedger_data();
    void neverWritesOverTheLedger();
    void removesWhatKilledExportsLeft();
    void cleanup();

private:
    std::filesystem::path ledgerFile() const { return pathFromQt(m_dir->filePath(QStringLiteral("raffle.db"))); }
    std::unique_ptr<Ledger> open() { return openSqliteLedger(ledgerFile(), "机台一"_gbk, m_clock); }

    std::optional<QTemporaryDir> m_dir;
    VirtualClock m_clock;
};

void TestExport::init()
{
    // Qt Test calls init before each test function and each data row. Replacing the directory
    // deletes the previous one with its raffle.db, so a row starts with an empty ledger.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestExport::cleanup()
{
    QDir::setCurrent(QDir::tempPath()); // a test may have entered its folder
}

void TestExport::workbookHoldsTheWinnersAndTheStock()
{
    std::unique_ptr<Ledger> ledger = open();
    recordEvent(*ledger);
    const QString file = m_dir->filePath(QStringLiteral("中奖名单.xlsx"));
    const ExportResult result = exportWinners(*ledger, pathFromQt(file), false, ledgerFile());
    QCOMPARE(text(result.message), QStringLiteral("已导出 3 条中奖记录到 中奖名单.xlsx"));
    QVERIFY(result.ok);

    if (const QString why = fileReaderMissing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QJsonObject book = readWorkbook(file);
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    QCOMPARE(book.value(QStringLiteral("sheets")).toArray(), (QJsonArray{"中奖名单", "奖品库存"}));

    const QJsonObject winners = book.value(QStringLiteral("中奖名单")).toObject();
    const QJsonArray expectedWinners{
        row({"时间", "机台", "奖项", "奖品", "卡号", "照片"}),
        row({"2026-12-16T16:01:00+01:00", "机台一", 1, "电饭煲", "0012345", QJsonValue()}),
        row({"2026-12-16T16:02:00+01:00", "机台一", 3, "纪念品 \"大号\", 红色", QJsonValue(), "照片 1.jpg"}),
        row({"2026-12-16T16:05:00+01:00", "机台一", 2, "保温杯", "8801", QJsonValue()})};
    QCOMPARE(winners.value(QStringLiteral("rows")).toArray(), expectedWinners);
    QCOMPARE(winners.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));

    // Every column shows its widest cell whole, a CJK character taking two units, and is not
    // much wider than that.
    const QJsonObject widths = winners.value(QStringLiteral("widths")).toObject();
    for (int column = 0; column < 6; ++column) {
        int widest = 0;
        for (const QJsonValue &line : expectedWinners)
            widest = std::max(widest, displayWidth(line.toArray().at(column).toVariant().toString()));
        const double width = widths.value(QString(QChar('A' + column))).toDouble();
        QVERIFY2(width >= widest && width <= widest + 4,
                 qPrintable(QStringLiteral("column %1: width %2 for %3 units").arg(column).arg(width).arg(widest)));
    }

    const QJsonObject stock = book.value(QStringLiteral("奖品库存")).toObject();
    QCOMPARE(stock.value(QStringLiteral("rows")).toArray(),
             (QJsonArray{row({"奖项", "奖品", "投放", "已中奖", "剩余"}), row({1, "电饭煲", 3, 1, 2}),
                         row({2, "保温杯", 10, 1, 9}), row({3, "纪念品 \"大号\", 红色", 100, 1, 99}),
                         row({4, "钥匙扣", 50, 0, 50})}));
}

void TestExport::csvIsUtf8WithAMarkCrLfAndQuotes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("lower case") << QStringLiteral("winners.csv");
    QTest::newRow("upper case") << QStringLiteral("WINNERS.CSV");
    QTest::newRow("mixed case") << QStringLiteral("中奖名单.Csv");
}

void TestExport::csvIsUtf8WithAMarkCrLfAndQuotes()
{
    QFETCH(QString, name);
    std::unique_ptr<Ledger> ledger = open();
    recordEvent(*ledger);
    const QString file = m_dir->filePath(name);
    const ExportResult result = exportWinners(*ledger, pathFromQt(file), false, ledgerFile());
    QVERIFY(result.ok);
    QCOMPARE(fileBytes(file), eventCsv);
}

void TestExport::everyEventAddsTheEventColumn()
{
    std::unique_ptr<Ledger> ledger = open();
    recordEvent(*ledger);
    ledger->startNewEvent(at(18, 0), sampleSettings());
    ledger->recordLanding(landing(at(18, 1), 4));
    const QString file = m_dir->filePath(QStringLiteral("all.csv"));

    QVERIFY(exportWinners(*ledger, pathFromQt(file), false, ledgerFile()).ok);
    QCOMPARE(fileBytes(file), QByteArray("\xEF\xBB\xBF"
                                         "时间,机台,奖项,奖品,卡号,照片\r\n"
                                         "2026-12-16T18:01:00+01:00,机台一,4,钥匙扣,,\r\n"));

    const ExportResult result = exportWinners(*ledger, pathFromQt(file), true, ledgerFile());
    QCOMPARE(text(result.message), QStringLiteral("已导出 4 条中奖记录到 all.csv"));
    QCOMPARE(fileBytes(file), QByteArray("\xEF\xBB\xBF"
                                         "时间,机台,奖项,奖品,卡号,照片,活动\r\n"
                                         "2026-12-16T16:01:00+01:00,机台一,1,电饭煲,0012345,,1\r\n"
                                         "2026-12-16T16:02:00+01:00,机台一,3,\"纪念品 \"\"大号\"\", 红色\",,"
                                         "照片 1.jpg,1\r\n"
                                         "2026-12-16T16:05:00+01:00,机台一,2,保温杯,8801,,1\r\n"
                                         "2026-12-16T18:01:00+01:00,机台一,4,钥匙扣,,,2\r\n"));
}

void TestExport::failedExportLeavesTheEarlierFile_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    const QString readOnly = QStringLiteral("导出失败: 没有写入权限");
    const QString full = QStringLiteral("导出失败: 磁盘已满");
    QTest::newRow("workbook, read-only folder") << Failure::ReadOnlyFolder << QStringLiteral("w.xlsx") << readOnly;
    QTest::newRow("CSV, read-only folder") << Failure::ReadOnlyFolder << QStringLiteral("w.csv") << readOnly;
    QTest::newRow("workbook, full disk") << Failure::FullDisk << QStringLiteral("w.xlsx") << full;
    QTest::newRow("CSV, full disk") << Failure::FullDisk << QStringLiteral("w.csv") << full;
}

void TestExport::failedExportLeavesTheEarlierFile()
{
    QFETCH(Failure, failure);
    QFETCH(QString, name);
    QFETCH(QString, message);

    std::unique_ptr<Ledger> ledger = open();
    recordEvent(*ledger);
    // Enough winners that neither file fits in what the full disk has left.
    for (int i = 0; i < 200; ++i)
        ledger->recordLanding(landing(at(17, i / 60, i % 60), 3));

    if (const QString reason = enterOwnMountNamespace(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString folder = m_dir->filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    std::optional<Mount> mount;
    if (failure == Failure::FullDisk) {
        mount.emplace(Mount::tmpfs(folder, 8192)); // two pages: the earlier file takes one
        if (!mount->error().isEmpty())
            QSKIP(qPrintable(mount->error()));
    }
    const QString file = folder + QLatin1Char('/') + name;
    QVERIFY(writeFile(file, "the earlier export"));
    if (failure == Failure::ReadOnlyFolder) {
        mount.emplace(Mount::readOnly(folder));
        if (!mount->error().isEmpty())
            QSKIP(qPrintable(mount->error()));
    }

    const ExportResult result = exportWinners(*ledger, pathFromQt(file), false, ledgerFile());
    QCOMPARE(text(result.message), message);
    QVERIFY(!result.ok);
    QCOMPARE(fileBytes(file), QByteArray("the earlier export"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// A text that a spreadsheet would run as a formula reaches the CSV file after an
// apostrophe, quoted, in whichever text column it comes; the workbook keeps it as it is,
// as text. Numbers and texts that merely hold such a sign are written as before.
void TestExport::formulasStayText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("field"); // the CSV field as written
    QTest::addColumn<bool>("guarded");     // a CSV reader reads an apostrophe before the value

    // clang-format off
    QTest::newRow("a prize that is a link") << int(PrizeColumn) << QStringLiteral("=HYPERLINK(\"http://x\",\"y\")")
        << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"") << true;
    QTest::newRow("a card that calls a function") << int(CardColumn) << QStringLiteral("@SUM(1,2)")
        << QByteArray("\"'@SUM(1,2)\"") << true;
    QTest::newRow("a card that is a sum") << int(CardColumn) << QStringLiteral("-3+4") << QByteArray("\"'-3+4\"") << true;
    QTest::newRow("a card with a plus sign") << int(CardColumn) << QStringLiteral("+8801") << QByteArray("\"'+8801\"")
        << true;
    QTest::newRow("a prize after a tab") << int(PrizeColumn) << QStringLiteral("\t纪念品")
        << QByteArray("\"'\t纪念品\"") << true;
    QTest::newRow("a prize after a carriage return") << int(PrizeColumn) << QStringLiteral("\r钥匙扣")
        << QByteArray("\"'\r钥匙扣\"") << true;
    QTest::newRow("a kiosk that is a formula") << int(KioskColumn) << QStringLiteral("=1+1") << QByteArray("\"'=1+1\"")
        << true;
    QTest::newRow("a photo that is a formula") << int(PhotoColumn) << QStringLiteral("=照片.jpg")
        << QByteArray("\"'=照片.jpg\"") << true;
    QTest::newRow("a prize with signs inside") << int(PrizeColumn) << QStringLiteral("A-3=B@C") << QByteArray("A-3=B@C")
        << false;
    QTest::newRow("a card of digits") << int(CardColumn) << QStringLiteral("0012345") << QByteArray("0012345") << false;
    // clang-format on
}

void TestExport::formulasStayText()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QByteArray, field);
    QFETCH(bool, guarded);

    // One award in the event, `value` in the column under test, plain texts elsewhere.
    QStringList cells{QStringLiteral("2026-12-16T16:01:00+01:00"),
                      QStringLiteral("机台一"),
                      QStringLiteral("1"),
                      QStringLiteral("电饭煲"),
                      QStringLiteral("8801"),
                      QStringLiteral("照片.jpg")};
    cells[column] = value;
    const auto gbkCell = [&cells](int index) { return gbk::encodeOrEmpty(cells[index]); };
    std::unique_ptr<Ledger> ledger = openSqliteLedger(ledgerFile(), gbkCell(KioskColumn), m_clock);
    LedgerSettings settings = sampleSettings();
    settings.prizes[0].name = gbkCell(PrizeColumn);
    ledger->recordApply(at(16, 0), settings);
    ledger->recordLanding(landing(at(16, 1), 1, gbkCell(CardColumn)));
    ledger->recordPhoto(at(16, 2), gbkCell(PhotoColumn));

    const QString csv = m_dir->filePath(QStringLiteral("w.csv"));
    QVERIFY(exportWinners(*ledger, pathFromQt(csv), false, ledgerFile()).ok);
    QList<QByteArray> written;
    for (const QString &cell : cells)
        written.append(cell.toUtf8());
    written[column] = field;
    QCOMPARE(fileBytes(csv), "\xEF\xBB\xBF"
                             "时间,机台,奖项,奖品,卡号,照片\r\n" +
                                 written.join(',') + "\r\n");
    QStringList read = cells;
    if (guarded)
        read[column] = u'\'' + value;
    if (const QString why = fileReaderMissing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QJsonArray records = readCsv(csv);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).toArray().toVariantList(), QVariant(read).toList());

    const QString workbook = m_dir->filePath(QStringLiteral("w.xlsx"));
    QVERIFY(exportWinners(*ledger, pathFromQt(workbook), false, ledgerFile()).ok);
    const QJsonObject book = readWorkbook(workbook);
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    const QJsonObject winners = book.value(QStringLiteral("中奖名单")).toObject();
    QCOMPARE(winners.value(QStringLiteral("rows")).toArray().at(1).toArray().at(column).toString(), value);
    QCOMPARE(winners.value(QStringLiteral("types")).toArray().at(1).toArray().at(column).toString(),
             QStringLiteral("s"));
}

// A text another program wrote into the ledger goes to the file as the ledger holds it, a
// character GBK cannot spell included; bytes that are not UTF-8 read as the kiosk reads
// them, without what GBK cannot take.
void TestExport::foreignTextsReachTheFile_data()
{
    QTest::addColumn<QString>("stored");  // SQL for the prize the ledger holds
    QTest::addColumn<QString>("written"); // the prize in the files

    QTest::newRow("a character GBK cannot spell") << QStringLiteral("'电饭煲 😀'") << QStringLiteral("电饭煲 😀");
    QTest::newRow("bytes that are not UTF-8") << QStringLiteral("CAST(X'E794B5FF' AS TEXT)") << QStringLiteral("电");
}

void TestExport::foreignTextsReachTheFile()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    {
        std::unique_ptr<Ledger> ledger = open();
        ledger->recordApply(at(16, 0), sampleSettings());
        ledger->recordLanding(landing(at(16, 1), 1, "8801"));
    }
    QCOMPARE(sqliteShell(m_dir->filePath(QStringLiteral("raffle.db")),
                         QStringLiteral("UPDATE landings SET prize = %1").arg(stored)),
             QString());
    std::unique_ptr<Ledger> ledger = open();

    const QString csv = m_dir->filePath(QStringLiteral("w.csv"));
    QVERIFY(exportWinners(*ledger, pathFromQt(csv), false, ledgerFile()).ok);
    QCOMPARE(fileBytes(csv), "\xEF\xBB\xBF"
                             "时间,机台,奖项,奖品,卡号,照片\r\n"
                             "2026-12-16T16:01:00+01:00,机台一,1," +
                                 written.toUtf8() + ",8801,\r\n");

    if (const QString why = fileReaderMissing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString workbook = m_dir->filePath(QStringLiteral("w.xlsx"));
    QVERIFY(exportWinners(*ledger, pathFromQt(workbook), false, ledgerFile()).ok);
    const QJsonObject book = readWorkbook(workbook);
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    const QJsonObject winners = book.value(QStringLiteral("中奖名单")).toObject();
    QCOMPARE(winners.value(QStringLiteral("rows")).toArray().at(1).toArray().at(PrizeColumn).toString(), written);
}

// A target that is the ledger or one of SQLite's files beside it, by whatever name, is
// refused: a workbook in the ledger's place would be moved aside at the next start, the
// event's stock and winners with it, and one in the log's or journal's place would be
// taken for the ledger's. The folder is left as it was. Names that only look alike are
// written as any other.
void TestExport::neverWritesOverTheLedger_data()
{
    QTest::addColumn<QString>("target"); // "{dir}" the ledger's folder, which is also the working one
    QTest::addColumn<Link>("link");      // the target made as a link to `linkTo` first
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<bool>("refused");

    const QString none;
    // clang-format off
    QTest::newRow("the ledger by its full name") << "{dir}/raffle.db" << Link::None << none << true;
    QTest::newRow("the ledger by a relative name") << "raffle.db" << Link::None << none << true;
    QTest::newRow("the ledger in the folder named dot") << "./raffle.db" << Link::None << none << true;
    QTest::newRow("the ledger through a detour") << "{dir}/sub/../raffle.db" << Link::None << none << true;
    QTest::newRow("the ledger through a link to its folder") << "{dir}/alias/raffle.db" << Link::None << none << true;
    QTest::newRow("the write-ahead log") << "{dir}/raffle.db-wal" << Link::None << none << true;
    QTest::newRow("the log's shared-memory index") << "raffle.db-shm" << Link::None << none << true;
    QTest::newRow("a rollback journal not made yet") << "{dir}/raffle.db-journal" << Link::None << none << true;
    QTest::newRow("a journal not made yet, through a link to the folder")
        << "{dir}/alias/raffle.db-journal" << Link::None << none << true;
    QTest::newRow("a symbolic link to the ledger") << "{dir}/w.xlsx" << Link::Symbolic << "raffle.db" << true;
    QTest::newRow("a dangling link to a journal not made yet")
        << "{dir}/w.csv" << Link::Symbolic << "raffle.db-journal" << true;
    QTest::newRow("a hard link to the ledger") << "{dir}/w.xlsx" << Link::Hard << "raffle.db" << true;
    QTest::newRow("a workbook named after the ledger") << "{dir}/raffle.db.xlsx" << Link::None << none << false;
    QTest::newRow("the ledger's name in another folder") << "{dir}/sub/raffle.db" << Link::None << none << false;
    // clang-format on
}

void TestExport::neverWritesOverTheLedger()
{
    QFETCH(QString, target);
    QFETCH(Link, link);
    QFETCH(QString, linkTo);
    QFETCH(bool, refused);

    std::unique_ptr<Ledger> ledger = open();
    recordEvent(*ledger);
    const QString folder = m_dir->path();
    QVERIFY(QDir(folder).mkdir(QStringLiteral("sub")));
#ifdef _WIN32
    // QFile::link makes a shell shortcut there, a file of its own.
    if (link == Link::Symbolic || target.contains(QStringLiteral("/alias/")))
        QSKIP("a symbolic link needs a privilege an ordinary Windows user lacks");
#else
    QVERIFY(QFile::link(folder, m_dir->filePath(QStringLiteral("alias"))));
#endif
    target.replace(QStringLiteral("{dir}"), folder);
    std::error_code error;
    if (link == Link::Symbolic)
        std::filesystem::create_symlink(pathFromQt(linkTo), pathFromQt(target), error);
    else if (link == Link::Hard)
        std::filesystem::create_hard_link(pathFromQt(m_dir->filePath(linkTo)), pathFromQt(target), error);
    QVERIFY2(!error, error.message().c_str());
    QVERIFY(QDir::setCurrent(folder));
    const QMap<QString, qulonglong> before = folderEntries(folder);

    const ExportResult result = exportWinners(*ledger, pathFromQt(target), false, ledgerFile());
    if (!refused) {
        QVERIFY2(result.ok, qPrintable(text(result.message)));
        QVERIFY(QFileInfo::exists(target));
        return;
    }
    QVERIFY(!result.ok);
    QCOMPARE(text(result.message), QStringLiteral("不能导出到中奖记录文件本身: ") + QFileInfo(target).fileName());
    QCOMPARE(folderEntries(folder), before);
    // And the ledger opens again on the event as it was.
    ledger.reset();
    QCOMPARE(open()->winners(false).size(), std::size_t(3));
}

// An export killed while it writes leaves its hidden part file behind. The next export into
// the folder removes those that nothing has touched for a while, and nothing else: not a
// part file another export may be writing now, nor names that only look like the export's,
// nor a folder of such a name.
void TestExport::removesWhatKilledExportsLeft()
{
    std::unique_ptr<Ledger> ledger = open();
    recordEvent(*ledger);
    const QString folder = m_dir->filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    const QStringList stale{".winners.csv.part-4711", ".中奖名单.xlsx.part-16777215"};
    const QStringList kept{".winners.csv.part-815",      ".winners.csv.part-12ab", "winners.csv.part-12",
                           ".winners.csv.part-16777216", ".winners.csv.part-007",  ".report.partial-3"};
    for (const QString &name : stale + kept)
        QVERIFY(writeFile(folder + u'/' + name, "part"));
    QVERIFY(QDir(folder).mkdir(QStringLiteral(".old.xlsx.part-5")));
    // All but the first kept one, which an export is writing now, untouched for an hour.
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name != kept.first())
            QVERIFY2(touchedAnHourAgo(folder + u'/' + name), qPrintable(name));
    }

    QVERIFY(exportWinners(*ledger, pathFromQt(folder + QStringLiteral("/all.csv")), false, ledgerFile()).ok);
    QStringList left = kept + QStringList{".old.xlsx.part-5", "all.csv"};
    left.sort();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), left);
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
