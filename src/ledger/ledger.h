#pragma once

#include "model/award.h"
#include "model/prizeplan.h"
#include "model/prizetable.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace raffle {

class Clock;

// The event ledger: what a kiosk has applied, drawn and photographed, kept so that a
// restart (Escape, crash, power cut) resumes the event where it stood, and so that the
// winners can be listed and exported. Texts at this interface are the program's GBK; the
// ledger itself stores UTF-8, for the other programs that read it.
//
// A ledger never stops the draw: a record that cannot be written is kept in memory, in
// order, written as soon as the ledger works again, and listed by winners() meanwhile;
// problem() says what is wrong.

// What an apply of the settings panel sets.
struct LedgerSettings {
    PrizeTable prizes; // slot i at index i - 1
    std::string slogan;
    bool membersMode = false;
    bool music = false;
    PrizePlan plan; // empty: no prize is ever held back
};

// The current event as the last apply, award or new event left it: the settings with the
// prize table as it stands now (names, quantity texts and stock after the last award, the
// pictures of the last apply) and the event's winner count.
struct LedgerEvent {
    std::int64_t id = 0;
    LedgerSettings settings;
    std::int32_t winnerCount = 0;
};

// The answer of a shared ledger's daily record to a member card.
enum class CardClaim {
    Accepted,      // the card plays today, here; recorded for every kiosk
    AlreadyPlayed, // the card has played today at some kiosk of the event
    Unavailable,   // the server cannot be reached: the card cannot be recorded now
};

// The plan's day as the ledger counts it: what the prize plan decides from, and what the
// forecast reads the pace from.
struct PlanToday {
    // The ledger's time on the wall clock of the event's zone: a kiosk's own ledger reads
    // the kiosk's clock, a shared ledger the server's.
    QDateTime time;
    DailyAwards awarded{};             // per slot, the current event's awards on that day
    std::int32_t landingsLastHour = 0; // the event's landings in the hour before `time`
};

// A row of the winners list: an award, with the photo linked to it if any, and its void
// when the operator voided it.
struct WinnerRow {
    std::int64_t eventId = 0;
    std::string time; // ISO 8601 local time with its offset: 2026-12-16T16:34:28+08:00
    std::string kiosk;
    int slot = 0;
    std::string prizeName;
    std::string card;
    std::string photo; // the photo's file name, empty when none
    std::int64_t landingId = 0;
    // A void: why, when (as `time`) and at which kiosk; all empty while the award stands.
    std::string voidReason;
    std::string voidedAt;
    std::string voidedBy;

    bool voided() const { return !voidedAt.empty(); }
};

// What became of the operator's void of an award.
enum class VoidResult {
    Voided,        // recorded, the unit back in its slot's stock, the winner uncounted
    NoSuchAward,   // no award of that landing id
    AlreadyVoided, // a void is final
    EarlierEvent,  // the award belongs to an event that has since closed
    NotWritten,    // the ledger cannot record now (a file that refuses records, a server away)
};

// The refusal the model's verdict means, none for a voidable award.
inline std::optional<VoidResult> refusalOf(VoidVerdict verdict)
{
    switch (verdict) {
    case VoidVerdict::NoSuchAward:
        return VoidResult::NoSuchAward;
    case VoidVerdict::AlreadyVoided:
        return VoidResult::AlreadyVoided;
    case VoidVerdict::EarlierEvent:
        return VoidResult::EarlierEvent;
    case VoidVerdict::Voidable:
        break;
    }
    return std::nullopt;
}

// The stock of one prize of the current event in one slot, a row per prize the slot has
// held: what the applies put in (a top-up counts its difference; a re-apply of the count
// left counts nothing), what was awarded of that prize, named as it was awarded, and what
// is left (for a prize the operator has since replaced, what it had left then).
struct StockRow {
    int slot = 0;
    std::string prizeName;
    std::int64_t applied = 0;
    std::int64_t awarded = 0; // the awards that stand, voided ones not counted
    std::int64_t left = 0;
    std::int64_t voided = 0; // the awards the operator voided, their units back in `left`
};

