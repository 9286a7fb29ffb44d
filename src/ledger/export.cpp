#include "ledger/export.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "ledger/ledgerfiles.h"
#include "ledger/libxlsxwriter.h"
#include "ledger/reasons.h"
#include "platform/files.h"

#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

// Where the system has no disk quotas in errno's sense, a quota that is full reads as a full disk.
#ifndef EDQUOT
#define EDQUOT ENOSPC
#endif

namespace raffle {

namespace {

namespace fs = std::filesystem;

// The workbook library, once writeWorkbook has found it loaded.
const LibXlsxWriter &xlsx()
{
    return *libXlsxWriter();
}

// The winners' columns, in this order; every event's export adds the event's number, and a
// list that holds a void the void's columns after it (so that a list without one is the
// file it always was).
const char *const winnerHeaders[] = {"时间", "机台", "奖项", "奖品", "卡号", "照片"};
const char *const eventHeader = "活动";
const char *const voidHeaders[] = {"状态", "撤销原因", "撤销时间"};
const char *const stockHeaders[] = {"奖项", "奖品", "投放", "已中奖", "剩余"};
const char *const stockVoidHeader = "已撤销";

using Row = std::vector<std::string>; // UTF-8 cells

// The winners' rows as the ledger gives them for a UTF-8 file (Ledger::winnersInUtf8): each
// text goes to the file as it is. The slot and the event are numbers; every other cell is
// text (the card too, leading zeros and all).
enum WinnerColumn {
    TimeColumn,
    KioskColumn,
    SlotColumn,
    PrizeColumn,
    CardColumn,
    PhotoColumn,
    EventColumn,
    StateColumn,
    VoidReasonColumn,
    VoidTimeColumn,
};
using Columns = std::vector<int>; // WinnerColumn, in the file's order

const std::string &textCell(const WinnerRow &winner, int column)
{
    static const std::string claimed = "已领取";
    static const std::string voided = "已撤销";
    switch (column) {
    case StateColumn:
        return winner.voided() ? voided : claimed;
    case VoidReasonColumn:
        return winner.voidReason;
    case VoidTimeColumn:
        return winner.voidedAt;
    case TimeColumn:
        return winner.time;
    case KioskColumn:
        return winner.kiosk;
    case PrizeColumn:
        return winner.prizeName;
    case CardColumn:
        return winner.card;
    default:
        return winner.photo;
    }
}

std::int64_t numberCell(const WinnerRow &winner, int column)
{
    return column == SlotColumn ? winner.slot : winner.eventId;
}

bool isNumberColumn(int column)
{
    return column == SlotColumn || column == EventColumn;
}

std::string utf8(const std::string &gbkText)
{
    return gbk::decode(gbkText).toStdString();
}

// Characters that take two columns in a CJK font: the East Asian wide and full-width ranges.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A text's width in the spreadsheet's column units, a wide character counting two. The
// text is UTF-8; read by its lead bytes, a character at a time.
int displayWidth(std::string_view utf8Text)
{
    int width = 0;
    const auto *byte = reinterpret_cast<const unsigned char *>(utf8Text.data());
    const auto *end = byte + utf8Text.size();
    while (byte < end) {
        if (*byte < 0x80) { // ASCII: the times, digits and most file names
            ++width;
            ++byte;
            continue;
        }
        const int length = *byte >= 0xF0 ? 4 : *byte >= 0xE0 ? 3 : 2;
        char32_t c = *byte & (0x7F >> length);
        for (int i = 1; i < length && byte + i < end; ++i)
            c = (c << 6) | (byte[i] & 0x3F);
        width += isWide(c) ? 2 : 1;
        byte += std::min<std::ptrdiff_t>(length, end - byte);
    }
    return width;
}

int digitCount(std::int64_t number)
{
    return static_cast<int>(std::to_string(number).size());
}

double columnWidth(int widest)
{
    return std::min(widest + 2, 80);
}

// Column widths that show every cell whole, with a little room, up to a sensible limit.
std::vector<double> columnWidths(const Row &header, const std::vector<Row> &rows)
{
    std::vector<int> widest(header.size(), 0);
    for (std::size_t column = 0; column < header.size(); ++column)
        widest[column] = displayWidth(header[column]);
    for (const Row &row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widest[column] = std::max(widest[column], displayWidth(row[column]));
    }
    std::vector<double> widths;
    for (const int width : widest)
        widths.push_back(columnWidth(width));
    return widths;
}

std::vector<double> columnWidths(const Row &header, const std::vector<WinnerRow> &winners, const Columns &columns)
{
    std::vector<int> widest(header.size(), 0);
    for (std::size_t column = 0; column < header.size(); ++column)
        widest[column] = displayWidth(header[column]);
    for (const WinnerRow &winner : winners) {
        for (std::size_t index = 0; index < columns.size(); ++index) {
            const int column = columns[index];
            const int width = isNumberColumn(column) ? digitCount(numberCell(winner, column))
                                                     : displayWidth(textCell(winner, column));
            widest[index] = std::max(widest[index], width);
        }
    }
    std::vector<double> widths;
    for (const int width : widest)
        widths.push_back(columnWidth(width));
    return widths;
}

// Why a file could not be written, in a few words for the operator (GBK).
std::string systemReason(int error)
{
    const std::string reason = writeFailureReason(error);
    return reason.empty() ? "写入出错"_gbk : reason;
}

// ---- CSV -------------------------------------------------------------------------------

// A spreadsheet opening the file takes a cell that starts with one of these for a formula
// and runs it: a prize named "=HYPERLINK(...)" would be a link, a card "-3+4" a sum. Such
// a text cell gets an apostrophe before it, so the spreadsheet keeps it as text. The
// workbook needs none of this: it stores text cells as text.
bool readsAsFormula(const std::string &field)
{
    return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

void appendField(std::string &out, const std::string &field, bool number)
{
    const bool guarded = !number && readsAsFormula(field);
    if (!guarded && field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    // Quoted, so that the apostrophe is part of the cell and a tab or a carriage return at
    // its start is kept.
    out += '"';
    if (guarded)
        out += '\'';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendHeader(std::string &out, const Row &header)
{
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i != 0)
            out += ',';
        appendField(out, header[i], false);
    }
    out += "\r\n";
}

void appendRecord(std::string &out, const WinnerRow &winner, const Columns &columns)
{
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const int column = columns[index];
        if (index != 0)
            out += ',';
        if (isNumberColumn(column))
            out += std::to_string(numberCell(winner, column));
        else
            appendField(out, textCell(winner, column), false);
    }
    out += "\r\n";
}

// Writes `bytes` to the file; empty when all of them were written and flushed, else why not.
std::string writeBytes(const fs::path &file, const std::string &bytes)
{
    std::FILE *out = platform::openCFile(file, "wb");
    if (!out)
        return systemReason(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    const int error = errno;
    if (std::fclose(out) != 0 || !written)
        return systemReason(written ? errno : error);
    return {};
}

std::string writeCsv(const fs::path &file, const Row &header, const Columns &columns,
                     const std::vector<WinnerRow> &rows)
{
    std::string bytes = "\xEF\xBB\xBF"; // the byte-order mark by which spreadsheets know UTF-8
    appendHeader(bytes, header);
    for (const WinnerRow &row : rows)
        appendRecord(bytes, row, columns);
    return writeBytes(file, bytes);
}

// ---- Workbook --------------------------------------------------------------------------

class Sheet {
public:
    Sheet(lxw_workbook *workbook, const char *name, lxw_format *headerFormat)
        : m_sheet(xlsx().workbook_add_worksheet(workbook, name)), m_headerFormat(headerFormat)
    {
        if (!m_sheet)
            m_error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    }

    // The header row, frozen, and the columns as wide as `widths`.
    void header(const Row &cells, const std::vector<double> &widths)
    {
        if (!m_sheet)
            return;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const auto index = static_cast<lxw_col_t>(column);
            check(xlsx().worksheet_set_column(m_sheet, index, index, widths[column], nullptr));
            check(xlsx().worksheet_write_string(m_sheet, 0, index, cells[column].c_str(), m_headerFormat));
        }
        xlsx().worksheet_freeze_panes(m_sheet, 1, 0);
    }

    void text(lxw_row_t row, lxw_col_t column, const std::string &cell)
    {
        if (m_sheet && !cell.empty())
            check(xlsx().worksheet_write_string(m_sheet, row, column, cell.c_str(), nullptr));
    }

    void number(lxw_row_t row, lxw_col_t column, double value)
    {
        if (m_sheet)
            check(xlsx().worksheet_write_number(m_sheet, row, column, value, nullptr));
    }

    lxw_error error() const { return m_error; }

private:
    void check(lxw_error error)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = error;
    }

