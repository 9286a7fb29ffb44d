#include "ledger/sql/statements.h"

#include <cctype>

namespace raffle::ledgersql {

std::string in(Dialect dialect, std::string_view text)
{
    std::string converted(text);
    if (dialect == Dialect::Sqlite) {
        // No statement of the ledger holds a '$' but in its placeholders.
        for (std::size_t at = 0; at + 1 < converted.size(); ++at) {
            if (converted[at] == '$' && std::isdigit(static_cast<unsigned char>(converted[at + 1])))
                converted[at] = '?';
        }
    }
    return converted;
}

std::string prizeUpsert(Dialect dialect, bool picture)
{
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
    return in(dialect, "INSERT INTO pictures (hash, bytes) VALUES ($1, $2) ON CONFLICT (hash) DO NOTHING");
}

std::string winners(Dialect dialect, std::string_view conditions)
{
    return in(dialect, "SELECT landing.event_id, landing.time, landing.kiosk, landing.slot, landing.prize, "
                       "landing.card, (SELECT photo.file_name FROM photos AS photo WHERE photo.landing_id = "
                       "landing.id ORDER BY photo.id DESC LIMIT 1) FROM landings AS landing "
                       "WHERE landing.slot IS NOT NULL " +
                           std::string(conditions) + "ORDER BY landing.id");
}

std::string appliedPrizes(Dialect dialect)
{
    return in(dialect, "SELECT prize.slot, prize.name, prize.added FROM apply_prizes AS prize "
                       "JOIN applies AS apply ON apply.id = prize.apply_id "
                       "WHERE apply.event_id = $1 ORDER BY prize.apply_id, prize.slot");
}

std::string awardedPrizes(Dialect dialect, std::string_view conditions)
{
    return in(dialect, "SELECT slot, prize, count(*) FROM landings WHERE event_id = $1 AND slot IS NOT NULL " +
                           std::string(conditions) + "GROUP BY slot, prize ORDER BY min(id)");
}

} // namespace raffle::ledgersql
