// The event ledger on this machine's disk. Goals: an award's transaction (row, stock and
// winner count, synced to the disk) at most 5 ms at the 99th percentile over 1,000 awards;
// opening an existing ledger at most 5 ms; 100,000 winners exported to a workbook in at most
// 2 s.
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/export.h"
#include "ledger/ledger.h"
#include "support/virtualclock.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace raffle;

namespace {

constexpr int awardsMeasured = 1000;

QDateTime at(qint64 second)
{
    return QDateTime(QDate(2026, 12, 16), QTime(9, 0), QTimeZone(3600)).addSecs(second);
}

LedgerSettings settings(int pictureBytes)
{
    LedgerSettings settings;
    const char *names[] = {"电饭煲", "保温杯", "雨伞", "钥匙扣"};
    for (std::size_t i = 0; i < 4; ++i) {
        Prize &prize = settings.prizes[i];
        prize.name = gbk::encodeOrEmpty(QString::fromUtf8(names[i]));
        prize.stock = 1'000'000;
        prize.quantity = std::to_string(prize.stock);
        prize.picture = QByteArray(pictureBytes, static_cast<char>('a' + i));
    }
    settings.slogan = "新年快乐"_gbk;
    return settings;
}

LandingRequest award(qint64 second, int slot)
{
    LandingRequest landing;
    landing.time = at(second);
    landing.touchedSlots = {slot};
    landing.card = "88001234";
    return landing;
}

// A ledger in a temporary folder with one event of `landings` awards, every tenth one
// photographed, and pictures of `pictureBytes` each. The landings beyond the first few go
// in through SQLite directly, in one transaction, so that a large fixture is quick to make.
struct Fixture {
    QTemporaryDir dir;
    VirtualClock clock;
    std::filesystem::path file;

    Fixture(int landings, int pictureBytes) : file(pathFromQt(dir.path()) / "raffle.db")
    {
        {
            std::unique_ptr<Ledger> ledger = openSqliteLedger(file, "机台一"_gbk, clock);
            ledger->recordApply(at(0), settings(pictureBytes));
        }
        sqlite3 *db = nullptr;
        sqlite3_open(file.c_str(), &db);
        const std::string sql =
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(landings) +
            ") INSERT INTO landings (event_id, time, utc_ms, kiosk, slot, prize, card, stock_left) "
            "SELECT 1, strftime('%Y-%m-%dT%H:%M:%S+01:00', 1797411600 + i, 'unixepoch'), "
            "(1797408000 + i) * 1000, '机台一', i % 4 + 1, "
            "CASE i % 4 WHEN 0 THEN '电饭煲' WHEN 1 THEN '保温杯' WHEN 2 THEN '雨伞' ELSE '钥匙扣' END, "
            "printf('%08d', i), 1000000 - i FROM n;"
            "INSERT INTO photos (event_id, time, utc_ms, file_name, landing_id) "
            "SELECT 1, time, utc_ms + 30000, printf('photo-%06d.jpg', id), id FROM landings WHERE id % 10 = 0;"
            "UPDATE events SET winner_count = " +
            std::to_string(landings) + "; COMMIT;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// One award after another, as the kiosk records them; each call returns once the award
// is committed.
void BM_AwardTransaction(benchmark::State &bench)
{
    Fixture fixture(0, 100'000);
    std::unique_ptr<Ledger> ledger = openSqliteLedger(fixture.file, "机台一"_gbk, fixture.clock);
    std::vector<double> milliseconds;
    for (auto _ : bench) {
        milliseconds.clear();
        for (int i = 0; i < awardsMeasured; ++i) {
            const LandingRequest landing = award(i, i % 4 + 1);
            const auto start = std::chrono::steady_clock::now();
            ledger->recordLanding(landing);
            const auto end = std::chrono::steady_clock::now();
            milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    bench.counters["awards"] = awardsMeasured;
    bench.counters["p50_ms"] = percentile(milliseconds, 0.50);
    bench.counters["p99_ms"] = percentile(milliseconds, 0.99);
    bench.counters["max_ms"] = percentile(milliseconds, 1.0);
    bench.counters["pending"] = static_cast<double>(ledger->pendingCount());
}
BENCHMARK(BM_AwardTransaction)->Iterations(1)->Unit(benchmark::kMillisecond);

// A restart: the ledger opened, checked and its current event read, pictures included;
// closing it, which a restart does not wait for, is not counted. Arguments: the landings
// in the file and the size of each of the four pictures.
void BM_OpenLedger(benchmark::State &bench)
{
    Fixture fixture(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Ledger> ledger = openSqliteLedger(fixture.file, "机台一"_gbk, fixture.clock);
        benchmark::DoNotOptimize(ledger->currentEvent());
        bench.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    bench.counters["landings"] = static_cast<double>(bench.range(0));
    bench.counters["picture_kb"] = static_cast<double>(bench.range(1)) / 1000;
}
BENCHMARK(BM_OpenLedger)
    ->Args({1'000, 0})
    ->Args({1'000, 200'000})
    ->Args({100'000, 200'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 100,000 winners, every tenth with a photo, to a workbook and to CSV.
void BM_Export(benchmark::State &bench, const char *name)
{
    Fixture fixture(100'000, 1000);
    std::unique_ptr<Ledger> ledger = openSqliteLedger(fixture.file, "机台一"_gbk, fixture.clock);
    const std::filesystem::path target = pathFromQt(fixture.dir.path()) / name;
    bool ok = true;
    for (auto _ : bench)
        ok = exportWinners(*ledger, target, false, fixture.file).ok && ok;
    bench.counters["winners"] = 100'000;
    bench.counters["ok"] = ok;
}
BENCHMARK_CAPTURE(BM_Export, workbook, "winners.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, csv, "winners.csv")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
