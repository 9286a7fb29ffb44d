#include "ledger/pg/ledger.h"

#include "core/gbk.h"
#include "ledger/ledgertext.h"
#include "ledger/reasons.h"
#include "ledger/sql/statements.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

namespace raffle {

namespace pgledger {

using namespace ledgertext;
using ledgersql::Dialect;

const std::string &connectingText()
{
    static const std::string text = "正在连接"_gbk;
    return text;
}

namespace {

// The server's time on the wall clock of the event's zone (`event` a row of events), as
// the text "2027-01-05T18:40:00"; `offset` the placeholder of the kiosk's own offset from
// UTC in seconds, for an event whose plan names no zone.
std::string serverPlanTime(const std::string &offset)
{
    return "to_char(CASE WHEN event.time_zone = '' THEN (now() AT TIME ZONE 'UTC') + make_interval(secs => " + offset +
           "::integer) ELSE now() AT TIME ZONE event.time_zone END, 'YYYY-MM-DD\"T\"HH24:MI:SS')";
}

std::int64_t kioskOffset(const Clock &clock)
{
    return clock.localDateTime().offsetFromUtc();
}

// A plan's time text from the server: a wall-clock time without a zone.
QDateTime planTimeOf(const std::string &text)
{
    return QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
}

std::optional<OpeningHours> hoursOf(const pg::Result &rows, int row, int from, int to)
{
    if (rows.isNull(row, from) || rows.isNull(row, to))
        return std::nullopt;
    const std::optional<int> opens = minuteOf(rows.text(row, from));
    const std::optional<int> closes = minuteOf(rows.text(row, to));
    if (!opens || !closes)
        return std::nullopt;
    return OpeningHours{*opens, *closes};
}

// The plan columns of a slot: daily_limit, open_from, open_to.
void bindPlan(pg::Params &params, const SlotPlan &plan)
{
    if (plan.dailyLimit)
        params.integer(*plan.dailyLimit);
    else
        params.null();
    if (plan.hours)
        params.text(minuteText(plan.hours->from)).text(minuteText(plan.hours->to));
    else
        params.null().null();
}

} // namespace

bool PostgresLedger::pickUp(std::chrono::milliseconds wait, bool start)
{
    if (m_db)
        return true;
    if (m_unreadable)
        return false;
    // A wait that dispatches events looks at the attempt in short slices.
    std::optional<Attempt> attempt;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const auto slice = pg::whileWaiting() ? std::clamp(remaining, 0ms, pg::waitSlice) : std::max(remaining, 0ms);
        attempt = m_connector.outcome(slice, start);
        if (attempt || remaining <= slice || !pg::whileWaiting())
            break;
        pg::whileWaiting()();
    }
    if (!attempt)
        return false;
    if (!attempt->db) {
        m_unreachable = attempt->newerVersion != 0 ? "服务器上的中奖记录属于较新的程序 (版本 "_gbk +
                                                         std::to_string(attempt->newerVersion) + ")"
                                                   : connectionFailureReason(attempt->reason);
        m_unreachableAt = toGbk(attempt->where);
        return false;
    }
    m_db = std::move(attempt->db);
    m_backendPid = m_db->backendPid();
    m_backendStart = attempt->backendStart;
    m_where = m_db->where();
    m_unreachable.clear();
    m_unreachableAt.clear();
    return true;
}

void PostgresLedger::lose(const pg::Failure &failure)
{
    m_db.reset();
    m_unreachable = connectionFailureReason(failure.message());
    m_unreachableAt = toGbk(m_where);
}

void PostgresLedger::refuse(const pg::Failure &failure)
{
    if (failure.connectionLost())
        lose(failure);
    else
        m_writeProblem = "中奖记录未能保存: "_gbk + toGbk(failure.message());
}

void PostgresLedger::retry()
{
    // Asked by an event dispatched while a landing waits for the server: that wait goes on.
    if (m_busy)
        return;
    if (m_db && !m_db->alive())
        lose(pg::Failure({}, "server closed the connection", true));
    if (pickUp(retryWait, true)) {
        settleDoubts();
        flushPhotos();
    }
}

std::string PostgresLedger::problem() const
{
    std::string text;
    if (!m_db && m_unreachable == connectingText()) {
        text = "正在连接中奖记录服务器"_gbk;
        if (m_settingsRefused)
            text += ", 设置未能保存"_gbk;
    } else if (!m_db) {
        // The reason first, the server after it: the panel's red line shows what fits.
        text =
            m_unreachable + (m_settingsRefused ? ", 设置未能保存到中奖记录服务器"_gbk : ", 无法连接中奖记录服务器"_gbk);
        if (!m_unreachableAt.empty())
            text += " " + m_unreachableAt;
    } else if (!m_writeProblem.empty()) {
        text = m_writeProblem;
    } else if (m_settingsRefused) {
        text = "设置未能保存到中奖记录服务器, 请重新确定设置"_gbk;
    }
    // The texts come from the server and libpq, which never repeat a password; should one
    // ever do, it is not shown.
    return pg::withoutPassword(text, m_password);
}

// ---- Writing ------------------------------------------------------------------------------

std::int64_t PostgresLedger::eventFor(const std::string &time, pg::Deadline deadline)
{
    pg::Result current = m_db->exec(currentEventId, deadline);
    if (current.rows() == 1)
        return current.integer(0, 0);
    // No event yet: it is opened under the lock, after reading again what another kiosk
    // may have opened meanwhile.
    m_db->exec(eventLock, deadline);
    pg::Result again = m_db->exec(currentEventId, deadline);
    if (again.rows() == 1)
        return again.integer(0, 0);
    return m_db->exec("INSERT INTO events (opened_at) VALUES ($1) RETURNING id", pg::Params().text(time), deadline)
        .integer(0, 0);
}

LandingOutcome PostgresLedger::writeLanding(const LandingRequest &landing, const std::string &key,
                                            pg::Deadline deadline, bool &committing)
{
    const std::string time = timeText(landing.time);
    pg::Transaction transaction(*m_db, deadline);

    // The touched slots' rows of the current event, locked: every other kiosk's landing on
    // them waits here until this transaction ends, and then reads the stock it left.
    std::string slotList = "{";
    for (const int slot : landing.touchedSlots) {
        if (!isAward(slot))
            continue;
        slotList += (slotList.size() > 1 ? "," : "") + std::to_string(slot);
    }
    slotList += "}";
    std::int64_t eventId = 0;
    PrizeTable prizes;
    // The plan of the touched slots as the locked rows hold it, and the server's time in
    // the event's zone: the kiosks' clocks never decide what a day or an hour is.
    PrizePlan plan;
    QDateTime planTime;
    if (slotList != "{}") {
        pg::Result rows = m_db->execPrepared(
            "lock_touched_slots",
            "SELECT prize.event_id, prize.slot, prize.stock, prize.name, prize.daily_limit, prize.open_from, "
            "prize.open_to, " +
                serverPlanTime("$2") +
                " FROM event_prizes AS prize JOIN events AS event ON event.id = prize.event_id WHERE prize.event_id = "
                "(SELECT id FROM events WHERE closed_at IS NULL ORDER BY id DESC LIMIT 1) "
                "AND prize.slot = ANY ($1::integer[]) ORDER BY prize.slot FOR UPDATE OF prize",
            pg::Params().text(slotList).integer(kioskOffset(m_clock)), deadline);
        for (int row = 0; row < rows.rows(); ++row) {
            eventId = rows.integer(row, 0);
            planTime = planTimeOf(rows.text(row, 7));
            const int slot = static_cast<int>(rows.integer(row, 1));
            if (!isAward(slot))
                continue;
            Prize &prize = prizes[static_cast<std::size_t>(slot - 1)];
            prize.stock = static_cast<std::int32_t>(rows.integer(row, 2));
            prize.name = toGbk(rows.text(row, 3));
            SlotPlan &slotPlan = plan.perSlot[static_cast<std::size_t>(slot - 1)];
            if (!rows.isNull(row, 4))
                slotPlan.dailyLimit = static_cast<std::int32_t>(rows.integer(row, 4));
            slotPlan.hours = hoursOf(rows, row, 5, 6);
        }
    }
    if (eventId == 0)
        eventId = eventFor(time, deadline);

    // A daily limit counts the day's awards after the lock is taken: this statement sees
    // every award that another kiosk committed while this one waited for the rows.
    std::array<bool, 4> held{};
    if (!plan.empty()) {
        DailyAwards today{};
        const bool limited = std::any_of(plan.perSlot.begin(), plan.perSlot.end(),
                                         [](const SlotPlan &slot) { return slot.dailyLimit.has_value(); });
        if (limited) {
            pg::Result counted = m_db->execPrepared(
                "count_plan_day",
                "SELECT slot, count(*) FROM landings WHERE event_id = $1 AND slot = ANY ($2::integer[]) "
                "AND plan_day = $3::date AND void_reason IS NULL GROUP BY slot",
                pg::Params().integer(eventId).text(slotList).text(planTime.date().toString(Qt::ISODate).toStdString()),
                deadline);
            for (int row = 0; row < counted.rows(); ++row) {
                const int slot = static_cast<int>(counted.integer(row, 0));
                if (isAward(slot))
                    today[static_cast<std::size_t>(slot - 1)] = static_cast<std::int32_t>(counted.integer(row, 1));
            }
        }
        held = heldBack(plan, planTime.time(), today);
    }

    LandingOutcome outcome;
    outcome.slot = awardedSlot(landing.touchedSlots, availableStock(stockOf(prizes), held));
    outcome.prizeName = noPrizeText();
    if (isAward(outcome.slot)) {
        Prize &prize = prizes[static_cast<std::size_t>(outcome.slot - 1)];
        takeOne(prize);
        outcome.prizeName = prize.name;
        outcome.stockLeft = prize.stock;
        outcome.quantity = prize.quantity;
    }

    // The slot's count, the landing's row and the winner count in one statement: one round
    // trip while the slot's row is locked. The landing counts itself through its trigger on
    // its own kiosk's row, so that kiosks landing on different slots wait for nobody; the
    // count read is the event's awards this statement sees, which are all those committed
    // before it, and this one. Its own kiosk row is counted up after the statement, out of
    // the statement's sight.
    pg::Params row;
    row.text(key).integer(eventId).text(time).integer(utcMilliseconds(landing.time)).text(m_kioskUtf8);
    if (isAward(outcome.slot))
        row.integer(outcome.slot).text(toUtf8(outcome.prizeName)).integer(outcome.stockLeft).text(outcome.quantity);
    else
        row.null().text(toUtf8(noPrizeText())).null().null();
    row.text(toUtf8(landing.card));
    if (planTime.isValid())
        row.text(planTime.date().toString(Qt::ISODate).toStdString());
    else
        row.null();
    pg::Result written = m_db->execPrepared(
        "record_landing",
        "WITH taken AS (UPDATE event_prizes SET stock = $8, quantity = $9 WHERE event_id = $2 AND slot = $6), "
        "landed AS (INSERT INTO landings (landing_key, event_id, time, utc_ms, kiosk, slot, prize, card, stock_left, "
        "plan_day) VALUES ($1, $2, $3, $4, $5, $6, $7, $10, $8, $11::date)) "
        "SELECT coalesce(sum(winners), 0) + ($6::integer IS NOT NULL)::integer FROM kiosk_winners WHERE event_id = $2",
        row, deadline);
    outcome.winnerCount = static_cast<std::int32_t>(written.integer(0, 0));
    committing = true;
    transaction.commit();
    outcome.committed = true;
    return outcome;
}

LandingOutcome PostgresLedger::recordLanding(const LandingRequest &landing)
{
    const Dispatching dispatching(*this);
    const pg::Deadline deadline = pg::in(landingWait);
    const std::string key = newKey();
    LandingOutcome notCommitted;
    notCommitted.committed = false;
    notCommitted.prizeName = noPrizeText();
    notCommitted.winnerCount = m_event ? m_event->winnerCount : 0;

    pickUp(0ms, false);
    // Earlier doubts first: a landing voided now is not counted in this one's outcome.
    settleDoubts();
    for (int attempt = 1; m_db && attempt <= 2; ++attempt) {
        bool committing = false;
        try {
            LandingOutcome outcome = writeLanding(landing, key, deadline, committing);
            m_writeProblem.clear();
            if (m_event) {
                m_event->winnerCount = outcome.winnerCount;
                if (outcome.slot != 0) {
                    Prize &prize = m_event->settings.prizes[static_cast<std::size_t>(outcome.slot - 1)];
                    prize.stock = outcome.stockLeft;
                    prize.quantity = outcome.quantity;
                }
            }
            return outcome;
        } catch (const pg::Failure &failure) {
            if (!failure.connectionLost()) {
                refuse(failure);
                return notCommitted;
            }
            const Doubt doubt{key, m_backendPid, m_backendStart};
            lose(failure);
            if (committing) {
                // The COMMIT was sent and its answer lost: the landing is looked up by its
                // key on a new connection, at once. When its fate cannot be known within the
                // wait, the participant gets the turn back and the key is kept: once the
                // server answers again, a landing it committed after all is voided, so that
                // no winner stands in the list who was never told.
                const std::optional<LandingOutcome> found = lookUpLanding(doubt, pg::in(doubtWait));
                if (found)
                    return *found;
                m_doubtful.push_back(doubt);
                return notCommitted;
            }
            // Nothing was committed: the landing runs once more on a new connection, if the
            // server answers at once (a restarted server, a connection dropped while idle).
            if (attempt == 1)
                pickUp(left(deadline), true);
        }
    }
    return notCommitted;
}

CardClaim PostgresLedger::claimCard(const QDate &day, const std::string &card)
{
    if (m_busy)
        return CardClaim::Unavailable;
    const Dispatching dispatching(*this);
    pickUp(0ms, false);
    if (!m_db)
        return CardClaim::Unavailable;
    const std::string key = newKey();
    const Doubt session{key, m_backendPid, m_backendStart};
    const std::string dayText = day.toString(Qt::ISODate).toStdString();
    const pg::Deadline deadline = pg::in(landingWait);
    try {
        pg::Result claimed = m_db->exec("INSERT INTO daily_cards (day, card, kiosk, time, claim_key) "
                                        "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (day, card) DO NOTHING RETURNING 1",
                                        pg::Params()
                                            .text(dayText)
                                            .text(toUtf8(card))
                                            .text(m_kioskUtf8)
                                            .text(timeText(m_clock.localDateTime()))
                                            .text(key),
                                        deadline);
        return claimed.rows() == 1 ? CardClaim::Accepted : CardClaim::AlreadyPlayed;
    } catch (const pg::Failure &failure) {
        refuse(failure);
        if (!failure.connectionLost())
            return CardClaim::Unavailable;
    }
    // The answer was lost: the claim is looked up by its key, as a landing is, so that a
    // card recorded here is not then turned away as played elsewhere.
    const pg::Deadline doubt = pg::in(doubtWait);
    if (!reconnectForDoubt(session, doubt))
        return CardClaim::Unavailable;
    try {
        pg::Result found = m_db->exec("SELECT claim_key = $3 FROM daily_cards WHERE day = $1 AND card = $2",
                                      pg::Params().text(dayText).text(toUtf8(card)).text(key), doubt);
        if (found.rows() == 0)
            return CardClaim::Unavailable;
        return found.boolean(0, 0) ? CardClaim::Accepted : CardClaim::AlreadyPlayed;
    } catch (const pg::Failure &failure) {
        refuse(failure);
        return CardClaim::Unavailable;
    }
}

// An apply, or a new event, is written at once or not at all. Kept for later, it would
// land after the awards and applies other kiosks made meanwhile and put back a stock they
// had already taken from: the shared event would award more than it holds. Refused, the
// operator sees why and applies again once the server is back.
void PostgresLedger::writeSettings(const QDateTime &time, const LedgerSettings &settings, bool newEvent)
{
    m_settingsRefused = true;
    if (m_busy)
        return;
    pickUp(0ms, false);
    if (!m_db)
        return;
    const std::string timeUtf8 = timeText(time);
    std::array<std::string, 4> hashes;
    for (std::size_t i = 0; i < 4; ++i)
        hashes[i] = pictureHash(settings.prizes[i].picture);
    const pg::Deadline deadline = pg::in(readWait);
    try {
        pg::Transaction transaction(*m_db, deadline);
        m_db->exec(eventLock, deadline);
        pg::Result current = m_db->exec(currentEventId, deadline);
        std::int64_t eventId = current.rows() == 1 ? current.integer(0, 0) : 0;
        if (newEvent && eventId != 0) {
            m_db->exec("UPDATE events SET closed_at = $1 WHERE closed_at IS NULL", pg::Params().text(timeUtf8),
                       deadline);
        }
        if (newEvent || eventId == 0) {
            eventId = m_db->exec("INSERT INTO events (opened_at) VALUES ($1) RETURNING id", pg::Params().text(timeUtf8),
                                 deadline)
                          .integer(0, 0);
        }

        // A picture already kept is not sent again: an apply at every start would otherwise
        // copy the same large file each time.
        for (std::size_t i = 0; i < 4; ++i) {
            if (hashes[i].empty())
                continue;
            if (m_db->exec(ledgersql::knownPicture(Dialect::Postgres), pg::Params().text(hashes[i]), deadline).rows())
                continue;
            m_db->exec(ledgersql::keepPicture(Dialect::Postgres),
                       pg::Params().text(hashes[i]).bytes(settings.prizes[i].picture), deadline);
        }

        const std::int64_t applyId =
            m_db->exec("INSERT INTO applies (event_id, time, utc_ms, kiosk, slogan, members_mode, music, time_zone, "
                       "last_day) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
                       pg::Params()
                           .integer(eventId)
                           .text(timeUtf8)
                           .integer(utcMilliseconds(time))
                           .text(m_kioskUtf8)
                           .text(toUtf8(settings.slogan))
                           .boolean(settings.membersMode)
                           .boolean(settings.music)
                           .text(settings.plan.timeZone)
                           .text(settings.plan.lastDay.isValid()
                                     ? settings.plan.lastDay.toString(Qt::ISODate).toStdString()
                                     : std::string()),
                       deadline)
                .integer(0, 0);
        // The prize table before the event's own row, in the order of the slots, as an award
        // locks them, so that neither waits for the other in a circle (an award only shares
        // the event's key, which the apply's change of the event leaves alone). Locked
        // first, so that what an apply adds to a slot is measured against a stock no award
        // changes meanwhile.
        m_db->exec("SELECT 1 FROM event_prizes WHERE event_id = $1 ORDER BY slot FOR UPDATE",
                   pg::Params().integer(eventId), deadline);
        for (std::size_t i = 0; i < 4; ++i) {
            const Prize &prize = settings.prizes[i];
            const auto params = [&](std::int64_t id) {
                pg::Params params;
                params.integer(id)
                    .integer(static_cast<std::int64_t>(i + 1))
                    .text(toUtf8(prize.name))
                    .text(toUtf8(prize.quantity))
                    .integer(prize.stock);
                if (hashes[i].empty())
                    params.null();
                else
                    params.text(hashes[i]);
                return params;
            };
            pg::Params applied = params(applyId).integer(eventId);
            bindPlan(applied, settings.plan.perSlot[i]);
            m_db->exec(
                "INSERT INTO apply_prizes (apply_id, slot, name, quantity, stock, picture, added, daily_limit, "
                "open_from, open_to) "
                "VALUES ($1, $2, $3, $4, $5, $6, ($5::integer)::bigint - coalesce((SELECT stock FROM event_prizes "
                "WHERE event_id = $7 AND slot = $2 AND name = $3), 0), $8, $9, $10)",
                applied, deadline);
            m_db->exec(ledgersql::prizeUpsert(Dialect::Postgres, true), params(eventId), deadline);
            pg::Params planned;
            planned.integer(eventId).integer(static_cast<std::int64_t>(i + 1));
            bindPlan(planned, settings.plan.perSlot[i]);
            m_db->exec("UPDATE event_prizes SET daily_limit = $3, open_from = $4, open_to = $5 "
                       "WHERE event_id = $1 AND slot = $2",
                       planned, deadline);
        }
        pg::Params event;
        event.integer(eventId)
            .text(toUtf8(settings.slogan))
            .boolean(settings.membersMode)
            .boolean(settings.music)
            .text(settings.plan.timeZone);
        if (settings.plan.lastDay.isValid())
            event.text(settings.plan.lastDay.toString(Qt::ISODate).toStdString());
        else
            event.null();
        m_db->exec("UPDATE events SET slogan = $2, members_mode = $3, music = $4, time_zone = $5, last_day = $6 "
                   "WHERE id = $1",
                   event, deadline);
        // A lost answer to this COMMIT leaves the apply refused for the operator even if the
        // server took it: applying again is harmless, unlike an award counted twice.
        transaction.commit();
        m_settingsRefused = false;
        m_writeProblem.clear();
    } catch (const pg::Failure &failure) {
        refuse(failure);
    }
}

void PostgresLedger::recordPhoto(const QDateTime &time, const std::string &fileName)
{
    // A photo only adds its own row, so it may wait in memory for the server without
    // changing what the kiosks share.
    m_photos.push_back({time, fileName});
    if (m_busy)
        return;
    pickUp(0ms, false);
    flushPhotos();
}

void PostgresLedger::flushPhotos()
{
    while (m_db && !m_photos.empty()) {
        const PhotoEntry &photo = m_photos.front();
        const std::string time = timeText(photo.time);
        const pg::Deadline deadline = pg::in(readWait);
        try {
            pg::Transaction transaction(*m_db, deadline);
            const std::int64_t eventId = eventFor(time, deadline);
            // The photo shows this kiosk's winner: the latest award of this kiosk in the
            // event, when it came at most ten minutes before the photo. Another kiosk's
            // award, however recent, is not the one in front of this camera.
            m_db->exec("INSERT INTO photos (event_id, time, utc_ms, kiosk, file_name, landing_id) "
                       "SELECT $1, $2, $3, $4, $5, (SELECT latest.id FROM (SELECT id, utc_ms FROM landings "
                       "WHERE event_id = $1 AND kiosk = $4 AND slot IS NOT NULL AND void_reason IS NULL ORDER BY id "
                       "DESC LIMIT 1) AS latest "
                       "WHERE $3::bigint - latest.utc_ms BETWEEN 0 AND $6)",
                       pg::Params()
                           .integer(eventId)
                           .text(time)
                           .integer(utcMilliseconds(photo.time))
                           .text(m_kioskUtf8)
                           .text(toUtf8(photo.fileName))
                           .integer(photoWindowMilliseconds),
                       deadline);
            transaction.commit();
            m_photos.pop_front();
            m_writeProblem.clear();
        } catch (const pg::Failure &failure) {
            refuse(failure);
            return;
        }
    }
}

// ---- Reading ------------------------------------------------------------------------------

void PostgresLedger::loadPictures(const std::set<std::string> &hashes)
{
    std::map<std::string, QByteArray> pictures;
    std::string missing;
    for (const std::string &hash : hashes) {
        if (auto known = m_pictures.find(hash); known != m_pictures.end())
            pictures.insert(*known);
        else
            missing += (missing.empty() ? "" : ",") + hash;
    }
    if (!missing.empty()) {
        // Hashes are hex digits: the array's text needs no quoting.
        pg::Result loaded = m_db->exec("SELECT hash, bytes FROM pictures WHERE hash = ANY ($1::text[])",
                                       pg::Params().text("{" + missing + "}"), pg::in(readWait));
        for (int row = 0; row < loaded.rows(); ++row)
            pictures[loaded.text(row, 0)] = loaded.bytes(row, 1);
    }
    // Only the current event's pictures stay in memory.
    m_pictures = std::move(pictures);
}

std::optional<LedgerEvent> PostgresLedger::currentEvent()
{
    if (!m_busy)
        pickUp(0ms, false);
    if (m_db && !m_busy) {
        try {
            // One statement, so that the winner count and the prize table come from the
            // same moment of the server.
            pg::Result rows = m_db->exec(
                "SELECT event.id, (SELECT coalesce(sum(winners), 0) FROM kiosk_winners WHERE event_id = event.id), "
                "event.slogan, event.members_mode, event.music, prize.slot, "
                "prize.name, prize.quantity, prize.stock, prize.picture, event.time_zone, prize.daily_limit, "
                "prize.open_from, prize.open_to, event.last_day FROM (SELECT * FROM events "
                "WHERE closed_at IS NULL ORDER BY id DESC LIMIT 1) AS event "
                "LEFT JOIN event_prizes AS prize ON prize.event_id = event.id ORDER BY prize.slot",
                pg::in(readWait));
            if (rows.rows() == 0) {
                m_event.reset();
            } else {
                LedgerEvent event;
                event.id = rows.integer(0, 0);
                event.winnerCount = static_cast<std::int32_t>(rows.integer(0, 1));
                event.settings.slogan = toGbk(rows.text(0, 2));
                event.settings.membersMode = rows.boolean(0, 3);
                event.settings.music = rows.boolean(0, 4);
                event.settings.plan.timeZone = rows.text(0, 10);
                if (!rows.isNull(0, 14))
                    event.settings.plan.lastDay =
                        QDate::fromString(QString::fromStdString(rows.text(0, 14)), Qt::ISODate);
                std::array<std::string, 4> hashes;
                for (int row = 0; row < rows.rows(); ++row) {
                    if (rows.isNull(row, 5) || !isAward(static_cast<int>(rows.integer(row, 5))))
                        continue;
                    const auto slot = static_cast<std::size_t>(rows.integer(row, 5) - 1);
                    Prize &prize = event.settings.prizes[slot];
                    prize.name = toGbk(rows.text(row, 6));
                    prize.quantity = toGbk(rows.text(row, 7));
                    prize.stock = static_cast<std::int32_t>(rows.integer(row, 8));
                    hashes[slot] = rows.isNull(row, 9) ? std::string() : rows.text(row, 9);
                    SlotPlan &plan = event.settings.plan.perSlot[slot];
                    if (!rows.isNull(row, 11))
                        plan.dailyLimit = static_cast<std::int32_t>(rows.integer(row, 11));
                    plan.hours = hoursOf(rows, row, 12, 13);
                }
                std::set<std::string> wanted;
                for (const std::string &hash : hashes) {
                    if (!hash.empty())
                        wanted.insert(hash);
                }
                loadPictures(wanted);
                for (std::size_t i = 0; i < 4; ++i) {
                    if (!hashes[i].empty())
                        event.settings.prizes[i].picture = m_pictures[hashes[i]];
                }
                m_event = std::move(event);
            }
        } catch (const pg::Failure &failure) {
            // What was read last is shown while the server is away.
            if (failure.connectionLost())
                lose(failure);
        }
    }
    if (!m_event)
        return std::nullopt;
    return asShown(*m_event);
}

std::optional<PlanToday> PostgresLedger::planToday()
{
    if (m_busy)
        return std::nullopt;
    pickUp(0ms, false);
    if (!m_db)
        return std::nullopt;
    try {
        const pg::Deadline deadline = pg::in(readWait);
        pg::Result now = m_db->exec("SELECT event.id, " + serverPlanTime("$1") +
                                        ", (SELECT count(*) FROM landings WHERE event_id = event.id AND utc_ms > "
                                        "(extract(epoch FROM now()) * 1000)::bigint - 3600000) "
                                        "FROM events AS event WHERE closed_at IS NULL ORDER BY id DESC LIMIT 1",
                                    pg::Params().integer(kioskOffset(m_clock)), deadline);
        if (now.rows() != 1)
            return std::nullopt;
        PlanToday today;
        today.time = planTimeOf(now.text(0, 1));
        today.landingsLastHour = static_cast<std::int32_t>(now.integer(0, 2));
        pg::Result counted = m_db->exec(
            "SELECT slot, count(*) FROM landings WHERE event_id = $1 AND slot IS NOT NULL "
            "AND plan_day = $2::date AND void_reason IS NULL GROUP BY slot",
            pg::Params().integer(now.integer(0, 0)).text(today.time.date().toString(Qt::ISODate).toStdString()),
            deadline);
        for (int row = 0; row < counted.rows(); ++row) {
            const int slot = static_cast<int>(counted.integer(row, 0));
            if (isAward(slot))
                today.awarded[static_cast<std::size_t>(slot - 1)] = static_cast<std::int32_t>(counted.integer(row, 1));
        }
        return today;
    } catch (const pg::Failure &failure) {
        if (failure.connectionLost())
            lose(failure);
        return std::nullopt;
    }
}

std::vector<WinnerRow> PostgresLedger::winners(bool allEvents)
{
    return listWinners(allEvents, false);
}

std::vector<WinnerRow> PostgresLedger::winnersInUtf8(bool allEvents)
{
    return listWinners(allEvents, true);
}

namespace {

// A row of ledgersql::winners() or awardsNewestFirst(), its texts through `text`.
template <typename Text> WinnerRow readWinner(const pg::Result &found, int row, const Text &text)
{
    return {found.integer(row, 0),    found.text(row, 1),
            text(found.text(row, 2)), static_cast<int>(found.integer(row, 3)),
            text(found.text(row, 4)), text(found.text(row, 5)),
            text(found.text(row, 6)), found.integer(row, 7),
            text(found.text(row, 8)), found.text(row, 9),
            text(found.text(row, 10))};
}

} // namespace

std::vector<WinnerRow> PostgresLedger::listWinners(bool allEvents, bool utf8)
{
    // The server's texts are UTF-8: the connection's client encoding.
    const auto text = [utf8](std::string value) { return utf8 ? value : toGbk(value); };
    std::vector<WinnerRow> rows;
    if (m_busy)
        return rows;
    pickUp(0ms, false);
    if (!m_db)
        return rows;
    // The export lists the operator's voids; the winners are those that stand.
    const std::string which = std::string(utf8 ? "" : "AND landing.void_reason IS NULL ") +
                              (allEvents ? "" : std::string("AND landing.event_id = (") + currentEventId + ") ");
    try {
        pg::Result found = m_db->exec(ledgersql::winners(Dialect::Postgres, which), pg::in(listWait));
        rows.reserve(static_cast<std::size_t>(found.rows()));
        for (int row = 0; row < found.rows(); ++row)
            rows.push_back(readWinner(found, row, text));
    } catch (const pg::Failure &failure) {
        if (failure.connectionLost())
            lose(failure);
        rows.clear();
    }
    return rows;
}

std::vector<WinnerRow> PostgresLedger::awardsNewestFirst(const std::string &kiosk, std::int64_t beforeId, int count)
{
    std::vector<WinnerRow> rows;
    if (m_busy || count <= 0)
        return rows;
    pickUp(0ms, false);
    if (!m_db)
        return rows;
    const auto text = [](const std::string &value) { return toGbk(value); };
    try {
        pg::Result current = m_db->exec(currentEventId, pg::in(readWait));
        if (current.rows() != 1)
            return rows;
        pg::Params params;
        params.integer(current.integer(0, 0)).integer(beforeId).integer(count);
        if (!kiosk.empty())
            params.text(toUtf8(kiosk));
        pg::Result found =
            m_db->exec(ledgersql::awardsNewestFirst(Dialect::Postgres, kiosk.empty() ? "" : "AND landing.kiosk = $4 "),
                       params, pg::in(readWait));
        for (int row = 0; row < found.rows(); ++row)
            rows.push_back(readWinner(found, row, text));
    } catch (const pg::Failure &failure) {
        if (failure.connectionLost())
            lose(failure);
        rows.clear();
    }
    return rows;
}

EventGlance PostgresLedger::glance(const std::string &kiosk, const QDate &day)
{
    EventGlance glance;
    if (m_busy)
        return glance;
    glance.stock = readStock(nullptr, kiosk.empty() ? nullptr : &kiosk);
    glance.listed = listedIn(glance.stock);
    if (!m_db)
        return glance;
    const std::string kioskUtf8 = toUtf8(kiosk);
    try {
        const pg::Deadline deadline = pg::in(readWait);
        pg::Result current = m_db->exec(currentEventId, deadline);
        if (current.rows() != 1)
            return glance;
        const std::int64_t eventId = current.integer(0, 0);
        pg::Params hourParams;
        hourParams.integer(eventId).text(day.toString(Qt::ISODate).toStdString());
        if (!kiosk.empty())
            hourParams.text(kioskUtf8);
        pg::Result hours =
            m_db->exec(ledgersql::awardsPerHour(Dialect::Postgres, kiosk.empty() ? "" : "AND landing.kiosk = $3 "),
                       hourParams, deadline);
        for (int row = 0; row < hours.rows(); ++row) {
            const int hour = QByteArray::fromStdString(hours.text(row, 0)).toInt();
            if (hour >= 0 && hour < 24)
                glance.perHour[static_cast<std::size_t>(hour)] = hours.integer(row, 1);
        }
        pg::Result kiosks =
            m_db->exec(ledgersql::awardingKiosks(Dialect::Postgres), pg::Params().integer(eventId), deadline);
        for (int row = 0; row < kiosks.rows(); ++row)
            glance.kiosks.push_back(toGbk(kiosks.text(row, 0)));
    } catch (const pg::Failure &failure) {
        if (failure.connectionLost())
            lose(failure);
        glance.perHour = {};
        glance.kiosks.clear();
    }
    return glance;
}

VoidResult PostgresLedger::voidAward(std::int64_t landingId, const QDateTime &time, const std::string &reason)
{
    if (m_busy)
        return VoidResult::NotWritten;
    pickUp(0ms, false);
    if (!m_db)
        return VoidResult::NotWritten;
    const pg::Deadline deadline = pg::in(readWait);
    try {
        pg::Transaction transaction(*m_db, deadline);
        // The slot's row first, then the landing, as an award takes them: a void and an
        // award at another kiosk never wait for each other in a circle. The landing's row
        // locked, so that two kiosks voiding it at once void it once; its trigger uncounts
        // its winner on its kiosk's row.
        pg::Result slot =
            m_db->exec("SELECT slot FROM landings WHERE id = $1", pg::Params().integer(landingId), deadline);
        AwardOnRecord award;
        std::string prizeName; // UTF-8
        std::int64_t eventId = 0;
        if (slot.rows() == 1 && !slot.isNull(0, 0)) {
            m_db->exec("SELECT 1 FROM event_prizes WHERE event_id = (SELECT event_id FROM landings WHERE id = $1) "
                       "AND slot = $2 FOR UPDATE",
                       pg::Params().integer(landingId).integer(slot.integer(0, 0)), deadline);
        }
        pg::Result landing = m_db->exec("SELECT event_id, slot, prize, void_reason IS NOT NULL, voided_by IS NULL "
                                        "FROM landings WHERE id = $1 FOR UPDATE",
                                        pg::Params().integer(landingId), deadline);
        if (landing.rows() == 1) {
            // A landing voided as never announced is no award the operator saw.
            const bool unannounced = landing.boolean(0, 3) && landing.boolean(0, 4);
            award.found = !unannounced;
            award.eventId = landing.integer(0, 0);
            award.slot = landing.isNull(0, 1) ? 0 : static_cast<int>(landing.integer(0, 1));
            prizeName = landing.text(0, 2);
            award.voided = landing.boolean(0, 3);
        }
        pg::Result current = m_db->exec(currentEventId, deadline);
        eventId = current.rows() == 1 ? current.integer(0, 0) : 0;
        if (const std::optional<VoidResult> refused = refusalOf(judgeVoid(award, eventId)))
            return *refused;
        m_db->exec("UPDATE landings SET void_reason = $2, voided_at = $3, voided_by = $4 WHERE id = $1",
                   pg::Params().integer(landingId).text(toUtf8(reason)).text(timeText(time)).text(m_kioskUtf8),
                   deadline);
        pg::Result prize =
            m_db->exec("SELECT name, quantity, stock FROM event_prizes WHERE event_id = $1 AND slot = $2",
                       pg::Params().integer(eventId).integer(award.slot), deadline);
        Prize slotPrize;
        if (prize.rows() == 1) {
            slotPrize.name = prize.text(0, 0);
            slotPrize.quantity = prize.text(0, 1);
            slotPrize.stock = static_cast<std::int32_t>(prize.integer(0, 2));
        }
        if (giveOneBack(slotPrize, prizeName)) {
            m_db->exec(
                "UPDATE event_prizes SET stock = $3, quantity = $4 WHERE event_id = $1 AND slot = $2",
                pg::Params().integer(eventId).integer(award.slot).integer(slotPrize.stock).text(slotPrize.quantity),
                deadline);
        }
        // A lost answer to this COMMIT leaves the void unknown to the operator, who sees the
        // list again: a void once recorded is found there, and voiding again is refused.
        transaction.commit();
        m_writeProblem.clear();
        return VoidResult::Voided;
    } catch (const pg::Failure &failure) {
        refuse(failure);
        return VoidResult::NotWritten;
    }
}

std::vector<StockRow> PostgresLedger::stock()
{
    return readStock(nullptr);
}

std::vector<StockRow> PostgresLedger::stockCounting(const std::vector<WinnerRow> &winners)
{
    return readStock(&winners);
}

std::vector<StockRow> PostgresLedger::readStock(const std::vector<WinnerRow> *winners, const std::string *kiosk)
{
    if (m_busy)
        return {};
    pickUp(0ms, false);
    if (!m_db)
        return {};
    try {
        const pg::Deadline deadline = pg::in(listWait);
        pg::Transaction transaction(*m_db, deadline);
        // One snapshot for the three reads, so that the report adds up.
        m_db->exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY", deadline);
        pg::Result current = m_db->exec(currentEventId, deadline);
        if (current.rows() != 1)
            return {};
        const std::int64_t eventId = current.integer(0, 0);
        std::vector<AppliedPrize> applied;
        pg::Result applies =
            m_db->exec(ledgersql::appliedPrizes(Dialect::Postgres), pg::Params().integer(eventId), deadline);
        for (int row = 0; row < applies.rows(); ++row) {
            applied.push_back({static_cast<int>(applies.integer(row, 0)), toGbk(applies.text(row, 1)),
                               applies.isNull(row, 2) ? std::nullopt : std::optional(applies.integer(row, 2))});
        }
        std::vector<AwardedPrize> awarded;
        if (winners) {
            awarded = awardsAmong(*winners, eventId);
        } else {
            pg::Params params;
            params.integer(eventId);
            if (kiosk)
                params.text(toUtf8(*kiosk));
            pg::Result awards = m_db->exec(
                ledgersql::awardedPrizes(Dialect::Postgres, kiosk ? "AND landing.kiosk = $2 " : ""), params, deadline);
            for (int row = 0; row < awards.rows(); ++row) {
                awarded.push_back({static_cast<int>(awards.integer(row, 0)), toGbk(awards.text(row, 1)),
                                   awards.integer(row, 2), awards.integer(row, 3)});
            }
        }
        PrizeTable table;
        pg::Result prizes = m_db->exec("SELECT slot, name, stock FROM event_prizes WHERE event_id = $1",
                                       pg::Params().integer(eventId), deadline);
        for (int row = 0; row < prizes.rows(); ++row) {
            const int slot = static_cast<int>(prizes.integer(row, 0));
            if (!isAward(slot))
                continue;
            table[static_cast<std::size_t>(slot - 1)].name = toGbk(prizes.text(row, 1));
            table[static_cast<std::size_t>(slot - 1)].stock = static_cast<std::int32_t>(prizes.integer(row, 2));
        }
        transaction.commit();
        return stockReport(applied, awarded, table);
    } catch (const pg::Failure &failure) {
        if (failure.connectionLost())
            lose(failure);
        return {};
    }
}

} // namespace pgledger

std::unique_ptr<Ledger> openPostgresLedger(const std::string &connection, std::string kiosk, const Clock &clock)
{
    return std::make_unique<pgledger::PostgresLedger>(connection, std::move(kiosk), clock);
}

} // namespace raffle