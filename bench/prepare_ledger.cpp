// A kiosk's ledger for the resumed start-up cases of startup.py: one event whose four prizes
// have names (the legend draws them at the start) and `landings` awards, closed cleanly as
// the kiosk leaves it. The first record goes in through the ledger, the landings beyond it
// through SQLite directly, in one transaction, so that a large ledger is quick to make.
//
//   prepare_ledger FOLDER LANDINGS
#include "ledgerfixture.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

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
        std::unique_ptr<Ledger> ledger = openSqliteLedger(file, "机台一"_gbk, clock);
        ledger->recordApply(benchfixture::at(0), benchfixture::settings(0));
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return 1;
    const std::string sql = "BEGIN;" + benchfixture::landingsSql(landings) +
                            "UPDATE events SET winner_count = " + std::to_string(landings) + "; COMMIT;";
    char *error = nullptr;
    const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (status != SQLITE_OK)
        std::fprintf(stderr, "prepare_ledger: %s\n", error ? error : "failed");
    sqlite3_free(error);
    return sqlite3_close(db) == SQLITE_OK && status == SQLITE_OK ? 0 : 1;
}
