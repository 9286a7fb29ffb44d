#include "ledger/sqlite/file.h"

#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/reasons.h"
#include "ledger/sql/schema.h"
#include "ledger/sqlite/ledger.h"
#include "platform/files.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace raffle::sqliteledger {

namespace fs = std::filesystem;
using namespace ledgertext;

namespace {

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

} // namespace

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

bool sound(sqlite::Connection &db)
{
    sqlite::Statement check(db, "PRAGMA quick_check");
    return check.step() && check.text(0) == "ok";
}

bool isBroken(const sqlite::Failure &failure)
{
    return failure.primaryCode() == SQLITE_NOTADB || failure.primaryCode() == SQLITE_CORRUPT;
}

bool keepsConnection(const sqlite::Failure &failure)
{
    const int code = failure.primaryCode();
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL;
}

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

    // No journal beside the file: its last run closed it. A resume then reads its event
    // before the check, which waits for laterCheck(); the first read of a run only.
    const bool closed = !fs::exists(fs::path(m_file) += "-wal", error) &&
                        !fs::exists(fs::path(m_file) += "-journal", error) && fs::exists(m_file, error);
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
    const int version = static_cast<int>(db->integer("PRAGMA user_version"));
    const bool checkLater =
        m_use == LedgerUse::Resume && !m_recorded && closed && version == ledgerschema::currentVersion();
    if (!checkLater && !sound(*db))
        throw sqlite::Failure(SQLITE_CORRUPT, 0, "quick_check failed");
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
    m_checkLater = checkLater;
    return db;
}

std::function<bool()> SqliteLedger::laterCheck()
{
    if (!m_checkLater)
        return {};
    // Without a memory map: a read error on a mapped file would end the run with a signal.
    // A file that cannot be read now tells nothing of its pages: it passes, and the next
    // write finds what is wrong with it.
    return [file = m_file] {
        try {
            sqlite::Connection db(file, SQLITE_OPEN_READONLY);
            sqlite3_busy_timeout(db.handle(), busyTimeoutMilliseconds);
            return sound(db);
        } catch (const sqlite::Failure &failure) {
            return !isBroken(failure);
        }
    };
}

void SqliteLedger::checkedLater(bool sound)
{
    if (!m_checkLater)
        return;
    m_checkLater = false;
    if (sound)
        return;
    // Damaged under the event the kiosk shows, which read well: the file goes aside as one
    // found damaged at the start, and a new one takes what is queued and then the kiosk's
    // whole event (see restoreEvent), so that the draw goes on where it stood.
    m_recorded = true;
    if (moveAside() && open())
        flush();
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

} // namespace raffle::sqliteledger
