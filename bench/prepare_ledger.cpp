// A kiosk's ledger for the resumed start-up cases of startup.py: one event whose four prizes
// have names (the legend draws them at the start) and `landings` awards, closed cleanly as
// the kiosk leaves it. The first record goes in through the ledger, the landings beyond it
// through SQLite directly, in one transaction, so that a large ledger is quick to make.
//
//   prepare_ledger FOLDER LANDINGS
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "support/virtualclock.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace raffle;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: prepare_ledger FOLDER LANDINGS\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const long landings = std::strtol(argv[2], nullptr, 10);
    if (!QDir().mkpath(folder) || landings < 0)
        return 1;
    const std::filesystem::path file = pathFromQt(folder) / "raffle.db";
    std::filesystem::remove(file);
    {
        VirtualClock clock;
        LedgerSettings settings;
        const char *names[] = {"电饭煲", "保温杯", "雨伞", "钥匙扣"};
        for (std::size_t i = 0; i < 4; ++i) {
            settings.prizes[i].name = gbk::encodeOrEmpty(QString::fromUtf8(names[i]));
            settings.prizes[i].stock = 1'000'000;
            settings.prizes[i].quantity = std::to_string(settings.prizes[i].stock);
        }
        settings.slogan = "新年快乐"_gbk;
        std::unique_ptr<Ledger> ledger = openSqliteLedger(file, "机台一"_gbk, clock);
        ledger->recordApply(QDateTime(QDate(2026, 12, 16), QTime(9, 0), QTimeZone(3600)), settings);
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return 1;
    const std::string sql =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(landings) +
        ") INSERT INTO landings (event_id, time, utc_ms, kiosk, slot, prize, card, stock_left) "
        "SELECT 1, strftime('%Y-%m-%dT%H:%M:%S+01:00', 1797411600 + i, 'unixepoch'), "
        "(1797408000 + i) * 1000, '机台一', i % 4 + 1, "
        "CASE i % 4 WHEN 0 THEN '电饭煲' WHEN 1 THEN '保温杯' WHEN 2 THEN '雨伞' ELSE '钥匙扣' END, "
        "printf('%08d', i), 1000000 - i FROM n WHERE " +
        std::to_string(landings) +
        " > 0;"
        "UPDATE events SET winner_count = " +
        std::to_string(landings) + "; COMMIT;";
    char *error = nullptr;
    const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (status != SQLITE_OK)
        std::fprintf(stderr, "prepare_ledger: %s\n", error ? error : "failed");
    sqlite3_free(error);
    return sqlite3_close(db) == SQLITE_OK && status == SQLITE_OK ? 0 : 1;
}
