#pragma once

// The ledger that several kiosks share on a PostgreSQL server. Its work lies in rooms of its
// own: the connections made on a worker thread (connector.*), the look-up of a landing or a
// card claim whose COMMIT's answer was lost (doubts.cpp), and the ledger's records and lists
// (ledger.cpp).

#include "core/clock.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "ledger/ledgertext.h"
#include "ledger/pg/connector.h"
#include "ledger/pg/db.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace raffle::pgledger {

using namespace std::chrono_literals;

// How long the interface thread waits for the server. A start waits for the first
// connection about as long as libpq's connect timeout; a retry only picks up a connection
// made meanwhile on the worker thread, or one to a server that answers at once.
inline constexpr std::chrono::milliseconds startWait = 4s;
inline constexpr std::chrono::milliseconds retryWait = 200ms;
// A landing's statements, then the look-up of a landing whose answer was lost: together
// never more than five seconds, after which the kiosk gives the participant the turn back.
inline constexpr std::chrono::milliseconds landingWait = 3500ms;
inline constexpr std::chrono::milliseconds doubtWait = 1500ms;
// Reading the current event and the lists; the export of every event may be long.
inline constexpr std::chrono::milliseconds readWait = 5s;
inline constexpr std::chrono::milliseconds listWait = 30s;

// Opening or closing an event takes this advisory lock first, so that two kiosks never
// open two events at once; any constant no other program takes.
inline constexpr const char *eventLock = "SELECT pg_advisory_xact_lock(7291004317)";
inline constexpr const char *currentEventId = "SELECT id FROM events WHERE closed_at IS NULL ORDER BY id DESC LIMIT 1";

// A key no other landing or card claim has: 128 random bits in hex.
std::string newKey();

// Why there is no connection before the first attempt has ended.
const std::string &connectingText();

// What is left of `deadline`, none once it has passed.
std::chrono::milliseconds left(pg::Deadline deadline);

// A photo on its way to the server, where it is linked to the kiosk's latest award.
struct PhotoEntry {
    QDateTime time;
    std::string fileName;
};

// ---- The ledger -------------------------------------------------------------------------

// What the server decides is never decided here: the award takes the stock only while any
// is left, on the server, in the transaction that records the landing, so that two kiosks
// cannot both take the last one; a member card is recorded once per day for every kiosk.
// The ledger keeps in memory only what the server holds, to show it while the server is
// away, and the photos still to be written.
class PostgresLedger final : public Ledger {
public:
    PostgresLedger(const std::string &connection, std::string kiosk, const Clock &clock)
        : m_connector(keywordsFor(connection)), m_password(pg::passwordIn(connection)), m_kiosk(std::move(kiosk)),
          m_kioskUtf8(ledgertext::toUtf8(m_kiosk)), m_clock(clock)
    {
        if (!pg::readable(connection)) {
            m_unreadable = true;
            m_unreachable = "连接设置无法识别"_gbk;
            return;
        }
        m_unreachable = connectingText();
        pickUp(startWait, true);
    }
    ~PostgresLedger() override
    {
        // A last attempt for the photos still in memory; what fails now is lost with the run.
        flushPhotos();
    }

