#pragma once

// The event ledger's benchmark fixture: a ledger file with one event of many awards, made
// quickly. Shared by bench_ledger, export_ratio and prepare_ledger.
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "support/virtualclock.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace benchfixture {

using namespace raffle;

inline QDateTime at(qint64 second)
{
    return QDateTime(QDate(2026, 12, 16), QTime(9, 0), QTimeZone(3600)).addSecs(second);
}

inline LedgerSettings settings(int pictureBytes)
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

inline LandingRequest award(qint64 second, int slot)
{
    LandingRequest landing;
    landing.time = at(second);
    landing.touchedSlots = {slot};
    landing.card = "88001234";
    return landing;
}

// The statement that adds `landings` awards to the first event, spread over the four prizes,
// a second apart, with a card each: quicker than the ledger's own writes for a large fixture.
inline std::string landingsSql(long landings)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(landings) +
           ") INSERT INTO landings (event_id, time, utc_ms, kiosk, slot, prize, card, stock_left) "
           "SELECT 1, strftime('%Y-%m-%dT%H:%M:%S+01:00', 1797411600 + i, 'unixepoch'), "
           "(1797408000 + i) * 1000, '机台一', i % 4 + 1, "
           "CASE i % 4 WHEN 0 THEN '电饭煲' WHEN 1 THEN '保温杯' WHEN 2 THEN '雨伞' ELSE '钥匙扣' END, "
           "printf('%08d', i), 1000000 - i FROM n WHERE " +
           std::to_string(landings) + " > 0;";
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
            "BEGIN;" + landingsSql(landings) +
            "INSERT INTO photos (event_id, time, utc_ms, file_name, landing_id) "
            "SELECT 1, time, utc_ms + 30000, printf('photo-%06d.jpg', id), id FROM landings WHERE id % 10 = 0;"
            "UPDATE events SET winner_count = " +
            std::to_string(landings) + "; COMMIT;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

} // namespace benchfixture
