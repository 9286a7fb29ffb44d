/*
 * Keeps the current event in memory beside the SQLite file and answers from both. Applies and
 * photos change the view first and are queued as records, while a landing or a void counts only if
 * it reaches the file, so both flush the queue before they begin. Lists and reports read the file
 * through readFile() and then add what still waits in the queue, matched by event id.
 * m_eventWritten tells whether the file knows the event yet; until it does, queries by event id
 * are skipped. Texts are GBK in memory and UTF-8 in the file, so they are converted on the way in
 * and out.
 */
#include "ledger/sqlite/ledger.h"

#include "core/gbk.h"
#include "ledger/sql/statements.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace raffle {

namespace sqliteledger {

using namespace ledgertext;
using ledgersql::Dialect;

// ---- The file's event ---------------------------------------------------------------------

namespace {

// The plan an apply kept, its time zone aside.
PrizePlan readPlan(sqlite::Connection &db, std::int64_t applyId)
{
    PrizePlan plan;
    sqlite::Statement rows(db, "SELECT slot, daily_limit, open_from, open_to FROM apply_prizes WHERE apply_id = ?");
    rows.bind(1, applyId);
    while (rows.step()) {
        const std::int64_t slot = rows.integer(0);
        if (!isAward(static_cast<int>(slot)))
            continue;
        // The isAward() test has to come before this line: slot 1 becomes index 0, and a slot of 0
        // would wrap round to a huge index. A slot without a row keeps the defaults of SlotPlan.
        SlotPlan &read = plan.perSlot[static_cast<std::size_t>(slot - 1)];
        if (!rows.isNull(1))
            read.dailyLimit = static_cast<std::int32_t>(rows.integer(1));
        // Opening hours need both ends. A row with an open_from but a NULL open_to leaves the slot
        // without hours, rather than with a range open at one side.
        const std::optional<int> from = rows.isNull(2) ? std::nullopt : minuteOf(rows.text(2));
        const std::optional<int> to = rows.isNull(3) ? std::nullopt : minuteOf(rows.text(3));
        if (from && to)
            read.hours = OpeningHours{*from, *to};
    }
    return plan;
}

} // namespace

// Replaces the view with the newest event in the file. What is read collects in locals and moves
// into the members at the end, so a Failure thrown halfway leaves the view as it was. open() calls
// this only while nothing has been recorded in this run; after that the view may be ahead of the
// file and must not be overwritten.
void SqliteLedger::loadState(sqlite::Connection &db)
{
    sqlite::Statement event(db, "SELECT id, winner_count FROM events ORDER BY id DESC LIMIT 1");
    // An empty file is no error: without m_event the next record opens an event. m_pictureHashes
    // may keep old values here, because hashesOf() ignores them while there is no event.
    if (!event.step()) {
        m_event.reset();
        m_eventWritten = false;
        m_lastAwardUtc.reset();
        return;
    }
    LedgerEvent loaded;
    loaded.id = event.integer(0);
    loaded.winnerCount = static_cast<std::int32_t>(event.integer(1));

    // An event can have several applies, and the one with the highest id holds its settings. An
    // event without an apply keeps the default settings.
    sqlite::Statement apply(db, "SELECT slogan, members_mode, music, id, coalesce(time_zone, ''), last_day "
                                "FROM applies WHERE event_id = ? ORDER BY id DESC LIMIT 1");
    if (apply.bind(1, loaded.id).step()) {
        loaded.settings.slogan = toGbk(apply.text(0));
        loaded.settings.membersMode = apply.integer(1) != 0;
        loaded.settings.music = apply.integer(2) != 0;
        // readPlan() returns a whole new plan, so the time zone and the last day have to be set
        // after this assignment; set before it, they would be overwritten.
        loaded.settings.plan = readPlan(db, apply.integer(3));
        loaded.settings.plan.timeZone = apply.text(4);
        if (!apply.isNull(5))
            loaded.settings.plan.lastDay = QDate::fromString(QString::fromStdString(apply.text(5)), Qt::ISODate);
    }

    std::array<std::string, 4> hashes;
    // The LEFT JOIN keeps a prize whose picture has no row in `pictures`: its name, quantity and
    // stock still load. The stock comes from event_prizes, the same figure voidAward() updates,
    // and not from the apply.
    sqlite::Statement prizes(db, "SELECT prize.slot, prize.name, prize.quantity, prize.stock, prize.picture, "
                                 "pictures.bytes FROM event_prizes AS prize "
                                 "LEFT JOIN pictures ON pictures.hash = prize.picture WHERE prize.event_id = ?");
    prizes.bind(1, loaded.id);
    while (prizes.step()) {
        const std::int64_t slot = prizes.integer(0);
        if (!isAward(static_cast<int>(slot)))
            continue;
        Prize &prize = loaded.settings.prizes[static_cast<std::size_t>(slot - 1)];
        prize.name = toGbk(prizes.text(1));
        prize.quantity = toGbk(prizes.text(2));
        prize.stock = static_cast<std::int32_t>(prizes.integer(3));
        hashes[static_cast<std::size_t>(slot - 1)] = prizes.text(4);
        prize.picture = prizes.blob(5);
    }

    std::optional<qint64> lastAward;
    // A photo belongs to the latest award that stands: a voided winner is photographed no more.
    sqlite::Statement award(db, "SELECT utc_ms FROM landings WHERE event_id = ? AND slot IS NOT NULL "
                                "AND void_reason IS NULL ORDER BY id DESC LIMIT 1");
    if (award.bind(1, loaded.id).step())
        lastAward = award.integer(0);

    m_event = std::move(loaded);
    m_pictureHashes = hashes;
    m_eventWritten = true;
    m_lastAwardUtc = lastAward;
}

void SqliteLedger::fail(std::string reason)
{
    m_failure = std::move(reason);
}

// ---- Recording --------------------------------------------------------------------------

std::array<std::string, 4> SqliteLedger::hashesOf(const LedgerSettings &settings) const
{
    // Compares each new picture with the four on show, whatever their slots: one moved from slot 1
    // to slot 3 takes its hash from m_pictureHashes[0]. Callers must call this before they replace
    // m_event or m_pictureHashes, since the two are matched here index by index.
    std::array<std::string, 4> hashes;
    for (std::size_t i = 0; i < 4; ++i) {
        const QByteArray &picture = settings.prizes[i].picture;
        // The pictures already shown keep their hashes: a large one is not read again.
        for (std::size_t known = 0; m_event && known < 4 && hashes[i].empty(); ++known) {
            if (!m_pictureHashes[known].empty() && m_event->settings.prizes[known].picture == picture)
                hashes[i] = m_pictureHashes[known];
        }
        if (hashes[i].empty())
            hashes[i] = pictureHash(picture);
    }
    return hashes;
}

// Gives the event a new record belongs to, making one when there is none, and tells through
// `opens` whether the record must also create it in the file. The reference points into m_event
// and dies when that is reset or replaced. Once m_recorded is set, open() no longer loads the
// file's event over the view.
LedgerEvent &SqliteLedger::eventForRecord(bool &opens)
{
    m_recorded = true;
    opens = !m_event;
    if (opens) {
        // The file opens the event when this record is written; until then it is known by
        // the id the file will give it.
        m_event = LedgerEvent{};
        m_event->id = 1;
        m_pictureHashes = {};
        m_eventWritten = false;
        m_lastAwardUtc.reset();
    }
    return *m_event;
}

void SqliteLedger::recordApply(const QDateTime &time, const LedgerSettings &settings)
{
    // Built before the view changes: hashesOf() and addedBy() both work against the settings that
    // were in force until now. After the assignment below they would compare the new settings with
    // themselves.
    ApplyEntry apply{time, settings, hashesOf(settings), false, std::nullopt, addedBy(settings, m_event)};
    bool opens = false;
    LedgerEvent &event = eventForRecord(opens);
    event.settings = settings;
    // Copied before the entry is moved into the queue; after the move its hashes could no longer
    // be relied on.
    m_pictureHashes = apply.pictureHashes;
    enqueue({std::move(apply), event.id, opens});
}

// Starts the next event whether or not one is running. addedBy() is given no earlier event, so the
// stock is not measured against the one that ends here, though hashesOf() may still reuse that
// event's picture hashes.
void SqliteLedger::startNewEvent(const QDateTime &time, const LedgerSettings &settings)
{
    ApplyEntry apply{time, settings, hashesOf(settings), true, std::nullopt, addedBy(settings, std::nullopt)};
    m_recorded = true;
    LedgerEvent event;
    // The id is worked out ahead of the file: after event 7 comes 8, and with no event the first
    // is 1. Queued records carry it, and the readers match them by it.
    event.id = (m_event ? m_event->id : 0) + 1;
    event.settings = settings;
    m_event = std::move(event);
    m_pictureHashes = apply.pictureHashes;
    // Until the opening record is written the file has no rows under this id, so awardsOn()
    // answers zero without reading.
    m_eventWritten = false;
    m_lastAwardUtc.reset();
    enqueue({std::move(apply), m_event->id, true});
}

// Decides what a landing wins and returns it only if the record got into the file. The view is
// changed first, then the entry is queued, and an entry still in the queue afterwards means the
// write failed and the change is undone. `refused` is made at the start because it also holds the
// winner count to go back to.
LandingOutcome SqliteLedger::recordLanding(const LandingRequest &landing)
{
    LandingOutcome refused;
    refused.committed = false;
    refused.prizeName = noPrizeText();
    refused.winnerCount = m_event ? m_event->winnerCount : 0;
    // What waits goes first, in order: a landing is written only after it, or not at all.
    flush();
    if (!m_queue.empty())
        return refused;

    // Noted before eventForRecord(), which may create an event. Both later ways of refusing use it
    // to drop an event that exists only for this landing.
    const bool hadEvent = m_event.has_value();
    bool opens = false;
    LedgerEvent &event = eventForRecord(opens);
    // The kiosk's own file has one writer, this ledger, and its view is the file's event:
    // the stock it decides from is the file's, as the transaction writes it.
    // The plan holds back what its day and hours say, counted in the same file the award
    // goes to; a day that cannot be counted awards nothing rather than exceed a limit.
    const PrizePlan &plan = event.settings.plan;
    std::array<bool, 4> held{};
    if (!plan.empty()) {
        const QDateTime planTime = inPlanZone(landing.time, plan.timeZone);
        // Only the limits the needle touched are counted: the others decide nothing here.
        std::array<bool, 4> limited{};
        // A touched slot 2 with a daily limit sets limited[1]. A slot without a limit stays false
        // and costs no query.
        for (const int touched : landing.touchedSlots) {
            if (isAward(touched) && plan.perSlot[static_cast<std::size_t>(touched - 1)].dailyLimit)
                limited[static_cast<std::size_t>(touched - 1)] = true;
        }
        // The day is the plan's own date, taken after the conversion to its time zone, which can
        // differ from the kiosk's date around midnight.
        const std::optional<DailyAwards> counted = awardsOn(planTime.date(), plan.timeZone, limited);
        if (!counted) {
            if (!hadEvent)
                m_event.reset();
            return refused;
        }
        held = heldBack(plan, planTime.time(), *counted);
    }
    LandingOutcome outcome;
    outcome.slot = awardedSlot(landing.touchedSlots, availableStock(stockOf(event.settings.prizes), held));
    outcome.prizeName = noPrizeText();
    outcome.winnerCount = event.winnerCount;
    const std::optional<qint64> lastAward = m_lastAwardUtc;
    Prize before;
    if (isAward(outcome.slot)) {
        Prize &prize = event.settings.prizes[static_cast<std::size_t>(outcome.slot - 1)];
        // The prize is copied whole, so that undoing the award does not depend on which of its
        // fields takeOne() changes.
        before = prize;
        takeOne(prize);
        event.winnerCount = oneMoreWinner(event.winnerCount);
        m_lastAwardUtc = utcMilliseconds(landing.time);
        // Read after the take, so that stockLeft and the winner count already include this award.
        outcome.prizeName = prize.name;
        outcome.stockLeft = prize.stock;
        outcome.quantity = prize.quantity;
        outcome.winnerCount = event.winnerCount;
    }
    enqueue({LandingEntry{landing, outcome}, event.id, opens});

    // An award is announced only once it is in the file: one that cannot be written now is
    // not kept for later, where a crash or a power cut would lose it after the participant
    // saw it. The view goes back to the stock and count before it, and the participant
    // gets the turn back once the file takes records again (reachable()).
    const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [](const Pending &pending) {
        // The queue was empty when this landing began, so a landing found in it now is this one.
        return std::holds_alternative<LandingEntry>(pending.record);
    });
    if (waiting == m_queue.end())
        return outcome;
    // Must come before the erase below, which makes `waiting` invalid.
    if (waiting->opensEvent)
        --m_queuedOpenings;
    m_queue.erase(waiting);
    // An event made for this landing alone disappears with it. Otherwise the slot and the count
    // are put back, and only after an award, since a landing without one changed neither.
    if (!hadEvent && m_queue.empty()) {
        m_event.reset();
    } else if (isAward(outcome.slot) && m_event) {
        m_event->settings.prizes[static_cast<std::size_t>(outcome.slot - 1)] = before;
        m_event->winnerCount = refused.winnerCount;
    }
    m_lastAwardUtc = lastAward;
    return refused;
}

