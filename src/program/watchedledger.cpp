/*
 * Wraps another ledger and hands each call on to it. After a call that may change the ledger or
 * ask it for data, look() compares the red line and the reachability with the values last
 * announced and emits a signal for what differs. The const queries and laterCheck() pass straight
 * through without looking, so they emit nothing.
 */
#include "program/watchedledger.h"

namespace raffle {

// Takes ownership of the ledger, which must not be null, since the methods dereference it
// unchecked. Nothing is looked at yet, so signals connected after construction still report the
// first difference.
WatchedLedger::WatchedLedger(std::unique_ptr<Ledger> ledger) : m_ledger(std::move(ledger)) {}

WatchedLedger::~WatchedLedger() = default;

// Announces turns, not states: with m_reachable true, a call that finds false emits
// reachableChanged(false) once, and later calls that still find false stay silent.
void WatchedLedger::look()
{
    // Both are noted before either is announced: a handler of one may call the ledger, and
    // that call must not announce the other again.
    std::string redLine = m_ledger->redLine();
    const bool reachable = m_ledger->reachable();
    // Compared before the move below, which leaves the local string without a dependable value.
    const bool redLineTurned = redLine != m_redLine;
    const bool reachableTurned = reachable != m_reachable;
    m_redLine = std::move(redLine);
    m_reachable = reachable;
    if (reachableTurned)
        emit reachableChanged(reachable);
    if (redLineTurned)
        emit redLineChanged();
}

// The result waits in a local so that look() runs after the ledger's work; directly connected
// handlers therefore finish before the caller gets the result. The other forwarding calls that
// return a value do the same.
std::optional<LedgerEvent> WatchedLedger::currentEvent()
{
    std::optional<LedgerEvent> event = m_ledger->currentEvent();
    look();
    return event;
}

void WatchedLedger::recordApply(const QDateTime &time, const LedgerSettings &settings)
{
    m_ledger->recordApply(time, settings);
    look();
}

LandingOutcome WatchedLedger::recordLanding(const LandingRequest &landing)
{
    const LandingOutcome outcome = m_ledger->recordLanding(landing);
    look();
    return outcome;
}

void WatchedLedger::recordPhoto(const QDateTime &time, const std::string &fileName)
{
    m_ledger->recordPhoto(time, fileName);
    look();
}

void WatchedLedger::startNewEvent(const QDateTime &time, const LedgerSettings &settings)
{
    m_ledger->startNewEvent(time, settings);
    look();
}

// No look here: this only fetches the check to run later. Its outcome comes back through
// checkedLater(), which does look.
std::function<bool()> WatchedLedger::laterCheck()
{
    return m_ledger->laterCheck();
}

void WatchedLedger::checkedLater(bool sound)
{
    m_ledger->checkedLater(sound);
    look();
}

void WatchedLedger::retry()
{
    m_ledger->retry();
    look();
}

bool WatchedLedger::shared() const
{
    return m_ledger->shared();
}

// Asks the ledger itself rather than returning m_reachable, and cannot emit, so a handler of
// reachableChanged may call it without starting another round.
bool WatchedLedger::reachable() const
{
    return m_ledger->reachable();
}

CardClaim WatchedLedger::claimCard(const QDate &day, const std::string &card)
{
    const CardClaim claim = m_ledger->claimCard(day, card);
    look();
    return claim;
}

std::optional<PlanToday> WatchedLedger::planToday()
{
    std::optional<PlanToday> today = m_ledger->planToday();
    look();
    return today;
}

std::vector<WinnerRow> WatchedLedger::winners(bool allEvents)
{
    std::vector<WinnerRow> rows = m_ledger->winners(allEvents);
    look();
    return rows;
}

std::vector<WinnerRow> WatchedLedger::winnersInUtf8(bool allEvents)
{
    std::vector<WinnerRow> rows = m_ledger->winnersInUtf8(allEvents);
    look();
    return rows;
}

std::vector<StockRow> WatchedLedger::stock()
{
    std::vector<StockRow> rows = m_ledger->stock();
    look();
    return rows;
}

std::vector<StockRow> WatchedLedger::stockCounting(const std::vector<WinnerRow> &winners)
{
    std::vector<StockRow> rows = m_ledger->stockCounting(winners);
    look();
    return rows;
}

std::vector<WinnerRow> WatchedLedger::awardsNewestFirst(const std::string &kiosk, std::int64_t beforeId, int count)
{
    std::vector<WinnerRow> rows = m_ledger->awardsNewestFirst(kiosk, beforeId, count);
    look();
    return rows;
}

EventGlance WatchedLedger::glance(const std::string &kiosk, const QDate &day)
{
    EventGlance glance = m_ledger->glance(kiosk, day);
    look();
    return glance;
}

VoidResult WatchedLedger::voidAward(std::int64_t landingId, const QDateTime &time, const std::string &reason)
{
    const VoidResult result = m_ledger->voidAward(landingId, time, reason);
    look();
    return result;
}

// This and the const queries below emit nothing, so a handler of redLineChanged can read them
// freely.
std::string WatchedLedger::unreadable() const
{
    return m_ledger->unreadable();
}

std::string WatchedLedger::problem() const
{
    return m_ledger->problem();
}

std::size_t WatchedLedger::pendingCount() const
{
    return m_ledger->pendingCount();
}

std::string WatchedLedger::notice() const
{
    return m_ledger->notice();
}

} // namespace raffle
