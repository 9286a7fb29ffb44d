#include "ledger/ledger.h"

#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledgertext.h"
#include "ledger/reasons.h"
#include "ledger/schema.h"
#include "ledger/sqlitedb.h"
#include "platform/files.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <system_error>
#include <variant>

namespace raffle {

namespace {

namespace fs = std::filesystem;
using namespace ledgertext;

// Long enough to ride out another program's short read or checkpoint, short enough that
// a file held for good never holds up the draw noticeably: the record then waits in memory.
constexpr int busyTimeoutMilliseconds = 200;

// A file this program must not write to, with the reason for the operator (GBK).
struct Unusable {
    std::string reason;
};

// A name that holds no file the ledger can be kept in: a FIFO, a socket, a device, a
// folder, a link to nothing or links in a circle. The reason is for the operator (GBK).
struct NotAFile {
    std::string reason;
};

// What the ledger's name holds.
enum class Found {
    Nothing,    // no entry at all: a new ledger
    Ledger,     // a regular file that begins as every SQLite file does, or an empty one
    NotALedger, // a regular file with other bytes: SQLite is not let near it
    NotAFile,   // see NotAFile
    Unreadable, // an entry the system does not let this program read
};

struct AtName {
    Found found = Found::Nothing;
    std::string reason; // GBK, for NotAFile and Unreadable
};

// Looks at the ledger's name without ever waiting on it: opening a FIFO to read waits for a
// writer, for good if none comes. The entry is looked up first (a link followed to what it
// names) and only a regular file is opened, without blocking, and looked at again through
// the descriptor, in case it was replaced in between. Its first bytes tell whether it is an
// SQLite file.
AtName lookAt(const fs::path &file)
{
    const platform::Entry entry = platform::lookAt(file, 16);
    switch (entry.kind) {
    case platform::Entry::Kind::Missing:
        return AtName{};
    case platform::Entry::Kind::Unreadable:
        return {Found::Unreadable, readFailureReason(entry.error)};
    case platform::Entry::Kind::NotAFile:
        return {Found::NotAFile, entry.error ? readFailureReason(entry.error) : "不是记录文件"_gbk};
    case platform::Entry::Kind::Regular:
        break;
    }
    return entry.empty || entry.head == std::string_view("SQLite format 3", 16) ? AtName{Found::Ledger, {}}
                                                                                : AtName{Found::NotALedger, {}};
}

bool writableByUs(const fs::path &path)
{
    return platform::mayWrite(path);
}

// Why the ledger file cannot be opened or written, as far as its folder tells (GBK); empty
// when it does not. SQLite's errno after a failed open is that of its last attempt, a
// read-only one, and does not tell.
std::string folderReason(const fs::path &file)
{
    std::error_code error;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error))
        return "找不到文件夹"_gbk;
    if (!writableByUs(folder) || (fs::exists(file, error) && !writableByUs(file)))
        return "没有写入权限"_gbk;
    return {};
}

// A file that is not a ledger, or a damaged one: it is moved aside.
bool isBroken(const sqlite::Failure &failure)
{
    return failure.primaryCode() == SQLITE_NOTADB || failure.primaryCode() == SQLITE_CORRUPT;
}

// Failures that pass with time (a lock, a full disk) keep the connection; after any other
// the file is opened afresh, and checked again, before the next write.
bool keepsConnection(const sqlite::Failure &failure)
{
    const int code = failure.primaryCode();
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL;
}

// Why a record was not written, in a few words for the operator (GBK).
std::string reasonFor(const sqlite::Failure &failure, const fs::path &file)
{
    const int code = failure.primaryCode();
    if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_IOERR) {
        if (std::string reason = folderReason(file); !reason.empty())
            return reason;
    }
    switch (code) {
    case SQLITE_FULL:
        return "磁盘已满"_gbk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "文件被占用"_gbk;
    case SQLITE_READONLY:
        if (failure.code() == SQLITE_READONLY_DBMOVED)
            return "文件已被移走"_gbk;
        return "没有写入权限"_gbk;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "没有写入权限"_gbk;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
        std::string reason = writeFailureReason(failure.systemError());
        if (!reason.empty())
            return reason;
        const std::string what = failure.primaryCode() == SQLITE_CANTOPEN ? "无法打开文件"_gbk : "读写出错"_gbk;
        return what + " (" + toGbk(failure.message()) + ")";
    }
    default:
        return toGbk(failure.message());
    }
}

