// The export of 100,000 winners to a workbook beside the least it can cost: a bare writer
// that hands the same cells to libxlsxwriter alone, from rows already in memory. The two
// run in turns, one round after another, the order swapped every round so that a drift of
// the machine's load falls on both; the medians and their ratio are printed. Goal: the
// raffle's export at most 1.25 times the bare writer.
//   export_ratio [rounds]   (default 7)
#include "ledger/export.h"
#include "ledger/sql/statements.h"
#include "ledgerfixture.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace raffle;
using namespace benchfixture;

namespace {

constexpr int winnersExported = 100'000;
constexpr double goal = 1.25;

struct Cells {
    std::string time, kiosk, prize, card, photo;
    int slot = 0;
};

// The rows as the ledger's own query gives them, read once before any round.
std::vector<Cells> readRows(const std::filesystem::path &file)
{
    std::vector<Cells> rows;
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt *select = nullptr;
    const std::string sql = ledgersql::winners(ledgersql::Dialect::Sqlite, "");
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    const auto text = [select](int column) {
        const unsigned char *value = sqlite3_column_text(select, column);
        return value ? std::string(reinterpret_cast<const char *>(value)) : std::string();
    };
    while (sqlite3_step(select) == SQLITE_ROW)
        rows.push_back({text(1), text(2), text(4), text(5), text(6), sqlite3_column_int(select, 3)});
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

// The same two sheets as the raffle's workbook: the winners under a bold, frozen header
// with the columns sized, and the stock of the four prizes.
bool writeBare(const std::filesystem::path &file, const std::vector<Cells> &rows)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(file.c_str(), &options);
    if (!workbook)
        return false;
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_worksheet *winners = workbook_add_worksheet(workbook, "中奖名单");
    const char *headers[] = {"时间", "机台", "奖项", "奖品", "卡号", "照片"};
    const double widths[] = {27, 8, 6, 8, 10, 18};
    for (lxw_col_t column = 0; column < 6; ++column) {
        worksheet_set_column(winners, column, column, widths[column], nullptr);
        worksheet_write_string(winners, 0, column, headers[column], bold);
    }
    worksheet_freeze_panes(winners, 1, 0);
    lxw_row_t line = 1;
    for (const Cells &row : rows) {
        worksheet_write_string(winners, line, 0, row.time.c_str(), nullptr);
        worksheet_write_string(winners, line, 1, row.kiosk.c_str(), nullptr);
        worksheet_write_number(winners, line, 2, row.slot, nullptr);
        worksheet_write_string(winners, line, 3, row.prize.c_str(), nullptr);
        worksheet_write_string(winners, line, 4, row.card.c_str(), nullptr);
        if (!row.photo.empty())
            worksheet_write_string(winners, line, 5, row.photo.c_str(), nullptr);
        ++line;
    }
    lxw_worksheet *stock = workbook_add_worksheet(workbook, "奖品库存");
    const char *stockHeaders[] = {"奖项", "奖品", "投放", "已中奖", "剩余"};
    const char *prizes[] = {"电饭煲", "保温杯", "雨伞", "钥匙扣"};
    for (lxw_col_t column = 0; column < 5; ++column) {
        worksheet_set_column(stock, column, column, 10, nullptr);
        worksheet_write_string(stock, 0, column, stockHeaders[column], bold);
    }
    worksheet_freeze_panes(stock, 1, 0);
    for (lxw_row_t slot = 1; slot <= 4; ++slot) {
        worksheet_write_number(stock, slot, 0, slot, nullptr);
        worksheet_write_string(stock, slot, 1, prizes[slot - 1], nullptr);
        for (lxw_col_t column = 2; column < 5; ++column)
            worksheet_write_number(stock, slot, column, 25'000, nullptr);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

template <typename Run> double seconds(Run run, bool &ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Fixture fixture(winnersExported, 1000);
    const std::vector<Cells> rows = readRows(fixture.file);
    std::unique_ptr<Ledger> ledger = openSqliteLedger(fixture.file, "机台一"_gbk, fixture.clock);
    const std::filesystem::path folder = pathFromQt(fixture.dir.path());
    const auto raffle = [&] { return exportWinners(*ledger, folder / "raffle.xlsx", false, fixture.file).ok; };
    const auto bare = [&] { return writeBare(folder / "bare.xlsx", rows); };

    bool ok = rows.size() == winnersExported;
    std::vector<double> raffleSeconds, bareSeconds, readSeconds;
    // One untimed run of each: the library loaded, the disk's cache warm.
    seconds(raffle, ok);
    seconds(bare, ok);
    for (int round = 0; round < rounds; ++round) {
        readSeconds.push_back(seconds([&] { return ledger->winnersInUtf8(false).size() == winnersExported; }, ok));
        if (round % 2 == 0) {
            bareSeconds.push_back(seconds(bare, ok));
            raffleSeconds.push_back(seconds(raffle, ok));
        } else {
            raffleSeconds.push_back(seconds(raffle, ok));
            bareSeconds.push_back(seconds(bare, ok));
        }
    }
    const double ratio = median(raffleSeconds) / median(bareSeconds);
    std::printf("%d winners to a workbook, %d interleaved rounds (medians):\n", winnersExported, rounds);
    std::printf("  libxlsxwriter alone  %7.3f s\n", median(bareSeconds));
    std::printf("  raffle's export      %7.3f s\n", median(raffleSeconds));
    std::printf("    of which the read  %7.3f s\n", median(readSeconds));
    std::printf("  ratio                %7.2fx (goal <= %.2fx)%s\n", ratio, goal, ratio <= goal ? "" : "  MISSED");
    if (!ok)
        std::printf("  an export failed\n");
    return ok ? 0 : 1;
}
