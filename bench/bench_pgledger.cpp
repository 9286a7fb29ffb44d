// The shared ledger on a PostgreSQL server of its own (scripts/bench.sh runs this beside the
// server of tests/support/pgserver.py, with fsync on). Goals: an award's transaction, decided
// and committed on the server, at most 20 ms at the 99th percentile, for one kiosk alone and
// for each of four kiosks landing without a pause; and the landings per second that four
// kiosks sustain together.
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "support/virtualclock.h"

#include <QDateTime>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace raffle;

namespace {

constexpr int awardsMeasured = 1000;
constexpr auto fourKioskRun = std::chrono::seconds(5);

std::string connection()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("RAFFLE_TEST_PG")).toStdString();
}

LedgerSettings settings()
{
    LedgerSettings settings;
    const char *names[] = {"电饭煲", "保温杯", "雨伞", "钥匙扣"};
    for (std::size_t i = 0; i < 4; ++i) {
        Prize &prize = settings.prizes[i];
        prize.name = gbk::encodeOrEmpty(QString::fromUtf8(names[i]));
        prize.stock = 100'000'000;
        prize.quantity = std::to_string(prize.stock);
    }
    settings.slogan = "新年快乐"_gbk;
    return settings;
}

LandingRequest landing(int i)
{
    LandingRequest record;
    record.time = QDateTime::currentDateTime();
    record.touchedSlots = {i % 4 + 1};
    record.card = "88001234";
    return record;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One kiosk alone: each call returns once the server has committed the award.
void BM_AwardOneKiosk(benchmark::State &bench)
{
    VirtualClock clock;
    std::unique_ptr<Ledger> ledger = openPostgresLedger(connection(), "机台一"_gbk, clock);
    ledger->startNewEvent(QDateTime::currentDateTime(), settings());
    std::vector<double> milliseconds;
    int committed = 0;
    for (auto _ : bench) {
        milliseconds.clear();
        for (int i = 0; i < awardsMeasured; ++i) {
            const auto start = std::chrono::steady_clock::now();
            committed += ledger->recordLanding(landing(i)).slot != 0;
            milliseconds.push_back(millisecondsSince(start));
        }
    }
    bench.counters["awards"] = committed;
    bench.counters["p50_ms"] = percentile(milliseconds, 0.50);
    bench.counters["p99_ms"] = percentile(milliseconds, 0.99);
    bench.counters["max_ms"] = percentile(milliseconds, 1.0);
}
BENCHMARK(BM_AwardOneKiosk)->Iterations(1)->Unit(benchmark::kMillisecond);

// Four kiosks, each with its own connection on its own thread, landing without a pause for
// a few seconds: the landings per second of them all, and each award's latency.
void BM_FourKiosks(benchmark::State &bench)
{
    {
        VirtualClock clock;
        openPostgresLedger(connection(), "机台零"_gbk, clock)->startNewEvent(QDateTime::currentDateTime(), settings());
    }
    std::vector<std::vector<double>> milliseconds(4);
    std::atomic<int> failed{0};
    double seconds = 0;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + fourKioskRun;
        std::vector<std::thread> kiosks;
        for (int kiosk = 0; kiosk < 4; ++kiosk) {
            kiosks.emplace_back([&, kiosk] {
                VirtualClock clock;
                std::unique_ptr<Ledger> ledger =
                    openPostgresLedger(connection(), "机台"_gbk + std::to_string(kiosk + 1), clock);
                for (int i = kiosk; std::chrono::steady_clock::now() < end; ++i) {
                    const auto landed = std::chrono::steady_clock::now();
                    if (!ledger->recordLanding(landing(i)).committed)
                        ++failed;
                    milliseconds[static_cast<std::size_t>(kiosk)].push_back(millisecondsSince(landed));
                }
            });
        }
        for (std::thread &kiosk : kiosks)
            kiosk.join();
        seconds = millisecondsSince(start) / 1000;
    }
    std::vector<double> all;
    for (const std::vector<double> &one : milliseconds)
        all.insert(all.end(), one.begin(), one.end());
    bench.counters["landings"] = static_cast<double>(all.size());
    bench.counters["per_second"] = static_cast<double>(all.size()) / seconds;
    bench.counters["p50_ms"] = percentile(all, 0.50);
    bench.counters["p99_ms"] = percentile(all, 0.99);
    bench.counters["max_ms"] = percentile(all, 1.0);
    bench.counters["not_committed"] = failed.load();
}
BENCHMARK(BM_FourKiosks)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (connection().empty()) {
        std::puts("bench_pgledger: no server (RAFFLE_TEST_PG); run it through tests/support/pgserver.py");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
