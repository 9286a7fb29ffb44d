/*
 * Builds SQL texts only and runs none of them. Each public builder writes its statement with
 * PostgreSQL's placeholders and passes the finished text through in() last, so the caller's
 * conditions are converted along with it. The two award lists share one select, and with the kiosk
 * list and the award counts one filter on voided landings, so these agree on which landings were
 * awards. Conditions are joined on as plain text after a WHERE clause that ends in a space, so
 * they must start with AND and end in a space, or be empty.
 */
#include "ledger/sql/statements.h"

#include <cctype>

namespace raffle::ledgersql {

std::string in(Dialect dialect, std::string_view text)
{
    std::string converted(text);
    if (dialect == Dialect::Sqlite) {
        // No statement of the ledger holds a '$' but in its placeholders.
        for (std::size_t at = 0; at + 1 < converted.size(); ++at) {
            // Only the sign changes, so $12 becomes ?12 and a number used twice still binds one
            // value. isdigit is undefined for negative values, which a plain char of UTF-8 text
            // can have, hence the cast.
            if (converted[at] == '$' && std::isdigit(static_cast<unsigned char>(converted[at + 1])))
                converted[at] = '?';
        }
    }
    return converted;
}

std::string prizeUpsert(Dialect dialect, bool picture)
{
    // excluded is the row the insert proposed. A slot without a row yet gets a null picture from
    // the short form; the long form bound to null clears a stored one.
    return in(dialect, picture ? "INSERT INTO event_prizes (event_id, slot, name, quantity, stock, picture) "
                                 "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (event_id, slot) DO UPDATE SET "
                                 "name = excluded.name, quantity = excluded.quantity, stock = excluded.stock, "
                                 "picture = excluded.picture"
                               : "INSERT INTO event_prizes (event_id, slot, name, quantity, stock) "
                                 "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (event_id, slot) DO UPDATE SET "
                                 "name = excluded.name, quantity = excluded.quantity, stock = excluded.stock");
}

std::string knownPicture(Dialect dialect)
{
    return in(dialect, "SELECT 1 FROM pictures WHERE hash = $1");
}

std::string keepPicture(Dialect dialect)
{
    // Without DO NOTHING a second insert of the hash would break the primary key, and on
    // PostgreSQL that error aborts the whole transaction around it.
    return in(dialect, "INSERT INTO pictures (hash, bytes) VALUES ($1, $2) ON CONFLICT (hash) DO NOTHING");
}

namespace {

// The landings the lists show: awards, standing or voided by the operator. A landing voided
// because its kiosk never announced it (no one voided it: voided_by is empty) was no award
// anyone saw.
constexpr std::string_view announced =
    "WHERE landing.slot IS NOT NULL AND (landing.void_reason IS NULL OR landing.voided_by IS NOT NULL) ";

std::string awardsSelect()
{
    // Rows are read by column position, so a new column belongs at the end. The photo is a
    // subquery because a join would repeat a landing for each of its photos; without a photo it is
    // null.
    return "SELECT landing.event_id, landing.time, landing.kiosk, landing.slot, landing.prize, "
           "landing.card, (SELECT photo.file_name FROM photos AS photo WHERE photo.landing_id = "
           "landing.id ORDER BY photo.id DESC LIMIT 1), landing.id, landing.void_reason, landing.voided_at, "
           "landing.voided_by FROM landings AS landing " +
           std::string(announced);
}

} // namespace

std::string winners(Dialect dialect, std::string_view conditions)
{
    return in(dialect, awardsSelect() + std::string(conditions) + "ORDER BY landing.id");
}

std::string awardsNewestFirst(Dialect dialect, std::string_view conditions)
{
    // The casts give PostgreSQL a type for $2. Paging goes by id, so new awards don't shift later
    // pages: with $2 = 41 and $3 = 20 come at most twenty awards, from id 40 down.
    return in(dialect,
              awardsSelect() +
                  "AND landing.event_id = $1 AND (CAST($2 AS bigint) = 0 OR landing.id < CAST($2 AS bigint)) " +
                  std::string(conditions) + "ORDER BY landing.id DESC LIMIT $3");
}

std::string awardsPerHour(Dialect dialect, std::string_view conditions)
{
    // substr counts from 1: in "2026-12-16T16:34:28+01:00" characters 1 to 10 are the day and 12
    // to 13 the hour, "16". An hour without awards has no row, and the rows come in no set order.
    return in(dialect, "SELECT substr(landing.time, 12, 2), count(*) FROM landings AS landing "
                       "WHERE landing.event_id = $1 AND landing.slot IS NOT NULL AND landing.void_reason IS NULL "
                       "AND substr(landing.time, 1, 10) = $2 " +
                           std::string(conditions) + "GROUP BY substr(landing.time, 12, 2)");
}

std::string awardingKiosks(Dialect dialect)
{
    // A kiosk stays listed even when the operator has voided all its awards.
    return in(dialect, "SELECT DISTINCT landing.kiosk FROM landings AS landing " + std::string(announced) +
                           "AND landing.event_id = $1 ORDER BY landing.kiosk");
}

std::string appliedPrizes(Dialect dialect)
{
    // One row per apply and slot, not summed; added is null for applies made before that column
    // existed.
    return in(dialect, "SELECT prize.slot, prize.name, prize.added FROM apply_prizes AS prize "
                       "JOIN applies AS apply ON apply.id = prize.apply_id "
                       "WHERE apply.event_id = $1 ORDER BY prize.apply_id, prize.slot");
}

std::string awardedPrizes(Dialect dialect, std::string_view conditions)
{
    // The filter has already dropped unannounced landings, so the second sum counts the operator's
    // voids alone: one standing, one voided by the operator and one never announced give 1 and 1.
    return in(dialect, "SELECT landing.slot, landing.prize, "
                       "sum(CASE WHEN landing.void_reason IS NULL THEN 1 ELSE 0 END), "
                       "sum(CASE WHEN landing.void_reason IS NULL THEN 0 ELSE 1 END) FROM landings AS landing " +
                           std::string(announced) + "AND landing.event_id = $1 " + std::string(conditions) +
                           "GROUP BY landing.slot, landing.prize ORDER BY min(landing.id)");
}

} // namespace raffle::ledgersql
