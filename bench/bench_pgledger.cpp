// The shared ledger on a PostgreSQL server of its own (scripts/bench.sh runs this beside the
// server of tests/support/pgserver.py, with fsync on). Goals: an award's transaction, decided
// and committed on the server, at most 20 ms at the 99th percentile, for one kiosk alone and
// for each of four kiosks landing without a pause; and the landings per second that four
// kiosks sustain together, at least 0.85 of what four pgbench clients (PostgreSQL's own load
// generator) sustain on the same server running the bare award: the slot's stock and the
// landing's row in one transaction, on tables of their own schema made by the same
// statements less the winner count. Rounds of the two take turns, so that both meet the
// same state of the machine.
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "ledger/pg/db.h"
#include "ledger/sql/pgschema.h"
#include "support/virtualclock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

using namespace raffle;

namespace {

constexpr int awardsMeasured = 1000;
constexpr auto fourKioskRun = std::chrono::seconds(5);
constexpr double anchorGoal = 0.85;
constexpr double p99GoalMs = 20;
// The schema of the anchor's tables: the ledger's as its second version made them, before
// the winners were counted per kiosk.
constexpr const char *anchorSchema = "bench_anchor";
constexpr int anchorVersion = 2;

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

struct Run {
    double perSecond = 0;
    std::vector<double> milliseconds;
    int failed = 0;
};

// Four kiosks, each with its own connection on its own thread, landing without a pause for
// a few seconds in an event of their own.
Run fourKiosks()
{
    {
        VirtualClock clock;
        openPostgresLedger(connection(), "机台零"_gbk, clock)->startNewEvent(QDateTime::currentDateTime(), settings());
    }
    std::vector<std::vector<double>> milliseconds(4);
    std::atomic<int> failed{0};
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
    Run run;
    for (const std::vector<double> &one : milliseconds)
        run.milliseconds.insert(run.milliseconds.end(), one.begin(), one.end());
    run.perSecond = static_cast<double>(run.milliseconds.size()) / (millisecondsSince(start) / 1000);
    run.failed = failed.load();
    return run;
}

// The landings per second that four kiosks sustain together, and each award's latency.
void BM_FourKiosks(benchmark::State &bench)
{
    Run run;
    for (auto _ : bench)
        run = fourKiosks();
    bench.counters["landings"] = static_cast<double>(run.milliseconds.size());
    bench.counters["per_second"] = run.perSecond;
    bench.counters["p50_ms"] = percentile(run.milliseconds, 0.50);
    bench.counters["p99_ms"] = percentile(run.milliseconds, 0.99);
    bench.counters["max_ms"] = percentile(run.milliseconds, 1.0);
    bench.counters["not_committed"] = run.failed;
}
BENCHMARK(BM_FourKiosks)->Iterations(1)->Unit(benchmark::kMillisecond);

// The anchor's tables in a schema of their own, made by the ledger's own statements of the
// version before the per-kiosk count, with an open event whose four prizes never run out.
std::int64_t prepareAnchor()
{
    std::unique_ptr<pg::Connection> db = pg::Connection::open({{"dbname", connection()}});
    const pg::Deadline deadline = pg::in(std::chrono::seconds(30));
    db->exec(std::string("CREATE SCHEMA IF NOT EXISTS ") + anchorSchema + "; SET search_path = " + anchorSchema,
             deadline);
    pgschema::migrate(*db, deadline, anchorVersion);
    const std::int64_t event =
        db->exec("INSERT INTO events (opened_at) VALUES ('2027-01-05T12:00:00+08:00') RETURNING id", deadline)
            .integer(0, 0);
    db->exec("INSERT INTO event_prizes (event_id, slot, name, quantity, stock) "
             "SELECT $1, slot, 'prize', '100000000', 100000000 FROM generate_series(1, 4) AS slot",
             pg::Params().integer(event), deadline);
    return event;
}

// Four pgbench clients running the bare award as long as four kiosks land: its
// transactions per second, and each transaction's latency from pgbench's own log.
std::optional<Run> pgbench(const QString &executable, std::int64_t event)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("award.sql"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    const std::string schema = anchorSchema;
    // Each client goes round the slots as each kiosk does, from a slot of its own.
    file.write(("\\set turn :turn + 1\n"
                "\\set slot (:client_id + :turn) % 4 + 1\n"
                "BEGIN;\n"
                "UPDATE " +
                schema + ".event_prizes SET stock = stock - 1, quantity = (stock - 1)::text WHERE event_id = " +
                std::to_string(event) +
                " AND slot = :slot;\n"
                "INSERT INTO " +
                schema +
                ".landings (landing_key, event_id, time, utc_ms, kiosk, slot, prize, card, stock_left) "
                "VALUES (md5(random()::text || clock_timestamp()::text), " +
                std::to_string(event) +
                ", '2027-01-05T12:00:00+08:00', 1767585600000, 'pgbench', :slot, 'prize', '88001234', 0);\n"
                "COMMIT;\n")
                   .c_str());
    file.close();
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(executable,
                  {QStringLiteral("-n"), QStringLiteral("-c4"), QStringLiteral("-j4"), QStringLiteral("-Mprepared"),
                   QStringLiteral("-Dturn=0"), QStringLiteral("-T%1").arg(fourKioskRun.count()), QStringLiteral("-l"),
                   QStringLiteral("--log-prefix=latencies"), QStringLiteral("-f"), script,
                   QString::fromStdString(connection())});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "bench_pgledger: pgbench failed: %s\n", process.readAllStandardError().constData());
        return std::nullopt;
    }
    Run run;
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("tps = ")))
            run.perSecond = line.section(QLatin1Char(' '), 2, 2).toDouble();
    }
    // A line a transaction, its latency in microseconds the third field; a file a thread.
    for (const QString &name : QDir(folder.path()).entryList({QStringLiteral("latencies.*")}, QDir::Files)) {
        QFile log(folder.filePath(name));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        while (!log.atEnd()) {
            const QList<QByteArray> fields = log.readLine().split(' ');
            if (fields.size() > 2)
                run.milliseconds.push_back(fields[2].toDouble() / 1000);
        }
    }
    return run;
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