    lxw_worksheet *m_sheet;
    lxw_format *m_headerFormat;
    lxw_error m_error = LXW_NO_ERROR;
};

std::string workbookReason(lxw_error error, int systemError)
{
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        return "记录超过表格的行数上限"_gbk;
    if (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG || systemError == EACCES ||
        systemError == EPERM || systemError == EROFS)
        return systemReason(systemError);
    return "写入出错"_gbk + " (" + xlsx().lxw_strerror(error) + ")";
}

std::string writeWorkbook(const fs::path &file, const Row &header, const Columns &columns,
                          const std::vector<WinnerRow> &rows, const std::vector<StockRow> &stock)
{
    // Constant memory: each row goes to disk as it is written, so 100,000 winners take
    // little memory; the texts are then kept inline in the cells.
    if (!libXlsxWriter())
        return "写入出错"_gbk + " (" + libXlsxWriterProblem() + ")";
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = xlsx().workbook_new_opt(platform::libraryFileName(file).c_str(), &options);
    if (!workbook)
        return systemReason(errno);
    lxw_format *bold = xlsx().workbook_add_format(workbook);
    xlsx().format_set_bold(bold);

    Sheet winners(workbook, "中奖名单", bold);
    winners.header(header, columnWidths(header, rows, columns));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WinnerRow &row = rows[i];
        const auto line = static_cast<lxw_row_t>(i + 1);
        for (std::size_t index = 0; index < columns.size(); ++index) {
            const int column = columns[index];
            if (isNumberColumn(column))
                winners.number(line, static_cast<lxw_col_t>(index), static_cast<double>(numberCell(row, column)));
            else
                winners.text(line, static_cast<lxw_col_t>(index), textCell(row, column));
        }
    }