// Links the photo to the latest standing award if it was taken between that award and the end of
// the window. A photo 5 seconds after it gives 5000; one stamped a second before it, as after a
// clock set back, gives -1000 and is not linked. An unlinked photo is still recorded.
void SqliteLedger::recordPhoto(const QDateTime &time, const std::string &fileName)
{
    bool opens = false;
    LedgerEvent &event = eventForRecord(opens);
    const qint64 after = m_lastAwardUtc ? utcMilliseconds(time) - *m_lastAwardUtc : -1;
    const bool linked = m_lastAwardUtc && after >= 0 && after <= photoWindowMilliseconds;
    enqueue({PhotoEntry{time, fileName, linked}, event.id, opens});
}

// ---- Reading ------------------------------------------------------------------------------

std::optional<DailyAwards> SqliteLedger::awardsOn(QDate day, const std::string &timeZone,
                                                  const std::array<bool, 4> &which)
{
    // Zero and nullopt mean different things to recordLanding(): zero awards leave a daily limit
    // untouched, while nullopt, a failed read, makes it refuse the landing. Slots not asked for in
    // `which` stay zero.
    DailyAwards awarded{};
    if (!m_event || !m_eventWritten)
        return awarded;
    // The day runs from its start up to, but not including, the start of the next, so an award at
    // exactly midnight counts for the new day. Asking for the next day's start instead of adding
    // 24 hours keeps days right on which the clocks change.
    const qint64 from = planDayStart(day, timeZone).toMSecsSinceEpoch();
    const qint64 to = planDayStart(day.addDays(1), timeZone).toMSecsSinceEpoch();
    const bool read = readFile([&](sqlite::Connection &db) {
        // Slot by slot, each a range of the index on (event, slot, time).
        // A voided award gave its prize back: it counts no more.
        sqlite::Statement count(db, "SELECT count(*) FROM landings WHERE event_id = ? AND slot = ? "
                                    "AND utc_ms >= ? AND utc_ms < ? AND void_reason IS NULL");
        for (std::size_t i = 0; i < 4; ++i) {
            if (!which[i])
                continue;
            // SQLite refuses new parameters for a statement that has stepped to a row and was not
            // reset, so this comes before the binds in each round.
            count.reset();
            count.bind(1, m_event->id)
                .bind(2, static_cast<std::int64_t>(i + 1))
                .bind(3, std::int64_t{from})
                .bind(4, std::int64_t{to});
            if (count.step())
                awarded[i] = static_cast<std::int32_t>(count.integer(0));
        }
    });
    if (!read)
        return std::nullopt;
    return awarded;
}

