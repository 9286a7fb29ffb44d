/*
 * Makes one connection attempt from start to end: open, session limits, migration, then the
 * session's start time. A pg::Failure on the way becomes a reason in the Attempt, which then holds
 * no connection.
 */
#include "ledger/pg/connector.h"

#include "ledger/sql/pgschema.h"

namespace raffle::pgledger {

namespace {

using namespace std::chrono_literals;

// The first statements of a new connection: its settings and a migration, which may wait
// for another kiosk's.
constexpr std::chrono::milliseconds setupWait = 10s;

} // namespace

Keywords keywordsFor(const std::string &connection)
{
    // libpq keeps the last value of a repeated keyword, so client_encoding after dbname overrides
    // one in the connection string.
    return {{"connect_timeout", "3"},       {"keepalives", "1"},       {"keepalives_idle", "5"},
            {"keepalives_interval", "2"},   {"keepalives_count", "2"}, {"tcp_user_timeout", "9000"},
            {"application_name", "raffle"}, {"dbname", connection},    {"client_encoding", "UTF8"}};
}

Attempt connect(const Keywords &keywords)
{
    Attempt attempt;
    std::string where;
    try {
        attempt.db = pg::Connection::open(keywords);
        where = attempt.db->where();
        // One deadline covers all the setup statements together, not each of them.
        const pg::Deadline deadline = pg::in(setupWait);
        attempt.db->exec("SET statement_timeout = 5000; SET idle_in_transaction_session_timeout = 15000", deadline);
        const int version = pgschema::migrate(*attempt.db, deadline);
        if (version > pgschema::currentVersion()) {
            attempt.db.reset();
            attempt.newerVersion = version;
            attempt.where = where;
            return attempt;
        }
        pg::Result session = attempt.db->exec(
            "SELECT extract(epoch FROM backend_start)::text FROM pg_stat_activity WHERE pid = pg_backend_pid()",
            deadline);
        attempt.backendStart = session.rows() == 1 ? session.text(0, 0) : std::string();
    } catch (const pg::Failure &failure) {
        attempt.db.reset();
        attempt.reason = failure.message();
        // Empty only when open itself failed; a later failure may carry no place, so the one noted
        // after connecting is used.
        attempt.where = where.empty() ? failure.where() : where;
    }
    return attempt;
}

} // namespace raffle::pgledger