    // The voids' column only where the event has voids, as the winners' columns.
    const bool anyVoid =
        std::any_of(stock.begin(), stock.end(), [](const StockRow &prize) { return prize.voided != 0; });
    Sheet prizes(workbook, "奖品库存", bold);
    Row stockHeader(std::begin(stockHeaders), std::end(stockHeaders));
    if (anyVoid)
        stockHeader.push_back(stockVoidHeader);
    std::vector<Row> stockCells;
    for (const StockRow &prize : stock) {
        stockCells.push_back({std::to_string(prize.slot), utf8(prize.prizeName), std::to_string(prize.applied),
                              std::to_string(prize.awarded), std::to_string(prize.left)});
        if (anyVoid)
            stockCells.back().push_back(std::to_string(prize.voided));
    }
    prizes.header(stockHeader, columnWidths(stockHeader, stockCells));
    for (std::size_t i = 0; i < stock.size(); ++i) {
        const auto line = static_cast<lxw_row_t>(i + 1);
        prizes.number(line, 0, stock[i].slot);
        prizes.text(line, 1, stockCells[i][1]);
        prizes.number(line, 2, static_cast<double>(stock[i].applied));
        prizes.number(line, 3, static_cast<double>(stock[i].awarded));
        prizes.number(line, 4, static_cast<double>(stock[i].left));
        if (anyVoid)
            prizes.number(line, 5, static_cast<double>(stock[i].voided));
    }

    errno = 0;
    const lxw_error closed = xlsx().workbook_close(workbook);
    const int systemError = errno;
    for (const lxw_error error : {winners.error(), prizes.error(), closed}) {
        if (error != LXW_NO_ERROR)
            return workbookReason(error, systemError);
    }
    return {};
}

// ---- Whole or nothing ---------------------------------------------------------------------

// The hidden name an export writes under before the file takes the target's name:
// ".<target's name>.part-<number>", the number below 2^24 in decimal.
constexpr std::string_view partMarker = ".part-";
constexpr std::uint32_t partNumbers = 0x1000000;

fs::path partName(const fs::path &target, std::uint32_t number)
{
    // Put together as a path: the name may be one the system's narrow encoding cannot spell.
    fs::path name(".");
    name += target.filename();
    name += std::string(partMarker) + std::to_string(number);
    return name;
}

// True for a name that partName makes, and for no other.
bool isPartName(std::string_view name)
{
    const std::size_t marker = name.rfind(partMarker);
    if (name.empty() || name.front() != '.' || marker == std::string_view::npos || marker < 2)
        return false;
    const std::string_view digits = name.substr(marker + partMarker.size());
    if (digits.empty() || digits.size() > 8 || (digits.size() > 1 && digits.front() == '0'))
        return false;
    std::uint32_t number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return false;
        number = number * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    return number < partNumbers;
}

// An export takes seconds; a part file untouched for this long belongs to none that runs.
constexpr int stalePartSeconds = 10 * 60;

