#pragma once

#include "ledger/ledger.h"

#include <QObject>

#include <memory>
#include <string>

namespace raffle {

// The program's ledger: every call the program makes passes through here to the ledger it
// opened, and after each one the ledger's state for the operator is looked at again. What
// shows that state (the settings panel's red line, the start button) follows the two
// signals, connected once by the program, instead of each handler copying it.
//
// The state starts as a window without a ledger shows it, all well: the first call that
// finds otherwise announces it. A call made while another waits (a shared ledger's events
// dispatched meanwhile) announces its change as it returns.
class WatchedLedger final : public QObject, public Ledger {
    Q_OBJECT

public:
    explicit WatchedLedger(std::unique_ptr<Ledger> ledger);
    ~WatchedLedger() override;

    std::optional<LedgerEvent> currentEvent() override;
    void recordApply(const QDateTime &time, const LedgerSettings &settings) override;
    LandingOutcome recordLanding(const LandingRequest &landing) override;
    void recordPhoto(const QDateTime &time, const std::string &fileName) override;
    void startNewEvent(const QDateTime &time, const LedgerSettings &settings) override;
    void retry() override;
    bool shared() const override;
    bool reachable() const override;
    CardClaim claimCard(const QDate &day, const std::string &card) override;
    std::optional<PlanToday> planToday() override;
    std::vector<WinnerRow> winners(bool allEvents) override;
    std::vector<WinnerRow> winnersInUtf8(bool allEvents) override;
    std::vector<StockRow> stock() override;
    std::vector<StockRow> stockCounting(const std::vector<WinnerRow> &winners) override;
    std::vector<WinnerRow> awardsNewestFirst(const std::string &kiosk, std::int64_t beforeId, int count) override;
    EventGlance glance(const std::string &kiosk, const QDate &day) override;
    VoidResult voidAward(std::int64_t landingId, const QDateTime &time, const std::string &reason) override;
    std::string unreadable() const override;
    std::string problem() const override;
    std::size_t pendingCount() const override;
    std::string notice() const override;
    std::function<bool()> laterCheck() override;
    void checkedLater(bool sound) override;

signals:
    // redLine() is no longer what the operator's red line last showed.
    void redLineChanged();
    // reachable() turned: false, the server went away; true, it is back.
    void reachableChanged(bool reachable);

private:
    // Compares the ledger's state with what was last announced and announces what differs.
    void look();

    std::unique_ptr<Ledger> m_ledger;
    std::string m_redLine;
    bool m_reachable = true;
};

} // namespace raffle
