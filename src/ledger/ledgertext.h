#pragma once

// What every ledger writes the same way: texts in UTF-8, times as local ISO 8601 texts with
// their offset and as UTC milliseconds, pictures by the hash of their bytes, and the
// no-prize text of an emptied slot.

#include "ledger/ledger.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace raffle::ledgertext {

// A photo belongs to the latest award when it is taken at most this long after it.
constexpr qint64 photoWindowMilliseconds = 10 * 60 * 1000;

// The kiosk names a slot whose count an award took to exactly "0" with its no-prize text
// (markExhaustedPrizes in the model). A ledger keeps the prize's own name, for the stock
// list, and shows the slot as the kiosk does: the event as the kiosk shows it: every slot whose quantity text is "0"
// under the no-prize text.
LedgerEvent asShown(LedgerEvent event);

std::string toUtf8(const std::string &gbkText);
std::string toGbk(const std::string &utf8);
// `text` as it is when it is UTF-8; else what it reads as in GBK, put back in UTF-8, as
// toUtf8(toGbk(text)) gives it.
std::string asUtf8(std::string text);

// "2026-12-16T16:34:28+01:00": the local time to the second, with its offset from UTC.
std::string timeText(const QDateTime &time);
qint64 utcMilliseconds(const QDateTime &time);

inline bool isAward(int slot)
{
    return slot >= 1 && slot <= 4;
}

// The SHA-256 of the picture's bytes in hex, empty for no picture.
std::string pictureHash(const QByteArray &bytes);

// What the stock report is made of, as both ledgers read it: per slot and prize (GBK), in
// the order the applies first named them, what the applies added (nullopt where an apply of
// an earlier version did not keep it); the awards per slot and prize as named when awarded;
// and the event's prize table as it stands.
struct AppliedPrize {
    int slot = 0;
    std::string name;
    std::optional<std::int64_t> added;
};
struct AwardedPrize {
    int slot = 0;
    std::string name;
    std::int64_t count = 0;  // the awards that stand
    std::int64_t voided = 0; // the operator's voids
};
// The awards of the event `eventId` among `winners` (texts in UTF-8, oldest first) per slot
// and prize, in the order of each one's first award, the names in GBK: those that stand,
// and the voided ones beside them.
std::vector<AwardedPrize> awardsAmong(const std::vector<WinnerRow> &winners, std::int64_t eventId);
// How many awards the console lists beside a report: those that stand and those voided.
std::int64_t listedIn(const std::vector<StockRow> &stock);
std::vector<StockRow> stockReport(const std::vector<AppliedPrize> &applied, const std::vector<AwardedPrize> &awarded,
                                  const PrizeTable &current);

} // namespace raffle::ledgertext
