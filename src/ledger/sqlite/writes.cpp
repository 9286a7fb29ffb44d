/*
 * Turns one queued record into rows of the SQLite ledger, inside one transaction. writeRecord()
 * picks the writer by the record's kind, and that writer finds the event to write under, opens one
 * if the file has none, and hands back its id. The current event is not passed in: it is the
 * highest id in the events table, so records must arrive in the order they were made. Stocks,
 * winner counts and outcomes come ready in the record and are stored, not worked out again.
 * Failures leave as exceptions for the queue to deal with.
 */
#include "ledger/sqlite/writes.h"

#include "ledger/ledgertext.h"
#include "ledger/sql/statements.h"

#include <type_traits>

namespace raffle::sqliteledger {

using namespace ledgertext;
using ledgersql::Dialect;

// Gives what each slot's stock gained through an apply. With the same prize name it is the
// difference: 10 after 7 gives 3, and 5 after 7 gives -2. A renamed prize, or no event before,
// counts the whole stock as added.
std::array<std::int64_t, 4> addedBy(const LedgerSettings &settings, const std::optional<LedgerEvent> &before)
{
    std::array<std::int64_t, 4> added{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Prize &prize = settings.prizes[i];
        added[i] = prize.stock;
        if (before && before->settings.prizes[i].name == prize.name)
            added[i] -= before->settings.prizes[i].stock;
    }
    return added;
}

// Ids start above 0, so 0 stands for a file without any event.
std::int64_t currentEventId(sqlite::Connection &db)
{
    return db.integer("SELECT coalesce(max(id), 0) FROM events");
}

namespace {

std::int64_t openEvent(sqlite::Connection &db, const std::string &time)
{
    sqlite::Statement(db, "INSERT INTO events (opened_at) VALUES (?)").bind(1, time).run();
    return db.lastInsertId();
}

// A landing or photo may be the first record in a new file, so it opens an event at its own time
// rather than fail.
std::int64_t eventFor(sqlite::Connection &db, const std::string &time)
{
    const std::int64_t id = currentEventId(db);
    return id != 0 ? id : openEvent(db, time);
}

std::int64_t writeApply(sqlite::Connection &db, const std::string &kiosk, const ApplyEntry &apply)
{
    const std::string time = timeText(apply.time);
    std::int64_t eventId = currentEventId(db);
    // The old event is closed before the new one is opened, while its id is still the highest.
    if (apply.newEvent && eventId != 0)
        sqlite::Statement(db, "UPDATE events SET closed_at = ? WHERE id = ?").bind(1, time).bind(2, eventId).run();
    // An apply that asks for no new event still opens one in an empty file. The apply queued by
    // restoreEvent() relies on this when nothing before it opened one.
    if (apply.newEvent || eventId == 0)
        eventId = openEvent(db, time);

    // A picture already kept is not written again: an apply at every start would otherwise
    // copy the same large file each time.
    sqlite::Statement known(db, ledgersql::knownPicture(Dialect::Sqlite).c_str());
    sqlite::Statement keep(db, ledgersql::keepPicture(Dialect::Sqlite).c_str());
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string &hash = apply.pictureHashes[i];
        if (hash.empty())
            continue;
        // Both statements serve up to four slots, so each is reset before it is bound again. If
        // two slots share a picture, the second finds the row the first has just written.
        known.reset();
        if (known.bind(1, hash).step())
            continue;
        keep.reset();
        keep.bind(1, hash).bindBlob(2, apply.settings.prizes[i].picture).run();
    }