// Rounds of pgbench and of four kiosks in turn, and their medians against the goals.
void compareWithPgbench(int rounds)
{
    const QString executable = QProcessEnvironment::systemEnvironment().value(
                                   QStringLiteral("RAFFLE_PG_BIN"), QStringLiteral("/usr/lib/postgresql/15/bin")) +
                               QStringLiteral("/pgbench");
    if (!QFile::exists(executable)) {
        std::printf("no %s: four kiosks are not compared with pgbench\n", qPrintable(executable));
        return;
    }
    const std::int64_t event = prepareAnchor();
    std::vector<double> anchorRate, anchorP99, kioskRate, kioskP99, ratios;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<Run> anchor = pgbench(executable, event);
        if (!anchor || anchor->perSecond <= 0) {
            std::printf("pgbench did not run: four kiosks are not compared with it\n");
            return;
        }
        const Run kiosks = fourKiosks();
        failed += kiosks.failed;
        anchorRate.push_back(anchor->perSecond);
        anchorP99.push_back(percentile(anchor->milliseconds, 0.99));
        kioskRate.push_back(kiosks.perSecond);
        kioskP99.push_back(percentile(kiosks.milliseconds, 0.99));
        ratios.push_back(kiosks.perSecond / anchor->perSecond);
    }
    const double ratio = median(ratios);
    const double p99 = median(kioskP99);
    std::printf("Four kiosks beside four pgbench clients running the bare award, %d interleaved rounds of %lld s "
                "(medians):\n",
                rounds, static_cast<long long>(fourKioskRun.count()));
    std::printf("  pgbench, the award alone  %7.0f landings/s  p99 %6.2f ms\n", median(anchorRate), median(anchorP99));
    std::printf("  four kiosks               %7.0f landings/s  p99 %6.2f ms\n", median(kioskRate), p99);
    std::printf("  ratio                     %7.2fx (goal >= %.2fx)%s\n", ratio, anchorGoal,
                ratio >= anchorGoal ? "" : "  MISSED");
    std::printf("  four kiosks' p99          %7.2f ms (goal <= %.0f ms)%s\n", p99, p99GoalMs,
                p99 <= p99GoalMs ? "" : "  MISSED");
    if (failed != 0)
        std::printf("  %d landings not committed\n", failed);
}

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
    std::printf("\n");
    compareWithPgbench(QProcessEnvironment::systemEnvironment().value(QStringLiteral("PG_ROUNDS")).toInt() > 0
                           ? QProcessEnvironment::systemEnvironment().value(QStringLiteral("PG_ROUNDS")).toInt()
                           : 5);
    return 0;
}
