// The records that wait in memory for the file, in order, and the event ids they go by: a
// record that opens an event is known by the id the file will give it until it is written.

#include "ledger/sqlite/ledger.h"

#include "core/gbk.h"
#include "ledger/sql/schema.h"

namespace raffle::sqliteledger {

using namespace ledgertext;

void SqliteLedger::restoreEvent()
{
    // The file that held the kiosk's event is gone (moved aside, deleted): the new one gets
    // what is queued and then the event as the kiosk shows it, so that a restart resumes it.
    ApplyEntry restore{m_clock.localDateTime(), m_event->settings,
                       m_pictureHashes,         false,
                       m_event->winnerCount,    addedBy(m_event->settings, std::nullopt)};
    m_queue.push_back({std::move(restore), m_event->id, false});
    m_eventWritten = false;
}

void SqliteLedger::enqueue(Pending pending)
{
    if (pending.opensEvent)
        ++m_queuedOpenings;
    m_queue.push_back(std::move(pending));
    flush();
}

void SqliteLedger::flush()
{
    // A file deleted or renamed under the open connection would take the records with it,
    // unseen: the ledger starts again at its name.
    if (m_db && !m_queue.empty() && m_db->fileMoved()) {
        m_db.reset();
        m_notice = "中奖记录文件已被移走或删除, 已新建记录文件"_gbk;
        m_noticeInProblem = true;
    }
    if (!m_db && !open())
        return;
    if (m_queue.empty() && !m_failure.empty()) {
        // Nothing waits, but the last record was refused: a write of the file's own version
        // number, which changes nothing, shows whether the file takes records again.
        try {
            sqlite::Transaction transaction(*m_db);
            m_db->execute(("PRAGMA user_version = " + std::to_string(ledgerschema::currentVersion())).c_str());
            transaction.commit();
        } catch (const sqlite::Failure &failure) {
            refuse(failure);
            return;
        }
    }
    bool movedAside = false;
    while (!m_queue.empty()) {
        std::int64_t eventId = 0;
        try {
            eventId = writeRecord(*m_db, m_kioskUtf8, m_queue.front());
        } catch (const sqlite::Failure &failure) {
            if (isBroken(failure) && !movedAside) {
                // Damaged while in use: a new file takes what is queued, then the kiosk's
                // whole event (see restoreEvent).
                movedAside = true;
                if (!moveAside() || !open())
                    return;
                continue;
            }
            refuse(failure);
            return;
        } catch (const std::exception &exception) {
            fail(toGbk(exception.what()));
            m_db.reset();
            return;
        }
        if (m_queue.front().opensEvent)
            --m_queuedOpenings;
        m_queue.pop_front();
        written(eventId);
    }
    m_failure.clear();
}

void SqliteLedger::refuse(const sqlite::Failure &failure)
{
    fail(reasonFor(failure, m_file));
    if (!keepsConnection(failure))
        m_db.reset();
}

void SqliteLedger::written(std::int64_t eventId)
{
    m_noticeInProblem = false;
    // Once no record that opens an event waits any more, the file's current event is the
    // kiosk's: from here on it goes by the id the file gave it.
    if (m_queuedOpenings != 0 || !m_event)
        return;
    const std::int64_t known = m_event->id;
    m_event->id = eventId;
    m_eventWritten = true;
    for (Pending &pending : m_queue) {
        if (pending.eventId == known)
            pending.eventId = eventId;
    }
}

} // namespace raffle::sqliteledger