struct ApplyEntry {
    QDateTime time;
    LedgerSettings settings;
    std::array<std::string, 4> pictureHashes; // empty: no picture
    bool newEvent = false;
    // Set when the apply restores the kiosk's whole event in a new file.
    std::optional<std::int32_t> winnerCount;
    // What the apply put into each slot (see the schema's step 3).
    std::array<std::int64_t, 4> added{};
};

// What an apply puts into each slot of `before`, the event's table just before it (none:
// the apply opens the event): its stock, less what the same prize still had there.
std::array<std::int64_t, 4> addedBy(const LedgerSettings &settings, const std::optional<LedgerEvent> &before)
{
    std::array<std::int64_t, 4> added{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Prize &prize = settings.prizes[i];
        added[i] = prize.stock;
        if (before && before->settings.prizes[i].name == prize.name)
            added[i] -= before->settings.prizes[i].stock;
    }
    return added;
}

// A landing as decided: what the kiosk saw and what the ledger awarded.
struct LandingEntry {
    LandingRequest request;
    LandingOutcome outcome;
};

struct PhotoEntry {
    QDateTime time;
    std::string fileName;
    bool linked = false; // to the latest award of the event, decided when it was taken
};

// A record on its way to the file. The writer adds it to the file's current event, in
// order; the event id is the one the kiosk knew it by, for the lists read meanwhile.
struct Pending {
    std::variant<ApplyEntry, LandingEntry, PhotoEntry> record;
    std::int64_t eventId = 0;
    bool opensEvent = false;
};

// ---- Writing one record, in one transaction --------------------------------------------

std::int64_t currentEventId(sqlite::Connection &db)
{
    return db.integer("SELECT coalesce(max(id), 0) FROM events");
}

std::int64_t openEvent(sqlite::Connection &db, const std::string &time)
{
    sqlite::Statement(db, "INSERT INTO events (opened_at) VALUES (?)").bind(1, time).run();
    return db.lastInsertId();
}

std::int64_t eventFor(sqlite::Connection &db, const std::string &time)
{
    const std::int64_t id = currentEventId(db);
    return id != 0 ? id : openEvent(db, time);
}

std::int64_t writeApply(sqlite::Connection &db, const std::string &kiosk, const ApplyEntry &apply)
{
    const std::string time = timeText(apply.time);
    std::int64_t eventId = currentEventId(db);
    if (apply.newEvent && eventId != 0)
        sqlite::Statement(db, "UPDATE events SET closed_at = ? WHERE id = ?").bind(1, time).bind(2, eventId).run();
    if (apply.newEvent || eventId == 0)
        eventId = openEvent(db, time);

    // A picture already kept is not written again: an apply at every start would otherwise
    // copy the same large file each time.
    sqlite::Statement known(db, "SELECT 1 FROM pictures WHERE hash = ?");
    sqlite::Statement keep(db, "INSERT INTO pictures (hash, bytes) VALUES (?, ?)");
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string &hash = apply.pictureHashes[i];
        if (hash.empty())
            continue;
        known.reset();
        if (known.bind(1, hash).step())
            continue;
        keep.reset();
        keep.bind(1, hash).bindBlob(2, apply.settings.prizes[i].picture).run();
    }

    const LedgerSettings &settings = apply.settings;
    sqlite::Statement(db, "INSERT INTO applies (event_id, time, kiosk, slogan, members_mode, music) "
                          "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, eventId)
        .bind(2, time)
        .bind(3, kiosk)
        .bind(4, toUtf8(settings.slogan))
        .bind(5, std::int64_t{settings.membersMode})
        .bind(6, std::int64_t{settings.music})
        .run();
    const std::int64_t applyId = db.lastInsertId();

    sqlite::Statement applied(db, "INSERT INTO apply_prizes (apply_id, slot, name, quantity, stock, picture, added) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    sqlite::Statement current(db, "INSERT INTO event_prizes (event_id, slot, name, quantity, stock, picture) "
                                  "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (event_id, slot) DO UPDATE SET "
                                  "name = excluded.name, quantity = excluded.quantity, stock = excluded.stock, "
                                  "picture = excluded.picture");
    for (std::size_t i = 0; i < 4; ++i) {
        const Prize &prize = settings.prizes[i];
        for (sqlite::Statement *statement : {&applied, &current}) {
            statement->reset();
            statement->bind(1, statement == &applied ? applyId : eventId)
                .bind(2, static_cast<std::int64_t>(i + 1))
                .bind(3, toUtf8(prize.name))
                .bind(4, toUtf8(prize.quantity))
                .bind(5, std::int64_t{prize.stock});
            if (apply.pictureHashes[i].empty())
                statement->bindNull(6);
            else
                statement->bind(6, apply.pictureHashes[i]);
            if (statement == &applied)
                statement->bind(7, apply.added[i]);
            statement->run();
        }
    }

    if (apply.winnerCount) {
        sqlite::Statement(db, "UPDATE events SET winner_count = ? WHERE id = ?")
            .bind(1, std::int64_t{*apply.winnerCount})
            .bind(2, eventId)
            .run();
    }
    return eventId;
}

