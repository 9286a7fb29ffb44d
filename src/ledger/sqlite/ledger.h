#pragma once

// The kiosk's own ledger in an SQLite file. Its work lies in rooms of their own: the file's
// safety and opening (file.cpp), the records and their writing (writes.cpp), the queue of
// records that wait in memory (queue.cpp), and the kiosk's view with the lists (ledger.cpp).

#include "core/clock.h"
#include "ledger/ledger.h"
#include "ledger/ledgertext.h"
#include "ledger/sqlite/db.h"
#include "ledger/sqlite/file.h"
#include "ledger/sqlite/writes.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace raffle::sqliteledger {

class SqliteLedger final : public Ledger {
public:
    SqliteLedger(std::filesystem::path file, std::string kiosk, const Clock &clock, LedgerUse use)
        : m_file(std::move(file)), m_kiosk(std::move(kiosk)), m_kioskUtf8(ledgertext::toUtf8(m_kiosk)), m_clock(clock),
          m_use(use)
    {
        // Nothing at the ledger's name, not even a journal: the file is made by the first
        // record, so a start that records nothing leaves the folder as it found it. A list
        // has nothing to read without the file, and leaves a journal without it alone.
        if (nothingAt(m_file) || (m_use == LedgerUse::List && lookAt(m_file).found == Found::Nothing))
            return;
        // What open() found cannot be read, or may not be read by a list (see moveAside), is
        // not read again.
        if (!open() && m_readFailure.empty())
            loadReadOnly();
    }
    ~SqliteLedger() override
    {
        // A last attempt for what is still in memory; what fails now is lost with the run.
        if (!m_queue.empty())
            flush();
    }

    std::optional<LedgerEvent> currentEvent() override;
    void recordApply(const QDateTime &time, const LedgerSettings &settings) override;
    LandingOutcome recordLanding(const LandingRequest &landing) override;
    void recordPhoto(const QDateTime &time, const std::string &fileName) override;
    void startNewEvent(const QDateTime &time, const LedgerSettings &settings) override;
    void retry() override { flush(); }
    std::optional<PlanToday> planToday() override;
    std::vector<WinnerRow> winners(bool allEvents) override;
    std::vector<WinnerRow> winnersInUtf8(bool allEvents) override;
    std::vector<StockRow> stock() override;
    std::vector<StockRow> stockCounting(const std::vector<WinnerRow> &winners) override;
    std::vector<WinnerRow> awardsNewestFirst(const std::string &kiosk, std::int64_t beforeId, int count) override;
    EventGlance glance(const std::string &kiosk, const QDate &day) override;
    VoidResult voidAward(std::int64_t landingId, const QDateTime &time, const std::string &reason) override;
    std::string problem() const override;
    // While the file takes no record, no landing can be committed: no spin may start.
    bool reachable() const override { return m_failure.empty() && m_queue.empty(); }
    std::size_t pendingCount() const override { return m_queue.size(); }
    std::string notice() const override { return m_notice; }
    std::string unreadable() const override { return m_readFailure; }
    std::function<bool()> laterCheck() override;
    void checkedLater(bool sound) override;

private:
    // The winners list, its texts in GBK or, with `utf8`, as the file keeps them.
    std::vector<WinnerRow> listWinners(bool allEvents, bool utf8);
    // The stock report, the awards read from the file or, given `winners`, counted there;
    // with `kiosk`, only that kiosk's awards.
    std::vector<StockRow> readStock(const std::vector<WinnerRow> *winners, const std::string *kiosk = nullptr);
    // The queued photo linked to the event's latest award, if one waits (GBK).
    std::string queuedPhoto() const;

    // The current event's awards on `day` of the plan's zone of each slot of `which` (0 for
    // the others), as the file holds them; nullopt when the file cannot be read.
    std::optional<DailyAwards> awardsOn(QDate day, const std::string &timeZone, const std::array<bool, 4> &which);

    bool open();
    std::unique_ptr<sqlite::Connection> openFile();
    void loadState(sqlite::Connection &db);
    void loadReadOnly();
    std::unique_ptr<sqlite::Connection> reader();
    bool readFile(const std::function<void(sqlite::Connection &)> &read);
    // Renames the file at the ledger's name, with its journals, out of the way: a damaged
    // ledger, or what `notAFile` says is no file (see NotAFile).
    bool moveAside(const std::string &notAFile = {});
    void restoreEvent();
    void fail(std::string reason);
    // A write the file refused: its reason kept, and the connection closed unless the failure
    // passes with time.
    void refuse(const sqlite::Failure &failure);

    std::array<std::string, 4> hashesOf(const LedgerSettings &settings) const;
    LedgerEvent &eventForRecord(bool &opens);
    void enqueue(Pending pending);
    void flush();
    void written(std::int64_t eventId);

    const std::filesystem::path m_file;
    const std::string m_kiosk;
    const std::string m_kioskUtf8;
    const Clock &m_clock;
    const LedgerUse m_use;
    std::unique_ptr<sqlite::Connection> m_db;

    // The kiosk's view: the file's state at the start, with every record since applied,
    // written or not. Prize names are kept as recorded (see noPrizeText).
    std::optional<LedgerEvent> m_event;
    std::array<std::string, 4> m_pictureHashes;
    bool m_eventWritten = false; // the event's rows are in the file
    std::optional<qint64> m_lastAwardUtc;
    bool m_recorded = false; // since the start: the view no longer comes from the file

    std::deque<Pending> m_queue;
    int m_queuedOpenings = 0;

    std::string m_failure; // GBK; empty when the file takes the records
    std::string m_notice;  // GBK; a file moved aside or started again
    bool m_noticeInProblem = false;
    std::string m_readFailure; // GBK; why the file's records could not be read, else empty
    bool m_checkLater = false; // the file was read unchecked: laterCheck() checks it
};

} // namespace raffle::sqliteledger
