/*
 * Turns ledger data into the forms that are stored and reported: GBK and UTF-8 texts, times,
 * picture hashes and the stock list. For the list, awardsAmong folds winner rows into counts per
 * slot and prize, and stockReport matches those counts with the applies and the current prize
 * table; listedIn then sums the finished rows. Prize names are matched by exact comparison, so the
 * three inputs of stockReport must share one encoding, GBK. No state is kept between calls.
 */
#include "ledger/ledgertext.h"

#include "core/gbk.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstdlib>

namespace raffle::ledgertext {

LedgerEvent asShown(LedgerEvent event)
{
    for (Prize &prize : event.settings.prizes) {
        // The quantity is compared as text, so "00" or an empty quantity leaves the name alone.
        // The event is a copy, and the caller's keeps its names.
        if (prize.quantity == "0")
            prize.name = noPrizeText();
    }
    return event;
}

std::string toUtf8(const std::string &gbkText)
{
    return gbk::decode(gbkText).toStdString();
}

std::string toGbk(const std::string &utf8)
{
    return gbk::encodeEncodable(QString::fromStdString(utf8));
}

namespace {

// True for text that is well-formed UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool isUtf8(const std::string &text)
{
    const auto *byte = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = byte + text.size();
    while (byte < end) {
        if (*byte < 0x80) {
            ++byte;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (*byte >= 0xC2 && *byte <= 0xDF) {
            length = 2;
        } else if (*byte >= 0xE0 && *byte <= 0xEF) {
            length = 3;
            // After E0 the second byte starts at A0, since E0 80 80 would be an overlong form;
            // after ED it ends at 9F, since ED A0 80 would be the surrogate U+D800.
            low = *byte == 0xE0 ? 0xA0 : 0x80;
            high = *byte == 0xED ? 0x9F : 0xBF;
        } else if (*byte >= 0xF0 && *byte <= 0xF4) {
            length = 4;
            low = *byte == 0xF0 ? 0x90 : 0x80;
            high = *byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is tested first, so a sequence cut off by the end of the text is refused
        // before its second byte is read.
        if (end - byte < length || byte[1] < low || byte[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if ((byte[i] & 0xC0) != 0x80)
                return false;
        }
        byte += length;
    }
    return true;
}

} // namespace

std::string asUtf8(std::string text)
{
    if (isUtf8(text))
        return text;
    return toUtf8(toGbk(text));
}

std::string timeText(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const int offset = time.offsetFromUtc();
    // The sign is taken off before the division and written separately: an offset of -12600 s
    // gives 210 minutes and so "-03:30".
    const int minutes = std::abs(offset) / 60;
    const QString text =
        time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
        QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text.toStdString();
}

qint64 utcMilliseconds(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

std::string pictureHash(const QByteArray &bytes)
{
    // SHA-256 of no bytes is still a 64-digit text, so an empty picture has to leave before the
    // hash.
    if (bytes.isEmpty())
        return {};
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Groups by slot and name together: two standing awards of A in slot 1 around a voided B in slot 2
// give {1, A, 2, 0} and {2, B, 0, 1}. The names stay pointers into `winners` while counting and
// are converted once per group at the end.
std::vector<AwardedPrize> awardsAmong(const std::vector<WinnerRow> &winners, std::int64_t eventId)
{
    struct Count {
        int slot;
        const std::string *name; // UTF-8, in `winners`
        std::int64_t count;
        std::int64_t voided;
    };
    std::vector<Count> counts; // a few: a slot holds a prize or two in an event
    for (const WinnerRow &winner : winners) {
        if (winner.eventId != eventId)
            continue;
        auto count = std::find_if(counts.begin(), counts.end(), [&winner](const Count &c) {
            return c.slot == winner.slot && *c.name == winner.prizeName;
        });
        if (count == counts.end()) {
            counts.push_back({winner.slot, &winner.prizeName, 0, 0});
            // push_back may move the elements and leave the old iterator invalid, so it is taken
            // again.
            count = counts.end() - 1;
        }
        ++(winner.voided() ? count->voided : count->count);
    }
    std::vector<AwardedPrize> awarded;
    for (const Count &count : counts)
        awarded.push_back({count.slot, toGbk(*count.name), count.count, count.voided});
    return awarded;
}

std::int64_t listedIn(const std::vector<StockRow> &stock)
{
    std::int64_t listed = 0;
    for (const StockRow &row : stock)
        listed += row.awarded + row.voided;
    return listed;
}

std::vector<StockRow> stockReport(const std::vector<AppliedPrize> &applied, const std::vector<AwardedPrize> &awarded,
                                  const PrizeTable &current)
{
    struct Entry {
        StockRow row;
        bool known = true; // every apply of it kept what it added
    };
    std::vector<Entry> entries;
    // A prize no apply of the event named (a ledger restored after its file was lost) is
    // still reported, from its awards and what is left.
    const auto entryFor = [&entries](int slot, const std::string &name, bool applied) -> Entry & {
        // The `applied` flag matters only for a new entry; one that is found keeps its own. The
        // returned reference holds until the next call, which may grow the vector.
        for (Entry &entry : entries) {
            if (entry.row.slot == slot && entry.row.prizeName == name)
                return entry;
        }
        entries.push_back({StockRow{slot, name, 0, 0, 0, 0}, applied});
        return entries.back();
    };
    for (const AppliedPrize &prize : applied) {
        Entry &entry = entryFor(prize.slot, prize.name, true);
        if (prize.added)
            entry.row.applied += *prize.added;
        else
            entry.known = false;
    }
    for (const AwardedPrize &prize : awarded) {
        StockRow &row = entryFor(prize.slot, prize.name, false).row;
        row.awarded += prize.count;
        row.voided += prize.voided;
    }
    // Comes after the applies and awards, so that a prize now in a slot gets a row even if neither
    // named it, without changing the order of the others.
    for (int slot = 1; slot <= 4; ++slot)
        entryFor(slot, current[static_cast<std::size_t>(slot - 1)].name, false);

    std::vector<StockRow> rows;
    for (int slot = 1; slot <= 4; ++slot) {
        const Prize &now = current[static_cast<std::size_t>(slot - 1)];
        for (Entry &entry : entries) {
            if (entry.row.slot != slot)
                continue;
            StockRow &row = entry.row;
            const bool inTheSlot = row.prizeName == now.name;
            // The prize now in the slot takes its stock from the table. Another one is worked out:
            // 10 applied and 3 awarded leave 7, and voided awards are not subtracted.
            row.left = inTheSlot ? now.stock : (entry.known ? row.applied - row.awarded : 0);
            // Needs `left` from the line above: with 3 awarded and 5 left, the applied count is
            // taken to be 8.
            if (!entry.known)
                row.applied = row.awarded + row.left;
            // A slot renamed to the no-prize text with nothing in it held no prize.
            if (row.prizeName == noPrizeText() && row.applied == 0 && row.awarded == 0 && row.left == 0 &&
                row.voided == 0)
                continue;
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace raffle::ledgertext