std::int64_t writeLanding(sqlite::Connection &db, const std::string &kiosk, const LandingEntry &landing)
{
    const LandingRequest &request = landing.request;
    const LandingOutcome &outcome = landing.outcome;
    const std::string time = timeText(request.time);
    const std::int64_t eventId = eventFor(db, time);
    const bool award = isAward(outcome.slot);

    sqlite::Statement row(db, "INSERT INTO landings (event_id, time, utc_ms, kiosk, slot, prize, card, stock_left) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    row.bind(1, eventId)
        .bind(2, time)
        .bind(3, utcMilliseconds(request.time))
        .bind(4, kiosk)
        .bind(6, toUtf8(outcome.prizeName))
        .bind(7, toUtf8(request.card));
    if (award)
        row.bind(5, std::int64_t{outcome.slot}).bind(8, std::int64_t{outcome.stockLeft});
    else
        row.bindNull(5).bindNull(8);
    row.run();

    if (award) {
        // The award's row, the slot's count and the winner count commit together: a file
        // never holds one without the others.
        sqlite::Statement(db, "INSERT INTO event_prizes (event_id, slot, name, quantity, stock) VALUES (?, ?, ?, ?, ?) "
                              "ON CONFLICT (event_id, slot) DO UPDATE SET "
                              "name = excluded.name, quantity = excluded.quantity, stock = excluded.stock")
            .bind(1, eventId)
            .bind(2, std::int64_t{outcome.slot})
            .bind(3, toUtf8(outcome.prizeName))
            .bind(4, toUtf8(outcome.quantity))
            .bind(5, std::int64_t{outcome.stockLeft})
            .run();
        sqlite::Statement(db, "UPDATE events SET winner_count = ? WHERE id = ?")
            .bind(1, std::int64_t{outcome.winnerCount})
            .bind(2, eventId)
            .run();
    }
    return eventId;
}

std::int64_t writePhoto(sqlite::Connection &db, const PhotoEntry &photo)
{
    const std::string time = timeText(photo.time);
    const std::int64_t eventId = eventFor(db, time);
    std::int64_t landingId = 0;
    if (photo.linked) {
        sqlite::Statement latest(db, "SELECT id FROM landings WHERE event_id = ? AND slot IS NOT NULL "
                                     "ORDER BY id DESC LIMIT 1");
        if (latest.bind(1, eventId).step())
            landingId = latest.integer(0);
    }
    sqlite::Statement row(db,
                          "INSERT INTO photos (event_id, time, utc_ms, file_name, landing_id) VALUES (?, ?, ?, ?, ?)");
    row.bind(1, eventId).bind(2, time).bind(3, utcMilliseconds(photo.time)).bind(4, toUtf8(photo.fileName));
    if (landingId != 0)
        row.bind(5, landingId);
    else
        row.bindNull(5);
    row.run();
    return eventId;
}

// True when neither the file nor a journal of it exists; a link, even to nothing, is
// something.
bool nothingAt(const fs::path &file)
{
    for (const char *suffix : {"", "-wal", "-journal"}) {
        std::error_code error;
        const fs::file_status entry = fs::symlink_status(fs::path(file) += suffix, error);
        if (fs::exists(entry) || (error && error != std::errc::no_such_file_or_directory))
            return false;
    }
    return true;
}

// ---- The ledger -------------------------------------------------------------------------

class SqliteLedger final : public Ledger {
public:
    SqliteLedger(fs::path file, std::string kiosk, const Clock &clock, LedgerUse use)
        : m_file(std::move(file)), m_kiosk(std::move(kiosk)), m_kioskUtf8(toUtf8(m_kiosk)), m_clock(clock), m_use(use)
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
    std::vector<WinnerRow> winners(bool allEvents) override;
    std::vector<StockRow> stock() override;
    std::string problem() const override;
    // While the file takes no record, no landing can be committed: no spin may start.
    bool reachable() const override { return m_failure.empty() && m_queue.empty(); }
    std::size_t pendingCount() const override { return m_queue.size(); }
    std::string notice() const override { return m_notice; }
    std::string unreadable() const override { return m_readFailure; }

private:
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

    std::array<std::string, 4> hashesOf(const LedgerSettings &settings) const;
    LedgerEvent &eventForRecord(bool &opens);
    void enqueue(Pending pending);
    void flush();
    std::int64_t write(const Pending &pending);
    void written(std::int64_t eventId);

    const fs::path m_file;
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
};

// ---- Opening ------------------------------------------------------------------------------

bool SqliteLedger::open()
{
    // A second attempt only after a broken file, or what is no file, has been moved aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            std::unique_ptr<sqlite::Connection> db = openFile();
            if (!m_recorded)
                loadState(*db);
            else if (m_event && m_eventWritten && currentEventId(*db) == 0)
                restoreEvent();
            db->execute("PRAGMA mmap_size = 0");
            m_db = std::move(db);
            m_readFailure.clear();
            return true;
        } catch (const sqlite::Failure &failure) {
            if (!isBroken(failure)) {
                fail(reasonFor(failure, m_file));
                return false;
            }
            if (!moveAside())
                return false;
        } catch (const NotAFile &notAFile) {
            if (!moveAside(notAFile.reason))
                return false;
        } catch (const Unusable &unusable) {
            // Nor can it be read: see reader().
            fail(unusable.reason);
            m_readFailure = unusable.reason;
            return false;
        } catch (const std::exception &exception) {
            fail(toGbk(exception.what()));
            return false;
        }
    }
    return false;
}