// The current event at a glance, for the operator's console: the stock report, the awards
// that stand per local hour of one day, how many awards the list holds (voided ones
// included) and, where kiosks share the event, the kiosks that awarded in it. Narrowed to one
// kiosk, the awards, voids and hours are that kiosk's; what was applied and is left is the
// event's.
struct EventGlance {
    std::vector<StockRow> stock;
    std::array<std::int64_t, 24> perHour{};
    std::int64_t listed = 0;
    std::vector<std::string> kiosks; // GBK, in name order
};

class Ledger {
public:
    virtual ~Ledger() = default;

    // The current event, nullopt when the ledger holds none yet (or cannot be read).
    virtual std::optional<LedgerEvent> currentEvent() = 0;

    // An apply of the settings panel; the first one opens the first event.
    virtual void recordApply(const QDateTime &time, const LedgerSettings &settings) = 0;
    // A landing: the ledger decides the award from the stock it holds (awardedSlot), takes
    // the unit and counts the winner in the transaction that records the landing, and says
    // what it awarded. A kiosk's own ledger decides from its file's event; a shared ledger
    // from the server's rows, so that a kiosk's view of a stock another kiosk changed never
    // decides.
    virtual LandingOutcome recordLanding(const LandingRequest &landing) = 0;
    // A saved photo, linked to the event's latest award when that came at most 10
    // minutes before it.
    virtual void recordPhoto(const QDateTime &time, const std::string &fileName) = 0;
    // Closes the current event (kept) and opens a new one with these settings and no
    // winner yet.
    virtual void startNewEvent(const QDateTime &time, const LedgerSettings &settings) = 0;

    // Writes what is still kept in memory, if the ledger works again; a shared ledger
    // also connects again to a server it lost.
    virtual void retry() = 0;

    // True for a ledger that several kiosks share on a server: the server decides each
    // award and keeps the daily record of the member cards for every kiosk.
    virtual bool shared() const { return false; }
    // False while a shared ledger's server cannot be reached: no spin may start, since only
    // the server can award. A kiosk's own ledger is always reachable.
    virtual bool reachable() const { return true; }
    // A member card that passed the kiosk's own checks on `day`: a shared ledger records it
    // for the whole event, once per day and card. A kiosk's own ledger accepts every card
    // (its daily file decides).
    virtual CardClaim claimCard(const QDate &day, const std::string &card)
    {
        (void)day;
        (void)card;
        return CardClaim::Accepted;
    }

    // The current event's day under its plan; nullopt when the ledger cannot tell now (no
    // event, a file that cannot be read, a server away).
    virtual std::optional<PlanToday> planToday() { return std::nullopt; }

    // The awards of the current event (or of every event) that stand, oldest first, those
    // still kept in memory included.
    virtual std::vector<WinnerRow> winners(bool allEvents) = 0;
    // The list for a file written in UTF-8 (the export), its texts as the ledger stores them:
    // nothing converted on the way, a character GBK cannot spell kept. Bytes in the ledger
    // that are not UTF-8 read as winners() reads them. It holds the operator's voids too,
    // each with its reason, time and kiosk: an award that was announced stays listed.
    virtual std::vector<WinnerRow> winnersInUtf8(bool allEvents) = 0;