std::optional<PlanToday> SqliteLedger::planToday()
{
    if (!m_event)
        return std::nullopt;
    const PrizePlan &plan = m_event->settings.plan;
    PlanToday today;
    const QDateTime now = m_clock.localDateTime();
    today.time = inPlanZone(now, plan.timeZone);
    // All four slots are counted, since this is a report; recordLanding() asks only for those that
    // can affect its decision.
    const std::optional<DailyAwards> awarded = awardsOn(today.time.date(), plan.timeZone, {true, true, true, true});
    if (!awarded)
        return std::nullopt;
    today.awarded = *awarded;
    if (m_eventWritten) {
        const qint64 hourAgo = now.toMSecsSinceEpoch() - 3600 * 1000;
        // The result is not needed: if this read fails, landingsLastHour keeps its default and the
        // rest of the report stands. The query counts landings of all kinds, those without a prize
        // and voided ones too.
        readFile([&](sqlite::Connection &db) {
            sqlite::Statement count(db, "SELECT count(*) FROM landings WHERE event_id = ? AND utc_ms > ?");
            if (count.bind(1, m_event->id).bind(2, std::int64_t{hourAgo}).step())
                today.landingsLastHour = static_cast<std::int32_t>(count.integer(0));
        });
    }
    return today;
}