    const LedgerSettings &settings = apply.settings;
    sqlite::Statement applyRow(db, "INSERT INTO applies (event_id, time, kiosk, slogan, members_mode, music, "
                                   "time_zone, last_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    applyRow.bind(1, eventId)
        .bind(2, time)
        .bind(3, kiosk)
        .bind(4, toUtf8(settings.slogan))
        .bind(5, std::int64_t{settings.membersMode})
        .bind(6, std::int64_t{settings.music})
        .bind(7, settings.plan.timeZone);
    if (settings.plan.lastDay.isValid())
        applyRow.bind(8, settings.plan.lastDay.toString(Qt::ISODate).toStdString());
    else
        applyRow.bindNull(8);
    applyRow.run();
    // Read before the prize rows go in, as each further insert may change the last id.
    const std::int64_t applyId = db.lastInsertId();

    sqlite::Statement applied(db, "INSERT INTO apply_prizes (apply_id, slot, name, quantity, stock, picture, added, "
                                  "daily_limit, open_from, open_to) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite::Statement current(db, ledgersql::prizeUpsert(Dialect::Sqlite, true).c_str());
    for (std::size_t i = 0; i < 4; ++i) {
        const Prize &prize = settings.prizes[i];
        // The two statements share parameters 1 to 6, except that the first is the apply's id for
        // the history row and the event's id for the current prize. Slots count from 0 in the
        // arrays and from 1 in the file.
        for (sqlite::Statement *statement : {&applied, &current}) {
            statement->reset();
            statement->bind(1, statement == &applied ? applyId : eventId)
                .bind(2, static_cast<std::int64_t>(i + 1))
                .bind(3, toUtf8(prize.name))
                .bind(4, toUtf8(prize.quantity))
                .bind(5, std::int64_t{prize.stock});
            if (apply.pictureHashes[i].empty())
                statement->bindNull(6);
            else
                statement->bind(6, apply.pictureHashes[i]);
            if (statement == &applied) {
                statement->bind(7, apply.added[i]);
                const SlotPlan &plan = settings.plan.perSlot[i];
                // No limit is kept as NULL, so a limit of 0 stays distinct from it.
                if (plan.dailyLimit)
                    statement->bind(8, std::int64_t{*plan.dailyLimit});
                else
                    statement->bindNull(8);
                // The hours are stored as a pair: both ends or neither.
                if (plan.hours)
                    statement->bind(9, minuteText(plan.hours->from)).bind(10, minuteText(plan.hours->to));
                else
                    statement->bindNull(9).bindNull(10);
            }
            statement->run();
        }
    }

    // Set when the event is restored into a new file, which lacks the landings the count came
    // from.
    if (apply.winnerCount) {
        sqlite::Statement(db, "UPDATE events SET winner_count = ? WHERE id = ?")
            .bind(1, std::int64_t{*apply.winnerCount})
            .bind(2, eventId)
            .run();
    }
    return eventId;
}

// Writes a landing with the outcome already settled. One that won nothing keeps its prize text but
// has NULL for slot and stock, and changes neither the prize nor the winner count.
std::int64_t writeLanding(sqlite::Connection &db, const std::string &kiosk, const LandingEntry &landing)
{
    const LandingRequest &request = landing.request;
    const LandingOutcome &outcome = landing.outcome;
    const std::string time = timeText(request.time);
    const std::int64_t eventId = eventFor(db, time);
    const bool award = isAward(outcome.slot);

    sqlite::Statement row(db, "INSERT INTO landings (event_id, time, utc_ms, kiosk, slot, prize, card, stock_left) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    row.bind(1, eventId)
        .bind(2, time)
        .bind(3, utcMilliseconds(request.time))
        .bind(4, kiosk)
        .bind(6, toUtf8(outcome.prizeName))
        .bind(7, toUtf8(request.card));
    if (award)
        row.bind(5, std::int64_t{outcome.slot}).bind(8, std::int64_t{outcome.stockLeft});
    else
        row.bindNull(5).bindNull(8);
    row.run();

    if (award) {
        // The award's row, the slot's count and the winner count commit together: a file
        // never holds one without the others.
        sqlite::Statement(db, ledgersql::prizeUpsert(Dialect::Sqlite, false).c_str())
            .bind(1, eventId)
            .bind(2, std::int64_t{outcome.slot})
            .bind(3, toUtf8(outcome.prizeName))
            .bind(4, toUtf8(outcome.quantity))
            .bind(5, std::int64_t{outcome.stockLeft})
            .run();
        // The count is set, not raised by one, so it matches what the kiosk showed at that
        // landing.
        sqlite::Statement(db, "UPDATE events SET winner_count = ? WHERE id = ?")
            .bind(1, std::int64_t{outcome.winnerCount})
            .bind(2, eventId)
            .run();
    }
    return eventId;
}

// The award a photo belongs to is looked up when the photo is written, not when it is queued.
// Landings queued earlier are in the file by then, so the newest award of the event that is not
// voided is the one meant. Without such an award the photo is still kept, with no link.
std::int64_t writePhoto(sqlite::Connection &db, const PhotoEntry &photo)
{
    const std::string time = timeText(photo.time);
    const std::int64_t eventId = eventFor(db, time);
    std::int64_t landingId = 0;
    if (photo.linked) {
        sqlite::Statement latest(db, "SELECT id FROM landings WHERE event_id = ? AND slot IS NOT NULL "
                                     "AND void_reason IS NULL ORDER BY id DESC LIMIT 1");
        if (latest.bind(1, eventId).step())
            landingId = latest.integer(0);
    }
    sqlite::Statement row(db,
                          "INSERT INTO photos (event_id, time, utc_ms, file_name, landing_id) VALUES (?, ?, ?, ?, ?)");
    row.bind(1, eventId).bind(2, time).bind(3, utcMilliseconds(photo.time)).bind(4, toUtf8(photo.fileName));
    if (landingId != 0)
        row.bind(5, landingId);
    else
        row.bindNull(5);
    row.run();
    return eventId;
}

} // namespace

// flush() drops a record only after this returns, so one that throws stays at the front of the
// queue. The returned id is the file's own, which written() then gives to the kiosk's event.
std::int64_t writeRecord(sqlite::Connection &db, const std::string &kiosk, const Pending &pending)
{
    sqlite::Transaction transaction(db);
    const std::int64_t eventId = std::visit(
        [&](const auto &record) -> std::int64_t {
            using Record = std::decay_t<decltype(record)>;
            // Whatever is neither an apply nor a landing goes to writePhoto(), so a further kind
            // of record needs its own branch here.
            if constexpr (std::is_same_v<Record, ApplyEntry>)
                return writeApply(db, kiosk, record);
            else if constexpr (std::is_same_v<Record, LandingEntry>)
                return writeLanding(db, kiosk, record);
            else
                return writePhoto(db, record);
        },
        pending.record);
    transaction.commit();
    return eventId;
}

} // namespace raffle::sqliteledger
