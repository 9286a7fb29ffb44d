// The landings and card claims whose COMMIT's answer was lost: looked up by their key on a
// new connection once the old session has ended, or, when that cannot be learnt in time,
// kept and voided at the next contact with the server if it committed them after all.

#include "ledger/pg/ledger.h"

#include "core/gbk.h"
#include "ledger/ledgertext.h"

#include <QRandomGenerator>

#include <algorithm>

namespace raffle::pgledger {

using namespace ledgertext;

std::string newKey()
{
    QRandomGenerator *random = QRandomGenerator::system();
    QByteArray bits(16, '\0');
    random->fillRange(reinterpret_cast<quint32 *>(bits.data()), 4);
    return bits.toHex().toStdString();
}

std::chrono::milliseconds left(pg::Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

void PostgresLedger::settleDoubts()
{
    const std::string now = timeText(m_clock.localDateTime());
    while (m_db && !m_doubtful.empty()) {
        if (!reconnectForDoubt(m_doubtful.back(), pg::in(doubtWait)))
            return;
        // One statement: the landing voided and its stock back, or nothing when the server
        // never committed it. Either way its fate is known. The landing's trigger uncounts
        // its winner.
        try {
            m_db->exec("WITH voided AS (UPDATE landings SET void_reason = $2, voided_at = $3 "
                       "WHERE landing_key = $1 AND slot IS NOT NULL AND void_reason IS NULL "
                       "RETURNING event_id, slot, prize) "
                       "UPDATE event_prizes AS prize SET stock = prize.stock + 1, "
                       "quantity = (prize.stock + 1)::text FROM voided WHERE prize.event_id = voided.event_id "
                       "AND prize.slot = voided.slot AND prize.name = voided.prize AND prize.stock < 2147483647",
                       pg::Params().text(m_doubtful.back().key).text(toUtf8("未公布"_gbk)).text(now), pg::in(readWait));
            m_doubtful.pop_back();
        } catch (const pg::Failure &failure) {
            refuse(failure);
            return;
        }
    }
}

bool PostgresLedger::reconnectForDoubt(const Doubt &doubt, pg::Deadline deadline)
{
    if (!pickUp(left(deadline), true))
        return false;
    // The old session may still be at work on the server (the answer, not the server, was
    // lost, or the session stands still): it is ended first, so that what it did is final
    // before it is looked up. One that does not end in time (a stopped process) may still
    // commit: its landing stays in doubt.
    try {
        return m_db
            ->exec("SELECT coalesce((SELECT pg_terminate_backend(pid, 1000) FROM pg_stat_activity "
                   "WHERE pid = $1 AND extract(epoch FROM backend_start)::text = $2), true)",
                   pg::Params().integer(doubt.backendPid).text(doubt.backendStart), deadline)
            .boolean(0, 0);
    } catch (const pg::Failure &failure) {
        if (failure.connectionLost())
            lose(failure);
        return false;
    }
}

std::optional<LandingOutcome> PostgresLedger::lookUpLanding(const Doubt &doubt, pg::Deadline deadline)
{
    const std::string &key = doubt.key;
    if (!reconnectForDoubt(doubt, deadline))
        return std::nullopt;
    try {
        pg::Result found = m_db->exec("SELECT landing.slot, landing.prize, landing.stock_left, "
                                      "(SELECT coalesce(sum(winners), 0) FROM kiosk_winners "
                                      "WHERE event_id = landing.event_id) "
                                      "FROM landings AS landing WHERE landing.landing_key = $1",
                                      pg::Params().text(key), deadline);
        LandingOutcome outcome;
        outcome.committed = found.rows() == 1;
        outcome.prizeName = noPrizeText();
        if (outcome.committed && !found.isNull(0, 0)) {
            outcome.slot = static_cast<int>(found.integer(0, 0));
            outcome.prizeName = toGbk(found.text(0, 1));
            outcome.stockLeft = static_cast<std::int32_t>(found.integer(0, 2));
            outcome.quantity = std::to_string(outcome.stockLeft);
        }
        if (outcome.committed)
            outcome.winnerCount = static_cast<std::int32_t>(found.integer(0, 3));
        return outcome;
    } catch (const pg::Failure &failure) {
        if (failure.connectionLost())
            lose(failure);
        return std::nullopt;
    }
}

} // namespace raffle::pgledger