std::optional<LedgerEvent> SqliteLedger::currentEvent()
{
    if (!m_event)
        return std::nullopt;
    return asShown(*m_event);
}

std::vector<WinnerRow> SqliteLedger::winners(bool allEvents)
{
    return listWinners(allEvents, false);
}

std::vector<WinnerRow> SqliteLedger::winnersInUtf8(bool allEvents)
{
    return listWinners(allEvents, true);
}

namespace {

// A row of ledgersql::winners() or awardsNewestFirst(), its texts through `text`.
template <typename Text> WinnerRow readWinner(const sqlite::Statement &select, const Text &text)
{
    // The fields are filled by position, so the order here has to follow the columns of both
    // queries. Columns 1 and 9 are taken as stored, without conversion.
    return {select.integer(0),    select.text(1),       text(select.text(2)), static_cast<int>(select.integer(3)),
            text(select.text(4)), text(select.text(5)), text(select.text(6)), select.integer(7),
            text(select.text(8)), select.text(9),       text(select.text(10))};
}

} // namespace

// `utf8` settles two things at once: the encoding of the texts and whether voided awards are
// listed.
std::vector<WinnerRow> SqliteLedger::listWinners(bool allEvents, bool utf8)
{
    // The file's texts are UTF-8, unless another program wrote other bytes there.
    const auto text = [utf8](std::string value) { return utf8 ? asUtf8(std::move(value)) : toGbk(value); };
    std::vector<WinnerRow> rows;
    const bool fromFile = allEvents || (m_event && m_eventWritten);
    if (fromFile) {
        const bool read = readFile([&](sqlite::Connection &db) {
            // The export lists the operator's voids; the winners are those that stand.
            std::string conditions = utf8 ? "" : "AND landing.void_reason IS NULL ";
            // $1 is in the SQL only when one event is asked for, and the bind below must follow
            // the same condition: SQLite reports an error for a parameter the statement does not
            // have.
            if (!allEvents)
                conditions += "AND landing.event_id = $1 ";
            sqlite::Statement select(db, ledgersql::winners(Dialect::Sqlite, conditions).c_str());
            if (!allEvents)
                select.bind(1, m_event->id);
            while (select.step())
                rows.push_back(readWinner(select, text));
        });
        // When the file cannot be read now, what is queued is listed still.
        if (!read)
            rows.clear();
    }

    if (!allEvents && !m_event)
        return rows;
    for (const Pending &pending : m_queue) {
        if (!allEvents && pending.eventId != m_event->id)
            continue;
        // No landing waits here: recordLanding writes it at once or takes it back.
        if (const auto *photo = std::get_if<PhotoEntry>(&pending.record); photo && photo->linked) {
            // Searched from the end, so the photo goes to the last row listed for its event. With
            // several photos queued, a later one replaces an earlier one.
            for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
                if (row->eventId == pending.eventId) {
                    row->photo = utf8 ? toUtf8(photo->fileName) : photo->fileName;
                    break;
                }
            }
        }
    }
    return rows;
}