    std::optional<LedgerEvent> currentEvent() override;
    void recordApply(const QDateTime &time, const LedgerSettings &settings) override
    {
        writeSettings(time, settings, false);
    }
    LandingOutcome recordLanding(const LandingRequest &landing) override;
    void recordPhoto(const QDateTime &time, const std::string &fileName) override;
    void startNewEvent(const QDateTime &time, const LedgerSettings &settings) override
    {
        writeSettings(time, settings, true);
    }
    void retry() override;
    bool shared() const override { return true; }
    bool reachable() const override { return m_db != nullptr; }
    CardClaim claimCard(const QDate &day, const std::string &card) override;
    std::optional<PlanToday> planToday() override;
    std::vector<WinnerRow> winners(bool allEvents) override;
    std::vector<WinnerRow> winnersInUtf8(bool allEvents) override;
    std::vector<StockRow> stock() override;
    std::vector<StockRow> stockCounting(const std::vector<WinnerRow> &winners) override;
    std::vector<WinnerRow> awardsNewestFirst(const std::string &kiosk, std::int64_t beforeId, int count) override;
    EventGlance glance(const std::string &kiosk, const QDate &day) override;
    VoidResult voidAward(std::int64_t landingId, const QDateTime &time, const std::string &reason) override;
    std::string problem() const override;
    // The photos still to be written, and the landings whose fate is not known yet.
    std::size_t pendingCount() const override { return m_photos.size() + m_doubtful.size(); }

private:
    // The winners list, its texts in GBK or, with `utf8`, as the server keeps them.
    std::vector<WinnerRow> listWinners(bool allEvents, bool utf8);
    // The stock report, the awards read from the server or, given `winners`, counted there.
    // With `kiosk`, only that kiosk's awards are counted.
    std::vector<StockRow> readStock(const std::vector<WinnerRow> *winners, const std::string *kiosk = nullptr);

    bool pickUp(std::chrono::milliseconds wait, bool start);
    void lose(const pg::Failure &failure);
    void refuse(const pg::Failure &failure);
    // A landing whose COMMIT's answer was lost, with the session that sent it.
    struct Doubt {
        std::string key;
        int backendPid = 0;
        std::string backendStart;
    };
    bool reconnectForDoubt(const Doubt &doubt, pg::Deadline deadline);

    std::int64_t eventFor(const std::string &time, pg::Deadline deadline);
    LandingOutcome writeLanding(const LandingRequest &landing, const std::string &key, pg::Deadline deadline,
                                bool &committing);
    std::optional<LandingOutcome> lookUpLanding(const Doubt &doubt, pg::Deadline deadline);
    void writeSettings(const QDateTime &time, const LedgerSettings &settings, bool newEvent);
    void flushPhotos();
    void settleDoubts();
    // While a landing or a card claim waits for the server, the interface thread goes on
    // dispatching its events: the banner and the music do not stand still. What those events
    // ask of the ledger meanwhile is answered from memory (m_busy).
    class Dispatching;
    void loadPictures(const std::set<std::string> &hashes);

    Connector m_connector;
    const std::string m_password;
    const std::string m_kiosk;
    const std::string m_kioskUtf8;
    const Clock &m_clock;

    std::unique_ptr<pg::Connection> m_db;
    // The session of the connection, for a look-up after its answer was lost.
    int m_backendPid = 0;
    std::string m_backendStart;
    std::string m_where;

    std::string m_unreachable;   // GBK: why there is no connection
    std::string m_unreachableAt; // GBK: the server it is to, when known
    std::string m_writeProblem;  // GBK: why the server refused the last write
    bool m_settingsRefused = false;
    bool m_unreadable = false; // a connection string libpq cannot read: never tried

    // The server's current event as last read, and the pictures it shows by hash.
    std::optional<LedgerEvent> m_event;
    std::map<std::string, QByteArray> m_pictures;
    std::deque<PhotoEntry> m_photos;
    // The keys of landings given back to their participant although the server may have
    // committed them (a COMMIT whose answer was lost, and no look-up in time); looked up
    // when the server answers again, and voided if it holds them.
    std::vector<Doubt> m_doubtful;
    bool m_busy = false;
};

class PostgresLedger::Dispatching {
public:
    explicit Dispatching(PostgresLedger &ledger) : m_ledger(ledger)
    {
        m_ledger.m_busy = true;
        pg::setWhileWaiting([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
    }
    ~Dispatching()
    {
        pg::setWhileWaiting({});
        m_ledger.m_busy = false;
    }
    Dispatching(const Dispatching &) = delete;
    Dispatching &operator=(const Dispatching &) = delete;

private:
    PostgresLedger &m_ledger;
};

} // namespace raffle::pgledger