    // The operator's console. The current event's announced awards, newest first, voided
    // ones included: at most `count` of those older than the landing `beforeId` (0: from the
    // newest), of one kiosk (empty: every kiosk). Texts GBK.
    virtual std::vector<WinnerRow> awardsNewestFirst(const std::string &kiosk, std::int64_t beforeId, int count)
    {
        (void)kiosk;
        (void)beforeId;
        (void)count;
        return {};
    }
    // The event at a glance (see EventGlance) for `day`, of one kiosk or of every kiosk.
    virtual EventGlance glance(const std::string &kiosk, const QDate &day)
    {
        (void)kiosk;
        (void)day;
        return {};
    }
    // Voids an award of the current event, at `time`, for `reason` (GBK), this kiosk
    // recorded as the one that voided it: in one transaction the landing keeps its void
    // (nothing is deleted), its unit goes back to its slot's stock while the slot holds that
    // prize, and the winner is no longer counted. Written at once or not at all.
    virtual VoidResult voidAward(std::int64_t landingId, const QDateTime &time, const std::string &reason)
    {
        (void)landingId;
        (void)time;
        (void)reason;
        return VoidResult::NotWritten;
    }
    virtual std::vector<StockRow> stock() = 0;
    // The same report with the current event's awards counted from `winners`, a list
    // winnersInUtf8() has just given, instead of read again: for the export, which holds it.
    virtual std::vector<StockRow> stockCounting(const std::vector<WinnerRow> &winners) = 0;
    // Why the last list could not read the ledger's records, for the operator (GBK, such as
    // "没有读取权限"), empty when it could. The lists then hold only what waits in memory,
    // which must not pass for the event's. A shared ledger whose server is away has nothing
    // to read.
    virtual std::string unreadable() const { return reachable() ? std::string() : problem(); }

    // What is wrong, for the operator ("中奖记录未能保存: ..."), empty when every record
    // is written.
    virtual std::string problem() const = 0;
    virtual std::size_t pendingCount() const = 0;

    // A ledger file that was replaced, at the start or during the run, for the operator: a
    // damaged one moved aside ("中奖记录文件已损坏, 已另存为 raffle.db.broken-..."), or one
    // deleted while in use; GBK, empty when none was. It stays for the whole run; problem()
    // shows it only until the next record is written, which at a start is usually the
    // first apply.
    virtual std::string notice() const { return {}; }

    // The check of every page of the file that a resumed start leaves for after its first
    // frame (LedgerUse::Resume): a job that reads the file through a connection of its own,
    // on any thread, and tells whether it is sound. Empty when nothing is left to check.
    virtual std::function<bool()> laterCheck() { return {}; }
    // What that job found, told on the ledger's own thread. A damaged file goes aside as at
    // a start, and a new one takes what is queued and the event as the kiosk shows it;
    // notice() says so from then on.
    virtual void checkedLater(bool sound) { (void)sound; }

    // What the operator's red line shows of the ledger: the problem, else the notice.
    std::string redLine() const
    {
        std::string text = problem();
        return text.empty() ? notice() : text;
    }
};

// What a program opens a kiosk's ledger file for. The kiosk records: a file at the ledger's
// name that cannot be a ledger is moved aside, for a new one. An export lists: it moves
// nothing aside, and unreadable() says why it cannot read what it finds.
// A resume records too, but reads the event of a file its last run closed (no journal beside
// it) before checking every page: that check waits for laterCheck(). After an unclean end
// the file is checked whole before it is read, as for Record.
enum class LedgerUse { Record, Resume, List };

// The SQLite ledger in `file`. A file that is not a ledger, or a damaged one, or a name that
// holds no file (a FIFO, a folder, a link to nothing), is moved aside as
// "<file>.broken-YYYYMMDD-HHMMSS" (the clock's local time) and a new ledger starts. Never
// fails: a ledger that cannot be opened keeps its records in memory.
std::unique_ptr<Ledger> openSqliteLedger(const std::filesystem::path &file, std::string kiosk, const Clock &clock,
                                         LedgerUse use = LedgerUse::Record);

// The ledger that several kiosks share on a PostgreSQL server, named by a libpq connection
// string ("postgresql://user@host/db?..." or "host=... dbname=..."). Never fails: a server
// that cannot be reached leaves the ledger unreachable until retry() connects.
std::unique_ptr<Ledger> openPostgresLedger(const std::string &connection, std::string kiosk, const Clock &clock);

// The ledger that the kiosk's `setting` names: empty, the kiosk's SQLite file `file`; otherwise a libpq
// connection string for the shared server.
std::unique_ptr<Ledger> openLedger(const std::string &setting, const std::filesystem::path &file, std::string kiosk,
                                   const Clock &clock, LedgerUse use = LedgerUse::Record);

} // namespace raffle