std::string SqliteLedger::queuedPhoto() const
{
    // The loop runs to the end on purpose: the newest linked photo wins. An empty result means
    // that none waits.
    std::string photo;
    for (const Pending &pending : m_queue) {
        const auto *entry = std::get_if<PhotoEntry>(&pending.record);
        if (entry && entry->linked && m_event && pending.eventId == m_event->id)
            photo = entry->fileName;
    }
    return photo;
}

std::vector<WinnerRow> SqliteLedger::awardsNewestFirst(const std::string &kiosk, std::int64_t beforeId, int count)
{
    std::vector<WinnerRow> rows;
    if (!m_event || !m_eventWritten || count <= 0)
        return rows;
    const auto text = [](const std::string &value) { return toGbk(value); };
    const bool read = readFile([&](sqlite::Connection &db) {
        // The SQL is a temporary string that lives until the end of this declaration, so Statement
        // must be done with the pointer when its constructor returns.
        sqlite::Statement select(
            db, ledgersql::awardsNewestFirst(Dialect::Sqlite, kiosk.empty() ? "" : "AND landing.kiosk = $4 ").c_str());
        select.bind(1, m_event->id).bind(2, beforeId).bind(3, std::int64_t{count});
        if (!kiosk.empty())
            select.bind(4, toUtf8(kiosk));
        while (select.step())
            rows.push_back(readWinner(select, text));
    });
    if (!read)
        rows.clear();
    // A photo still in memory belongs to the event's latest award, the first of the list.
    if (beforeId == 0 && !rows.empty() && kiosk.empty()) {
        // Hence the conditions above: on a later page, or in a list narrowed to one kiosk, the
        // first row need not be the event's latest award.
        if (const std::string photo = queuedPhoto(); !photo.empty())
            rows.front().photo = photo;
    }
    return rows;
}