std::unique_ptr<sqlite::Connection> SqliteLedger::openFile()
{
    // A journal without its ledger would be played into the new file: it goes aside first.
    std::error_code error;
    if (!fs::exists(m_file, error) &&
        (fs::exists(fs::path(m_file) += "-wal", error) || fs::exists(fs::path(m_file) += "-journal", error))) {
        if (!moveAside())
            throw Unusable{m_failure};
    }

    switch (const AtName at = lookAt(m_file); at.found) {
    case Found::NotAFile:
        throw NotAFile{at.reason};
    case Found::Unreadable:
        throw Unusable{at.reason};
    case Found::NotALedger:
        throw sqlite::Failure(SQLITE_NOTADB, 0, "not an SQLite file");
    case Found::Nothing:
    case Found::Ledger:
        break;
    }

    auto db = std::make_unique<sqlite::Connection>(m_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_busy_timeout(db->handle(), busyTimeoutMilliseconds);

    // Checked before anything is written: a file that is not this program's ledger, or not
    // yet, is left as it is. Closing the connection must not play a journal into a file
    // found damaged, nor delete it: both go aside as they are.
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The check reads every page, and the start reads the pictures: through a memory map
    // that takes a fraction of the time. Only for the start (see open()): a read error on a
    // mapped file would end the program with a signal.
    db->execute("PRAGMA mmap_size = 268435456");
    {
        sqlite::Statement check(*db, "PRAGMA quick_check");
        if (!check.step() || check.text(0) != "ok")
            throw sqlite::Failure(SQLITE_CORRUPT, 0, "quick_check failed");
    }
    const int version = static_cast<int>(db->integer("PRAGMA user_version"));
    if (version == 0 && db->integer("SELECT count(*) FROM sqlite_master") > 0)
        throw sqlite::Failure(SQLITE_NOTADB, 0, "a database of another program");
    // A sound file of a newer version closes as any reader closes it, leaving no log beside it.
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (version > ledgerschema::currentVersion())
        throw Unusable{"记录文件来自较新的版本"_gbk};

    // WAL: a reader never waits for the kiosk, nor the kiosk for a reader. FULL: a committed
    // award survives a power cut, not only a crash.
    db->text("PRAGMA journal_mode = WAL");
    db->execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
    ledgerschema::migrate(*db, version);
    return db;
}

void SqliteLedger::loadState(sqlite::Connection &db)
{
    sqlite::Statement event(db, "SELECT id, winner_count FROM events ORDER BY id DESC LIMIT 1");
    if (!event.step()) {
        m_event.reset();
        m_eventWritten = false;
        m_lastAwardUtc.reset();
        return;
    }
    LedgerEvent loaded;
    loaded.id = event.integer(0);
    loaded.winnerCount = static_cast<std::int32_t>(event.integer(1));

    sqlite::Statement apply(db, "SELECT slogan, members_mode, music FROM applies WHERE event_id = ? "
                                "ORDER BY id DESC LIMIT 1");
    if (apply.bind(1, loaded.id).step()) {
        loaded.settings.slogan = toGbk(apply.text(0));
        loaded.settings.membersMode = apply.integer(1) != 0;
        loaded.settings.music = apply.integer(2) != 0;
    }

    std::array<std::string, 4> hashes;
    sqlite::Statement prizes(db, "SELECT prize.slot, prize.name, prize.quantity, prize.stock, prize.picture, "
                                 "pictures.bytes FROM event_prizes AS prize "
                                 "LEFT JOIN pictures ON pictures.hash = prize.picture WHERE prize.event_id = ?");
    prizes.bind(1, loaded.id);
    while (prizes.step()) {
        const std::int64_t slot = prizes.integer(0);
        if (!isAward(static_cast<int>(slot)))
            continue;
        Prize &prize = loaded.settings.prizes[static_cast<std::size_t>(slot - 1)];
        prize.name = toGbk(prizes.text(1));
        prize.quantity = toGbk(prizes.text(2));
        prize.stock = static_cast<std::int32_t>(prizes.integer(3));
        hashes[static_cast<std::size_t>(slot - 1)] = prizes.text(4);
        prize.picture = prizes.blob(5);
    }

    std::optional<qint64> lastAward;
    sqlite::Statement award(db, "SELECT utc_ms FROM landings WHERE event_id = ? AND slot IS NOT NULL "
                                "ORDER BY id DESC LIMIT 1");
    if (award.bind(1, loaded.id).step())
        lastAward = award.integer(0);

    m_event = std::move(loaded);
    m_pictureHashes = hashes;
    m_eventWritten = true;
    m_lastAwardUtc = lastAward;
}

std::unique_ptr<sqlite::Connection> SqliteLedger::reader()
{
    // A ledger that cannot be written may still be read, to resume and to list: a
    // read-only connection to an up-to-date file. In a folder that cannot be written SQLite
    // cannot make the WAL's index beside the file; without a journal beside it the file
    // holds every committed record, and is read as a file that nothing changes. What is at
    // the name is looked at first, as for writing: SQLite's read-only open of a FIFO waits.
    switch (const AtName at = lookAt(m_file); at.found) {
    case Found::Nothing:
        return nullptr;
    case Found::NotAFile:
    case Found::Unreadable:
        throw Unusable{at.reason};
    case Found::NotALedger:
        throw Unusable{"不是记录文件"_gbk};
    case Found::Ledger:
        break;
    }
    std::unique_ptr<sqlite::Connection> db;
    try {
        db = std::make_unique<sqlite::Connection>(m_file, SQLITE_OPEN_READONLY);
        sqlite3_busy_timeout(db->handle(), busyTimeoutMilliseconds);
        db->integer("PRAGMA user_version");
    } catch (const sqlite::Failure &) {
        std::error_code error;
        if (fs::exists(fs::path(m_file) += "-wal", error))
            throw;
        const QByteArray uri = QUrl::fromLocalFile(qtPath(m_file)).toEncoded() + "?immutable=1";
        db = std::make_unique<sqlite::Connection>(uri.toStdString(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
    // A file of another version is not read as this one's: a newer one is left alone, an
    // older one read only once it is brought up to date, which needs writing.
    const std::int64_t version = db->integer("PRAGMA user_version");
    if (version > ledgerschema::currentVersion())
        throw Unusable{"记录文件来自较新的版本"_gbk};
    if (version != ledgerschema::currentVersion())
        throw Unusable{m_failure.empty() ? "记录文件来自较旧的版本"_gbk : m_failure};
    return db;
}

bool SqliteLedger::readFile(const std::function<void(sqlite::Connection &)> &read)
{
    // Through the open connection, else a read-only one of its own; a failure is kept for
    // unreadable(), so that a list of what waits in memory is not taken for the event's.
    try {
        std::unique_ptr<sqlite::Connection> ownReader;
        sqlite::Connection *db = m_db.get();
        if (!db) {
            ownReader = reader();
            db = ownReader.get();
        }
        if (db)
            read(*db);
        m_readFailure.clear();
        return true;
    } catch (const Unusable &unusable) {
        m_readFailure = unusable.reason;
    } catch (const sqlite::Failure &failure) {
        m_readFailure = failure.systemError() != 0 ? readFailureReason(failure.systemError())
                                                   : "无法读取记录文件"_gbk + " (" + toGbk(failure.message()) + ")";
    } catch (const std::exception &exception) {
        m_readFailure = "无法读取记录文件"_gbk + " (" + toGbk(exception.what()) + ")";
    }
    return false;
}

void SqliteLedger::loadReadOnly()
{
    // When it fails there is nothing to resume from: the kiosk starts as on a new ledger.
    readFile([this](sqlite::Connection &db) { loadState(db); });
}

bool SqliteLedger::moveAside(const std::string &notAFile)
{
    m_db.reset();
    if (m_use == LedgerUse::List) {
        // A list leaves the file as it is: the kiosk moves it aside at its next start.
        m_readFailure = notAFile.empty() ? "记录文件已损坏"_gbk : notAFile;
        fail(m_readFailure);
        return false;
    }
    const std::string stamp = m_clock.localDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    const auto taken = [this](const fs::path &base) {
        std::error_code error;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            if (fs::exists(fs::symlink_status(fs::path(base) += suffix, error)))
                return true;
        }
        return false;
    };
    fs::path target = fs::path(m_file) += ".broken-" + stamp;
    for (int n = 2; taken(target); ++n)
        target = fs::path(m_file) += ".broken-" + stamp + "-" + std::to_string(n);

    // Never deleted: the file, and the journals that belong to it, keep their bytes under
    // the new name, side by side, so that the damaged ledger can still be examined.
    bool movedAll = true;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code error;
        const fs::path from = fs::path(m_file) += suffix;
        if (!fs::exists(fs::symlink_status(from, error)))
            continue;
        fs::rename(from, fs::path(target) += suffix, error);
        if (error)
            movedAll = false;
    }
    if (!movedAll) {
        fail((notAFile.empty() ? "记录文件已损坏"_gbk : notAFile) + ", 无法移走"_gbk);
        return false;
    }
    const std::string what = notAFile.empty() ? "中奖记录文件已损坏"_gbk : "中奖记录文件不可用 ("_gbk + notAFile + ")";
    m_notice = what + ", 已另存为 "_gbk + gbk::encodeEncodable(qtPath(target.filename()));
    m_noticeInProblem = true;
    return true;
}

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

void SqliteLedger::fail(std::string reason)
{
    m_failure = std::move(reason);
}

// ---- Recording --------------------------------------------------------------------------

std::array<std::string, 4> SqliteLedger::hashesOf(const LedgerSettings &settings) const
{
    std::array<std::string, 4> hashes;
    for (std::size_t i = 0; i < 4; ++i) {
        const QByteArray &picture = settings.prizes[i].picture;
        // The pictures already shown keep their hashes: a large one is not read again.
        for (std::size_t known = 0; m_event && known < 4 && hashes[i].empty(); ++known) {
            if (!m_pictureHashes[known].empty() && m_event->settings.prizes[known].picture == picture)
                hashes[i] = m_pictureHashes[known];
        }
        if (hashes[i].empty())
            hashes[i] = pictureHash(picture);
    }
    return hashes;
}

LedgerEvent &SqliteLedger::eventForRecord(bool &opens)
{
    m_recorded = true;
    opens = !m_event;
    if (opens) {
        // The file opens the event when this record is written; until then it is known by
        // the id the file will give it.
        m_event = LedgerEvent{};
        m_event->id = 1;
        m_pictureHashes = {};
        m_eventWritten = false;
        m_lastAwardUtc.reset();
    }
    return *m_event;
}

void SqliteLedger::recordApply(const QDateTime &time, const LedgerSettings &settings)
{
    ApplyEntry apply{time, settings, hashesOf(settings), false, std::nullopt, addedBy(settings, m_event)};
    bool opens = false;
    LedgerEvent &event = eventForRecord(opens);
    event.settings = settings;
    m_pictureHashes = apply.pictureHashes;
    enqueue({std::move(apply), event.id, opens});
}

void SqliteLedger::startNewEvent(const QDateTime &time, const LedgerSettings &settings)
{
    ApplyEntry apply{time, settings, hashesOf(settings), true, std::nullopt, addedBy(settings, std::nullopt)};
    m_recorded = true;
    LedgerEvent event;
    event.id = (m_event ? m_event->id : 0) + 1;
    event.settings = settings;
    m_event = std::move(event);
    m_pictureHashes = apply.pictureHashes;
    m_eventWritten = false;
    m_lastAwardUtc.reset();
    enqueue({std::move(apply), m_event->id, true});
}

LandingOutcome SqliteLedger::recordLanding(const LandingRequest &landing)
{
    LandingOutcome refused;
    refused.committed = false;
    refused.prizeName = noPrizeText();
    refused.winnerCount = m_event ? m_event->winnerCount : 0;
    // What waits goes first, in order: a landing is written only after it, or not at all.
    flush();
    if (!m_queue.empty())
        return refused;

    const bool hadEvent = m_event.has_value();
    bool opens = false;
    LedgerEvent &event = eventForRecord(opens);
    // The kiosk's own file has one writer, this ledger, and its view is the file's event:
    // the stock it decides from is the file's, as the transaction writes it.
    LandingOutcome outcome;
    outcome.slot = awardedSlot(landing.touchedSlots, stockOf(event.settings.prizes));
    outcome.prizeName = noPrizeText();
    outcome.winnerCount = event.winnerCount;
    const std::optional<qint64> lastAward = m_lastAwardUtc;
    Prize before;
    if (isAward(outcome.slot)) {
        Prize &prize = event.settings.prizes[static_cast<std::size_t>(outcome.slot - 1)];
        before = prize;
        takeOne(prize);
        event.winnerCount = oneMoreWinner(event.winnerCount);
        m_lastAwardUtc = utcMilliseconds(landing.time);
        outcome.prizeName = prize.name;
        outcome.stockLeft = prize.stock;
        outcome.quantity = prize.quantity;
        outcome.winnerCount = event.winnerCount;
    }
    enqueue({LandingEntry{landing, outcome}, event.id, opens});

    // An award is announced only once it is in the file: one that cannot be written now is
    // not kept for later, where a crash or a power cut would lose it after the participant
    // saw it. The view goes back to the stock and count before it, and the participant
    // gets the turn back once the file takes records again (reachable()).
    const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [](const Pending &pending) {
        return std::holds_alternative<LandingEntry>(pending.record);
    });
    if (waiting == m_queue.end())
        return outcome;
    if (waiting->opensEvent)
        --m_queuedOpenings;
    m_queue.erase(waiting);
    if (!hadEvent && m_queue.empty()) {
        m_event.reset();
    } else if (isAward(outcome.slot) && m_event) {
        m_event->settings.prizes[static_cast<std::size_t>(outcome.slot - 1)] = before;
        m_event->winnerCount = refused.winnerCount;
    }
    m_lastAwardUtc = lastAward;
    return refused;
}

void SqliteLedger::recordPhoto(const QDateTime &time, const std::string &fileName)
{
    bool opens = false;
    LedgerEvent &event = eventForRecord(opens);
    const qint64 after = m_lastAwardUtc ? utcMilliseconds(time) - *m_lastAwardUtc : -1;
    const bool linked = m_lastAwardUtc && after >= 0 && after <= photoWindowMilliseconds;
    enqueue({PhotoEntry{time, fileName, linked}, event.id, opens});
}

void SqliteLedger::enqueue(Pending pending)
{
    if (pending.opensEvent)
        ++m_queuedOpenings;
    m_queue.push_back(std::move(pending));
    flush();
}

std::int64_t SqliteLedger::write(const Pending &pending)
{
    sqlite::Transaction transaction(*m_db);
    const std::int64_t eventId = std::visit(
        [this](const auto &record) -> std::int64_t {
            using Record = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<Record, ApplyEntry>)
                return writeApply(*m_db, m_kioskUtf8, record);
            else if constexpr (std::is_same_v<Record, LandingEntry>)
                return writeLanding(*m_db, m_kioskUtf8, record);
            else
                return writePhoto(*m_db, record);
        },
        pending.record);
    transaction.commit();
    return eventId;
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
            fail(reasonFor(failure, m_file));
            if (!keepsConnection(failure))
                m_db.reset();
            return;
        }
    }
    bool movedAside = false;
    while (!m_queue.empty()) {
        std::int64_t eventId = 0;
        try {
            eventId = write(m_queue.front());
        } catch (const sqlite::Failure &failure) {
            if (isBroken(failure) && !movedAside) {
                // Damaged while in use: a new file takes what is queued, then the kiosk's
                // whole event (see restoreEvent).
                movedAside = true;
                if (!moveAside() || !open())
                    return;
                continue;
            }
            fail(reasonFor(failure, m_file));
            if (!keepsConnection(failure))
                m_db.reset();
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

// ---- Reading ------------------------------------------------------------------------------

std::optional<LedgerEvent> SqliteLedger::currentEvent()
{
    if (!m_event)
        return std::nullopt;
    return asShown(*m_event);
}

std::vector<WinnerRow> SqliteLedger::winners(bool allEvents)
{
    std::vector<WinnerRow> rows;
    const bool fromFile = allEvents || (m_event && m_eventWritten);
    if (fromFile) {
        const bool read = readFile([&](sqlite::Connection &db) {
            sqlite::Statement select(
                db, allEvents ? "SELECT landing.event_id, landing.time, landing.kiosk, landing.slot, "
                                "landing.prize, landing.card, (SELECT photo.file_name FROM photos AS photo "
                                "WHERE photo.landing_id = landing.id ORDER BY photo.id DESC LIMIT 1) "
                                "FROM landings AS landing WHERE landing.slot IS NOT NULL ORDER BY landing.id"
                              : "SELECT landing.event_id, landing.time, landing.kiosk, landing.slot, "
                                "landing.prize, landing.card, (SELECT photo.file_name FROM photos AS photo "
                                "WHERE photo.landing_id = landing.id ORDER BY photo.id DESC LIMIT 1) "
                                "FROM landings AS landing WHERE landing.event_id = ? AND landing.slot IS NOT "
                                "NULL ORDER BY landing.id");
            if (!allEvents)
                select.bind(1, m_event->id);
            while (select.step()) {
                rows.push_back({select.integer(0), select.text(1), toGbk(select.text(2)),
                                static_cast<int>(select.integer(3)), toGbk(select.text(4)), toGbk(select.text(5)),
                                toGbk(select.text(6))});
            }
        });
        // When the file cannot be read now, what is queued is listed still.
        if (!read)
            rows.clear();
    }

    if (!allEvents && !m_event)
        return rows;
    for (const Pending &pending : m_queue) {
        if (!allEvents && pending.eventId != m_event->id)
            continue;
        // No landing waits here: recordLanding writes it at once or takes it back.
        if (const auto *photo = std::get_if<PhotoEntry>(&pending.record); photo && photo->linked) {
            for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
                if (row->eventId == pending.eventId) {
                    row->photo = photo->fileName;
                    break;
                }
            }
        }
    }
    return rows;
}

std::vector<StockRow> SqliteLedger::stock()
{
    if (!m_event)
        return {};
    std::vector<AppliedPrize> applied;
    std::vector<AwardedPrize> awarded;
    if (m_eventWritten) {
        const bool read = readFile([&](sqlite::Connection &db) {
            sqlite::Statement applies(db, "SELECT prize.slot, prize.name, prize.added FROM apply_prizes AS prize "
                                          "JOIN applies AS apply ON apply.id = prize.apply_id "
                                          "WHERE apply.event_id = ? ORDER BY prize.apply_id, prize.slot");
            applies.bind(1, m_event->id);
            while (applies.step()) {
                applied.push_back({static_cast<int>(applies.integer(0)), toGbk(applies.text(1)),
                                   applies.isNull(2) ? std::nullopt : std::optional(applies.integer(2))});
            }
            sqlite::Statement awards(db, "SELECT slot, prize, count(*) FROM landings WHERE event_id = ? "
                                         "AND slot IS NOT NULL GROUP BY slot, prize ORDER BY min(id)");
            awards.bind(1, m_event->id);
            while (awards.step())
                awarded.push_back({static_cast<int>(awards.integer(0)), toGbk(awards.text(1)), awards.integer(2)});
        });
        // When the file cannot be read now, the report holds the applies queued and the table.
        if (!read) {
            applied.clear();
            awarded.clear();
        }
    }
    for (const Pending &pending : m_queue) {
        if (pending.eventId != m_event->id)
            continue;
        if (const auto *apply = std::get_if<ApplyEntry>(&pending.record)) {
            for (std::size_t i = 0; i < 4; ++i)
                applied.push_back({static_cast<int>(i + 1), apply->settings.prizes[i].name, apply->added[i]});
        }
    }
    return stockReport(applied, awarded, m_event->settings.prizes);
}

std::string SqliteLedger::problem() const
{
    if (!m_failure.empty())
        return "中奖记录未能保存: "_gbk + m_failure;
    return m_noticeInProblem ? m_notice : std::string();
}

} // namespace

std::unique_ptr<Ledger> openSqliteLedger(const std::filesystem::path &file, std::string kiosk, const Clock &clock,
                                         LedgerUse use)
{
    return std::make_unique<SqliteLedger>(file, std::move(kiosk), clock, use);
}

} // namespace raffle
