// The event ledger on this machine's disk. Goals: an award's transaction (row, stock and
// winner count, synced to the disk) at most 5 ms at the 99th percentile over 1,000 awards,
// also under a prize plan whose daily limits count a day that already holds 54,000 awards;
// opening an existing ledger at most 5 ms; 100,000 winners exported to a workbook in at most
// 2 s.
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/export.h"
#include "ledger/ledger.h"
#include "ledgerfixture.h"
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

using namespace benchfixture;

constexpr int awardsMeasured = 1000;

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

// The same under a plan: every slot with a daily limit and opening hours, so that each award
// first counts its slot's awards of the day, some 13,500 of them (54,000 awards that day).
void BM_AwardUnderPlan(benchmark::State &bench)
{
    Fixture fixture(100'000, 0);
    std::unique_ptr<Ledger> ledger = openSqliteLedger(fixture.file, "机台一"_gbk, fixture.clock);
    LedgerSettings planned = settings(0);
    for (SlotPlan &slot : planned.plan.perSlot) {
        slot.dailyLimit = 1'000'000;
        slot.hours = OpeningHours{0, 23 * 60 + 59};
    }
    planned.plan.timeZone = "UTC+01:00";
    ledger->recordApply(at(100'001), planned);
    std::vector<double> milliseconds;
    int awarded = 0;
    for (auto _ : bench) {
        milliseconds.clear();
        for (int i = 0; i < awardsMeasured; ++i) {
            const LandingRequest landing = award(10'000 + i, i % 4 + 1);
            const auto start = std::chrono::steady_clock::now();
            awarded += ledger->recordLanding(landing).slot != 0 ? 1 : 0;
            const auto end = std::chrono::steady_clock::now();
            milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    bench.counters["awards"] = awarded;
    bench.counters["p50_ms"] = percentile(milliseconds, 0.50);
    bench.counters["p99_ms"] = percentile(milliseconds, 0.99);
    bench.counters["max_ms"] = percentile(milliseconds, 1.0);
}
BENCHMARK(BM_AwardUnderPlan)->Iterations(1)->Unit(benchmark::kMillisecond);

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