EventGlance SqliteLedger::glance(const std::string &kiosk, const QDate &day)
{
    EventGlance glance;
    if (!m_event)
        return glance;
    // A null kiosk pointer asks for the whole event. This also covers what is queued, so the stock
    // can be shown before the event is in the file.
    glance.stock = readStock(nullptr, kiosk.empty() ? nullptr : &kiosk);
    glance.listed = listedIn(glance.stock);
    if (!m_eventWritten)
        return glance;
    const std::string kioskUtf8 = toUtf8(kiosk);
    const bool read = readFile([&](sqlite::Connection &db) {
        sqlite::Statement hours(
            db, ledgersql::awardsPerHour(Dialect::Sqlite, kiosk.empty() ? "" : "AND landing.kiosk = $3 ").c_str());
        hours.bind(1, m_event->id).bind(2, day.toString(Qt::ISODate).toStdString());
        if (!kiosk.empty())
            hours.bind(3, kioskUtf8);
        while (hours.step()) {
            // The hour arrives as text, "09" giving 9, and is checked before it serves as an
            // index.
            const int hour = QByteArray::fromStdString(hours.text(0)).toInt();
            if (hour >= 0 && hour < 24)
                glance.perHour[static_cast<std::size_t>(hour)] = hours.integer(1);
        }
    });
    // Hours filled in before a failure are dropped, so that part of a day is not shown as all of
    // it.
    if (!read)
        glance.perHour = {};
    // The kiosk's own file is its own: it offers no kiosks to choose from.
    return glance;
}