// Removes the part files that exports killed on their way left in `folder`: regular files
// of the export's own names, untouched for longer than stalePartSeconds before `fresh`, the
// part file just made, so that the age is told by the file system's own clock. They are
// only looked up and unlinked, never opened.
void removeStaleParts(const fs::path &folder, const fs::path &fresh)
{
    std::error_code error;
    const fs::file_time_type own = fs::last_write_time(fresh, error);
    if (error)
        return;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path &path = entry->path();
        std::error_code lookUp;
        // Only the name's ASCII tail decides; a name the narrow encoding cannot spell is not
        // one of ours unless its marker and digits are.
        const std::u8string name = path.filename().u8string();
        if (!isPartName(std::string_view(reinterpret_cast<const char *>(name.data()), name.size())) ||
            path.filename() == fresh.filename() || !fs::is_regular_file(fs::symlink_status(path, lookUp)))
            continue;
        const fs::file_time_type touched = fs::last_write_time(path, lookUp);
        if (!lookUp && touched < own - std::chrono::seconds(stalePartSeconds))
            fs::remove(path, lookUp);
    }
}

// A new, empty file beside `target` for the export to go to, hidden from a file list; empty
// when none can be made.
fs::path temporaryBeside(const fs::path &target, int &error)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = folder / partName(target, QRandomGenerator::global()->bounded(partNumbers));
        if (platform::createEmptyFile(candidate)) {
            removeStaleParts(folder, candidate);
            return candidate;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    return {};
}

// The file's bytes on the disk, not only in the system's cache, before it takes the
// target's name: a power cut then leaves the old file or the new one, whole.
bool syncToDisk(const fs::path &file)
{
    return platform::syncToDisk(file);
}

bool isCsv(const fs::path &file)
{
    return QString::fromStdString(file.extension().string()).compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0;
}

ExportResult failed(const std::string &reason)
{
    return {false, "导出失败: "_gbk + reason};
}

} // namespace

ExportResult exportWinners(Ledger &ledger, const std::filesystem::path &file, bool allEvents,
                           const std::filesystem::path &ledgerFile)
{
    if (landsOnLedger(file, ledgerFile))
        return {false, "不能导出到中奖记录文件本身: "_gbk + gbk::encodeEncodable(qtPath(file.filename()))};
    // One read of the winners, their texts in UTF-8 from the ledger to the file.
    const std::vector<WinnerRow> winners = ledger.winnersInUtf8(allEvents);
    // The stock's awards are counted in that list, not read again.
    const std::vector<StockRow> stock = isCsv(file) ? std::vector<StockRow>() : ledger.stockCounting(winners);
    // A ledger that cannot read its records (a file it may not read, one of a newer version,
    // a FIFO or a folder at its name, a shared ledger's server away) has no list to give: an
    // empty one written over the earlier file would pass for the event's.
    if (const std::string reason = ledger.unreadable(); !reason.empty())
        return failed(reason);
    Row header(std::begin(winnerHeaders), std::end(winnerHeaders));
    Columns columns{TimeColumn, KioskColumn, SlotColumn, PrizeColumn, CardColumn, PhotoColumn};
    if (allEvents) {
        header.push_back(eventHeader);
        columns.push_back(EventColumn);
    }
    const bool anyVoid =
        std::any_of(winners.begin(), winners.end(), [](const WinnerRow &winner) { return winner.voided(); });
    if (anyVoid) {
        header.insert(header.end(), std::begin(voidHeaders), std::end(voidHeaders));
        columns.insert(columns.end(), {StateColumn, VoidReasonColumn, VoidTimeColumn});
    }

    int error = 0;
    const fs::path part = temporaryBeside(file, error);
    if (part.empty())
        return failed(systemReason(error));

    std::string reason =
        isCsv(file) ? writeCsv(part, header, columns, winners) : writeWorkbook(part, header, columns, winners, stock);
    std::error_code renameError;
    if (reason.empty() && !syncToDisk(part))
        reason = systemReason(errno);
    if (reason.empty()) {
        renameError = platform::renameOver(part, file);
        if (renameError)
            reason =
                renameError == std::errc::is_a_directory ? "同名的文件夹已存在"_gbk : systemReason(renameError.value());
    }
    if (!reason.empty()) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return failed(reason);
    }
    return {true, "已导出 "_gbk + std::to_string(winners.size()) + " 条中奖记录到 "_gbk +
                      gbk::encodeEncodable(qtPath(file.filename()))};
}

} // namespace raffle