// Works the other way round from recordLanding(): the file changes first, in one transaction, and
// the view follows only after the commit. A refusal or a failed write therefore has nothing to
// undo in memory.
VoidResult SqliteLedger::voidAward(std::int64_t landingId, const QDateTime &time, const std::string &reason)
{
    if (!m_event)
        return VoidResult::NoSuchAward;
    // What waits goes first, in order: a void is written only after it, or not at all.
    flush();
    // An empty queue is not enough: flush() may have had nothing to write while no connection is
    // open.
    if (!m_queue.empty() || !m_db)
        return VoidResult::NotWritten;
    AwardOnRecord award;
    std::string prizeName; // UTF-8
    Prize slotPrize;
    std::int32_t winnerCount = 0;
    std::optional<qint64> lastAward;
    try {
        // Declared before the statements, so it is destroyed after them: the early return below
        // finalizes the open query and then rolls back.
        sqlite::Transaction transaction(*m_db);
        sqlite::Statement landing(*m_db, "SELECT event_id, slot, prize, void_reason FROM landings WHERE id = ?");
        if (landing.bind(1, landingId).step()) {
            award.found = true;
            award.eventId = landing.integer(0);
            award.slot = landing.isNull(1) ? 0 : static_cast<int>(landing.integer(1));
            prizeName = landing.text(2);
            award.voided = !landing.isNull(3);
        }
        // Taken from the file inside the transaction, not from the view, so the check and the
        // updates concern the same event.
        const std::int64_t eventId = currentEventId(*m_db);
        if (const std::optional<VoidResult> refused = refusalOf(judgeVoid(award, eventId)))
            return *refused;
        sqlite::Statement(*m_db, "UPDATE landings SET void_reason = ?, voided_at = ?, voided_by = ? WHERE id = ?")
            .bind(1, toUtf8(reason))
            .bind(2, timeText(time))
            .bind(3, m_kioskUtf8)
            .bind(4, landingId)
            .run();
        sqlite::Statement prize(*m_db,
                                "SELECT name, quantity, stock FROM event_prizes WHERE event_id = ? AND slot = ?");
        if (prize.bind(1, eventId).bind(2, std::int64_t{award.slot}).step()) {
            slotPrize.name = prize.text(0);
            slotPrize.quantity = prize.text(1);
            slotPrize.stock = static_cast<std::int32_t>(prize.integer(2));
        }
        // An apply may have put another prize in the slot since the award, so the name recorded
        // with the landing goes along, and the row is written only when a unit was given back.
        // Both names are UTF-8 here, as the file has them.
        if (giveOneBack(slotPrize, prizeName)) {
            sqlite::Statement(*m_db, "UPDATE event_prizes SET stock = ?, quantity = ? WHERE event_id = ? AND slot = ?")
                .bind(1, std::int64_t{slotPrize.stock})
                .bind(2, slotPrize.quantity)
                .bind(3, eventId)
                .bind(4, std::int64_t{award.slot})
                .run();
        }
        // Outside the condition above: the winner count drops even when no unit returns to the
        // slot.
        winnerCount = oneWinnerLess(static_cast<std::int32_t>(
            m_db->integer(("SELECT winner_count FROM events WHERE id = " + std::to_string(eventId)).c_str())));
        sqlite::Statement(*m_db, "UPDATE events SET winner_count = ? WHERE id = ?")
            .bind(1, std::int64_t{winnerCount})
            .bind(2, eventId)
            .run();
        // The next photo goes to the latest award that still stands.
        sqlite::Statement latest(*m_db, "SELECT utc_ms FROM landings WHERE event_id = ? AND slot IS NOT NULL "
                                        "AND void_reason IS NULL ORDER BY id DESC LIMIT 1");
        // Runs after the update, so the award just voided is already left out. With awards 11, 12
        // and 13, voiding 13 gives the time of 12, while voiding 11 leaves that of 13.
        lastAward = latest.bind(1, eventId).step() ? std::optional<qint64>(latest.integer(0)) : std::nullopt;
        transaction.commit();
    } catch (const sqlite::Failure &failure) {
        // The transaction has been rolled back and destroyed by the time this handler runs, so
        // nothing here still refers to the connection through it.
        refuse(failure);
        return VoidResult::NotWritten;
    }
    m_failure.clear();
    // The kiosk's view follows the file: the unit back in its slot, one winner less.
    giveOneBack(m_event->settings.prizes[static_cast<std::size_t>(award.slot - 1)], toGbk(prizeName));
    m_event->winnerCount = winnerCount;
    m_lastAwardUtc = lastAward;
    return VoidResult::Voided;
}

std::vector<StockRow> SqliteLedger::stock()
{
    return readStock(nullptr);
}

std::vector<StockRow> SqliteLedger::stockCounting(const std::vector<WinnerRow> &winners)
{
    return readStock(&winners);
}

// Gathers what was applied and what was awarded for stockReport(). With `winners` the awards are
// counted from that list and `kiosk` is not looked at; otherwise they come from the file. `kiosk`
// narrows the awards only, as the applies belong to the whole event.
std::vector<StockRow> SqliteLedger::readStock(const std::vector<WinnerRow> *winners, const std::string *kiosk)
{
    if (!m_event)
        return {};
    std::vector<AppliedPrize> applied;
    std::vector<AwardedPrize> awarded;
    if (m_eventWritten) {
        const bool read = readFile([&](sqlite::Connection &db) {
            sqlite::Statement applies(db, ledgersql::appliedPrizes(Dialect::Sqlite).c_str());
            applies.bind(1, m_event->id);
            while (applies.step()) {
                // A NULL amount stays nullopt, so that the report can tell it from an apply that
                // added 0.
                applied.push_back({static_cast<int>(applies.integer(0)), toGbk(applies.text(1)),
                                   applies.isNull(2) ? std::nullopt : std::optional(applies.integer(2))});
            }
            if (winners) {
                awarded = awardsAmong(*winners, m_event->id);
                // Leaves the lambda only; the queued applies are still added below.
                return;
            }
            sqlite::Statement awards(
                db, ledgersql::awardedPrizes(Dialect::Sqlite, kiosk ? "AND landing.kiosk = $2 " : "").c_str());
            awards.bind(1, m_event->id);
            if (kiosk)
                awards.bind(2, toUtf8(*kiosk));
            while (awards.step()) {
                awarded.push_back(
                    {static_cast<int>(awards.integer(0)), toGbk(awards.text(1)), awards.integer(2), awards.integer(3)});
            }
        });
        // When the file cannot be read now, the report holds the applies queued and the table.
        if (!read) {
            applied.clear();
            awarded.clear();
        }
    }
    for (const Pending &pending : m_queue) {
        if (pending.eventId != m_event->id)
            continue;
        // Queued applies follow those from the file, which keeps them in order. Each brings four
        // entries, for slots 1 to 4, with the amounts worked out when it was recorded. No awards
        // are added, as no landing waits in the queue.
        if (const auto *apply = std::get_if<ApplyEntry>(&pending.record)) {
            for (std::size_t i = 0; i < 4; ++i)
                applied.push_back({static_cast<int>(i + 1), apply->settings.prizes[i].name, apply->added[i]});
        }
    }
    return stockReport(applied, awarded, m_event->settings.prizes);
}

std::string SqliteLedger::problem() const
{
    // A record that could not be saved comes before the notice of a file moved aside, which shows
    // only while there is no failure.
    if (!m_failure.empty())
        return "中奖记录未能保存: "_gbk + m_failure;
    return m_noticeInProblem ? m_notice : std::string();
}

} // namespace sqliteledger

std::unique_ptr<Ledger> openSqliteLedger(const std::filesystem::path &file, std::string kiosk, const Clock &clock,
                                         LedgerUse use)
{
    return std::make_unique<sqliteledger::SqliteLedger>(file, std::move(kiosk), clock, use);
}

} // namespace raffle
